/*
 * Runs POIPackageStore and FolderSwap on real temporary folders and compares what is on disk with
 * what a save, load or swap should leave. The save() and load() helpers wait for the store's
 * tasks, so the tests read as plain sequences, and expectError() turns an expected exception into
 * a value. Several asset tests save a package, put files into its folder and save again, because a
 * save carries over those files that the waypoints refer to. Many tests also list the parent
 * folder, since staging folders are placed there and must be gone afterwards.
 */
#include "formats/poi/FolderSwap.h"
#include "formats/poi/POIPackageGPXParser.h"
#include "formats/poi/POIPackageStore.h"
#include "model/POIPackageStoreError.h"
#include "platform/GuardedFileRead.h"
#include "platform/UuidText.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>


#include <sys/stat.h>

using namespace wl;

namespace {

// The waypoint that usually gets the assets. Its id also forms their file names through imageOf()
// and audioOf().
const QUuid pictured = *parseUuid(u"0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9");
const QUuid plain = *parseUuid(u"FFFFFFFF-0000-4000-8000-000000000001");

// Gives the path relative to the package folder, in the form stored in a waypoint. Prefix the
// folder and a slash to reach the file on disk.
QString imageOf(const QUuid& id)
{
    return QStringLiteral("images/") + uuidText(id) + QStringLiteral(".jpg");
}

QString audioOf(const QUuid& id)
{
    return QStringLiteral("audio/") + uuidText(id) + QStringLiteral(".mp3");
}

// Describes a package in memory and creates nothing on disk. The coordinates are sums of halves
// and quarters, which binary floating point and seven decimals both hold exactly, so a loaded
// package can be compared for plain equality.
POIPackage twoWaypoints(const QString& folder)
{
    POIPackage package;
    package.url = QUrl::fromLocalFile(folder);
    package.categoryMode = POIPackageCategoryMode::named(QStringLiteral("Alps"));
    POIPackageWaypoint first;
    first.id = pictured;
    first.name = QStringLiteral("Pass");
    first.coordinate = { 46.5, 8.25 };
    POIPackageWaypoint second;
    second.id = plain;
    second.name = QStringLiteral("Hut");
    second.coordinate = { 46.75, 8.5 };
    package.waypoints = { first, second };
    return package;
}

// Every file below the folder, as relative path and content.
QMap<QString, QByteArray> contentOf(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and System bring in dot files and special files too, so leftovers of a save would
    // show up. Folders that are links are not entered, and empty folders do not appear at all;
    // subfolders() exists for checks on those.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The map is sorted by path, so keys() can be compared with a literal list without regard
        // to the order in which the file system returned the entries.
        files.insert(QDir(folder).relativeFilePath(path), test::readFile(path));
    }
    return files;
}

QStringList subfolders(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Creates the package folder as well as the asset folder when they are missing, so a test may
// start with it instead of a save. It goes past the store, like a user copying files by hand.
void put(const QString& folder, const QString& relativePath, const QByteArray& bytes)
{
    QDir(folder).mkpath(QFileInfo(relativePath).path());
    test::writeFile(folder + u'/' + relativePath, bytes);
}

// Two paths with the same inode number on one file system are names of the same file. stat follows
// links, so for a symbolic link this would be the number of its target.
ino_t inode(const QString& path)
{
    struct stat info { };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_ino;
}

// Returns a copy of the error so that the test can examine it after the handler has ended. Other
// exception types pass through unchanged.
POIPackageStoreError expectError(const std::function<void()>& work)
{
    try {
        work();
    } catch (const POIPackageStoreError& error) {
        return error;
    }
    // If the work succeeds there is no error to return, and throwing makes the test fail instead
    // of letting it go on with an invented value.
    throw std::runtime_error("no POIPackageStoreError was thrown");
}

} // namespace

class POIPackageStoreTest : public QObject {
    Q_OBJECT

private:
    // Qt Test runs all test functions on one object, so this store is shared by all of them. Tests
    // keep apart by using a fresh temporary folder each.
    POIPackageStore store;

    void save(const POIPackage& package, const QString& folder)
    {
        // Waits until the save is finished and passes its exception on to the caller, which
        // expectError() and the failed-save test rely on.
        test::awaitTask(store.save(package, QUrl::fromLocalFile(folder)));
    }

    POIPackage load(const QString& folder) { return test::awaitTask(store.load(QUrl::fromLocalFile(folder))); }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void loadRefusesWhatIsNoPackage_data()
    {
        // In the reason, %1 stands for the temporary folder, whose path is not known until the
        // test runs.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing") << "Gone.wlpoi"
                                 << "Not a directory: %1/Gone.wlpoi";
        QTest::newRow("a file") << "File.wlpoi"
                                << "Not a directory: %1/File.wlpoi";
        QTest::newRow("empty folder") << "Alps.wlpoi"
                                      << "Missing waypoints.gpx in Alps.wlpoi";
    }

    void loadRefusesWhatIsNoPackage()
    {
        QFETCH(QString, entry);
        QFETCH(QString, reason);
        QTemporaryDir root;
        test::writeFile(root.filePath("File.wlpoi"), "x");
        QDir(root.path()).mkdir("Alps.wlpoi");
        const auto error = expectError([&] { load(root.filePath(entry)); });
        QCOMPARE(error.kind(), POIPackageStoreError::Kind::invalidPackage);
        // QString::arg prints a warning when the text has no placeholder, and this class calls
        // failOnWarnings(). The row with the missing waypoints.gpx has no %1 and therefore must
        // skip the call.
        const QString expected = reason.contains(QLatin1String("%1")) ? reason.arg(root.path()) : reason;
        QCOMPARE(error.errorDescription(), "Invalid POI package: " + expected);
    }

    // A waypoint file that names no regular file is refused without being opened (a FIFO
    // would hold the load for good, a link to /dev/zero fill the memory).
    void loadRefusesAHostileWaypointFile_data() { test::addHostileEntryRows(); }
    void loadRefusesAHostileWaypointFile()
    {
        QFETCH(test::HostileEntry, entry);
        QTemporaryDir root;
        const QString folder = root.filePath("Alps.wlpoi");
        QVERIFY(QDir().mkpath(folder));
        const QString gpx = folder + QStringLiteral("/waypoints.gpx");
        WL_MAKE_HOSTILE_ENTRY(entry, gpx);
        // The watch has to be in place before the load starts, or an early opening would go
        // unnoticed. It may be null, for entries that need no watching.
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, gpx);
        const auto error = expectError([&] { load(folder); });
        QCOMPARE(error.kind(), POIPackageStoreError::Kind::fileSystemError);
        // A link leading out of the package is refused for that, before its target is asked.
        const QString reason = entry == test::HostileEntry::linkToDevZero ? linkLeadsOutReason(folder)
                                                                          : test::hostileEntryReason(entry);
        // The detail consists of the reason followed by the full path in brackets, so both are
        // compared together.
        QCOMPARE(error.detail(), reason + QStringLiteral(" (") + gpx + u')');
        if (watch)
            QVERIFY(!watch->wasOpened());
    }

    // A waypoint file larger than any package holds is refused, not read into memory.
    void loadRefusesAHugeWaypointFile()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("Alps.wlpoi");
        // The file must exist before it is enlarged by name below. Its start is GPX text, so size
        // is what sets it apart from an ordinary malformed file.
        put(folder, "waypoints.gpx", "<gpx>");
        QFile huge(folder + QStringLiteral("/waypoints.gpx"));
        // 3 shifted left by 30 is 3,221,225,472 bytes, or 3 GiB. The conversion to qint64 comes
        // before the shift because the result does not fit into a 32-bit int.
        QVERIFY(huge.resize(qint64(3) << 30)); // sparse: takes no room on the disk
        const auto error = expectError([&] { load(folder); });
        QCOMPARE(error.kind(), POIPackageStoreError::Kind::fileSystemError);
        QVERIFY2(error.detail().startsWith(QStringLiteral("The file is too large")), qPrintable(error.detail()));
    }

    // The root element is not closed. The parser's invalidGPX must reach the caller as it is,
    // distinct from invalidPackage for a folder that is no package and from fileSystemError for a
    // file that cannot be read.
    void loadPassesOnMalformedGPX()
    {
        QTemporaryDir root;
        put(root.filePath("Alps.wlpoi"), "waypoints.gpx", "<gpx>");
        const auto error = expectError([&] { load(root.filePath("Alps.wlpoi")); });
        QCOMPARE(error.kind(), POIPackageStoreError::Kind::invalidGPX);
    }

    // Saving to a path that does not exist yet creates the folder. The stored bytes must equal the
    // parser's own output, and a load must give back an equal package.
    void newPackageHoldsOnlyItsWaypointFile()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("Alps.wlpoi");
        const POIPackage package = twoWaypoints(folder);
        save(package, folder);
        QCOMPARE(contentOf(folder).keys(), QStringList { "waypoints.gpx" });
        QCOMPARE(contentOf(folder).value("waypoints.gpx"), POIPackageGPXParser::write(package).toUtf8());
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "Alps.wlpoi" });
        QCOMPARE(load(folder), package);
    }

    // A package of the longest name is saved and saved again beside its own name, and a
    // build staged for it (a generation, with a save beside that) is still known as one.
    void longestPackageNamesSave_data()
    {
        QTest::addColumn<QString>("name");
        // 249 letters plus the six of ".wlpoi" make 255 bytes, the usual limit for one file name.
        // Simply appending a staging suffix would exceed it.
        QTest::newRow("255 bytes") << QString(249, u'p') + QStringLiteral(".wlpoi");
        // The character takes four bytes in UTF-8, so 62 of them plus the ending make 254 bytes; a
        // 63rd would give 258. In UTF-16 the same name has just 130 units, so counting those would
        // miss the limit.
        QTest::newRow("emoji") << QStringLiteral("\U0001F3CD").repeated(62) + QStringLiteral(".wlpoi");
    }

    void longestPackageNamesSave()
    {
        QFETCH(QString, name);
        QTemporaryDir root;
        const QString folder = root.filePath(name);
        const POIPackage package = twoWaypoints(folder);
        save(package, folder);
        // The first save creates the folder, the second has to replace an existing one. Both need
        // a temporary neighbour whose name still fits.
        save(package, folder);
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList { name });
        QCOMPARE(load(folder), package);

        // A staging path is derived from another staging path here, as happens when a generated
        // build is itself saved before it takes its place.
        const QString generating = FolderSwap::stagingPath(folder, QStringLiteral("generate"));
        for (const QString& staging : { generating, FolderSwap::stagingPath(generating, QStringLiteral("save")) }) {
            const QString stagingName = QFileInfo(staging).fileName();
            QVERIFY2(stagingName.toUtf8().size() <= 255, qPrintable(stagingName));
            // Shortening must not cut between the two halves of a surrogate pair, which the emoji
            // row would reveal.
            QVERIFY2(stagingName.isValidUtf16(), qPrintable(stagingName));
            QVERIFY2(FolderSwap::isPackageStagingName(stagingName), qPrintable(stagingName));
            // Staying in the same parent folder keeps the staging folder on the same file system
            // as the package, which moving a folder by rename requires.
            QCOMPARE(QFileInfo(staging).path(), root.path());
        }
    }

    // Follows one package through four saves: creation, pruning after files were added, an
    // unchanged repeat, and removal of a picture. What counts is whether a waypoint refers to a
    // file, not whether the file looks like an asset.
    void resaveKeepsReferencedAssetsAndPrunesTheRest()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("Alps.wlpoi");
        POIPackage package = twoWaypoints(folder);
        save(package, folder);
        put(folder, imageOf(pictured), "jpeg");
        put(folder, audioOf(pictured), "mp3");
        // This name has the right form for the second waypoint, but that waypoint has no audio
        // path, so the file is dropped on the next save.
        put(folder, audioOf(plain), "stale");
        put(folder, "symbols/symbol-001.bmp", "bmp");
        put(folder, "symbols/symbol-002.bmp", "unused");
        put(folder, "notes.txt", "not an asset");
        package.waypoints[0].imageRelativePath = imageOf(pictured);
        package.waypoints[0].audioRelativePath = audioOf(pictured);
        package.waypoints[1].symbol = POIPackageSymbolReference::packageEmbedded("symbol-001.bmp");
        // Taken before the save replaces the folder, because afterwards the old path leads to
        // whatever the new folder holds.
        const ino_t imageInode = inode(folder + u'/' + imageOf(pictured));

        save(package, folder);
        const QMap<QString, QByteArray> expected { { "waypoints.gpx", POIPackageGPXParser::write(package).toUtf8() },
            { imageOf(pictured), "jpeg" }, { audioOf(pictured), "mp3" }, { "symbols/symbol-001.bmp", "bmp" } };
        QCOMPARE(contentOf(folder), expected);
        // Carried over by a second name, not by copying the bytes.
        QCOMPARE(inode(folder + u'/' + imageOf(pictured)), imageInode);

        // Repeats the save with nothing changed, now starting from files that were themselves
        // carried over. It must be possible to do this any number of times without losing an
        // asset.
        save(package, folder);
        QCOMPARE(contentOf(folder), expected);
        QCOMPARE(load(folder), package);

        package.waypoints[0].imageRelativePath = QString();
        save(package, folder);
        // An empty image path counts as no picture, so the file goes, and with it the images
        // folder that would otherwise remain empty.
        QCOMPARE(subfolders(folder), (QStringList { "audio", "symbols" }));
        QVERIFY(!contentOf(folder).contains(imageOf(pictured)));
    }

    // A package made by hand or by another tool names its files as it likes; loading and
    // saving it again keeps every one of them.
    void handMadeAssetNamesSurviveASave()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("Hand.wlpoi");
        // The GPX has neither a package block nor waypoint ids. One asset lies directly in the
        // package folder, one name contains blanks and one has capitals, none of which follow the
        // scheme of imageOf() and audioOf().
        const QByteArray gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">\n"
                               "<wpt lat=\"46.5\" lon=\"8.25\"><name>Pass</name>"
                               "<link href=\"images/Pass at dawn.jpg\"><type>image/jpeg</type></link>"
                               "<link href=\"bell.mp3\"><type>audio/mpeg</type></link>"
                               "<sym>Package:pass-icon.bmp</sym></wpt>\n"
                               "<wpt lat=\"46.7\" lon=\"8.5\"><name>Hut</name><sym>Package:Symbol-7.BMP</sym></wpt>\n"
                               "</gpx>\n";
        put(folder, "waypoints.gpx", gpx);
        put(folder, "images/Pass at dawn.jpg", "jpeg");
        put(folder, "bell.mp3", "mp3");
        put(folder, "symbols/pass-icon.bmp", "bmp 1");
        put(folder, "symbols/Symbol-7.BMP", "bmp 2");

        POIPackage package;
        const QByteArray log = test::captureStandardOutput([&] { package = load(folder); });
        QCOMPARE(package.waypoints.size(), 2);
        QCOMPARE(package.waypoints[0].imageRelativePath, std::optional<QString>("images/Pass at dawn.jpg"));
        QCOMPARE(package.waypoints[0].audioRelativePath, std::optional<QString>("bell.mp3"));
        QCOMPARE(package.waypoints[0].symbol, POIPackageSymbolReference::packageEmbedded("pass-icon.bmp"));
        QCOMPARE(package.waypoints[1].symbol, POIPackageSymbolReference::packageEmbedded("Symbol-7.BMP"));
        // The log is not empty, because without a package block the parser reports its defaults.
        // The check is therefore limited to the word used for rejected paths.
        QVERIFY2(!log.contains("Ignoring"), log.constData());

        save(package, folder);
        // The waypoint file is expected in the parser's own form, not in the hand-written one.
        // Asset names keep their spelling, blanks and capitals included, because the written
        // references use them unchanged.
        const QMap<QString, QByteArray> expected { { "waypoints.gpx", POIPackageGPXParser::write(package).toUtf8() },
            { "images/Pass at dawn.jpg", "jpeg" }, { "bell.mp3", "mp3" }, { "symbols/pass-icon.bmp", "bmp 1" },
            { "symbols/Symbol-7.BMP", "bmp 2" } };
        QCOMPARE(contentOf(folder), expected);
        // The ids were made up during the first load. This equality shows that the save stored
        // them, since a second load would otherwise make different ones.
        QCOMPARE(load(folder), package);
    }

    // A reference whose file is absent does not stop the save. The path is written and read back,
    // while no placeholder file is created for it.
    void missingAssetsAreWrittenButNotCarried()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("Alps.wlpoi");
        POIPackage package = twoWaypoints(folder);
        package.waypoints[0].audioRelativePath = audioOf(pictured);
        save(package, folder);
        QCOMPARE(contentOf(folder).keys(), QStringList { "waypoints.gpx" });
        QCOMPARE(load(folder).waypoints[0].audioRelativePath, std::optional<QString>(audioOf(pictured)));
    }

    // "Alps.wlpoi.tmp" is the user's own folder: creating and saving "Alps.wlpoi" leave it
    // as it is and take nothing from it, and nothing of the saves stays behind.
    void aFolderBesideThePackageIsLeftAlone()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("Alps.wlpoi");
        put(root.filePath("Alps.wlpoi.tmp"), "stray.txt", "x");
        put(root.filePath("Alps.wlpoi.tmp"), imageOf(pictured), "half-written");
        // A snapshot of names and contents, taken before the first save and compared again after
        // each one.
        const QMap<QString, QByteArray> users = contentOf(root.filePath("Alps.wlpoi.tmp"));
        POIPackage package = twoWaypoints(folder);
        save(package, folder);
        QCOMPARE(contentOf(root.filePath("Alps.wlpoi.tmp")), users);
        package.waypoints[0].imageRelativePath = imageOf(pictured);
        // The picture exists in the user's folder but not in the package. It must stay absent from
        // the result, which shows that the neighbour is not taken for an earlier, unfinished save.
        save(package, folder);
        QCOMPARE(contentOf(folder).keys(), QStringList { "waypoints.gpx" });
        QCOMPARE(contentOf(root.filePath("Alps.wlpoi.tmp")), users);
        // Hidden entries are listed too, so a staging folder with a leading dot would also be
        // found.
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList { "Alps.wlpoi", "Alps.wlpoi.tmp" }));
    }

    void savingToAnotherFolderCarriesTheAssets()
    {
        QTemporaryDir root;
        const QString a = root.filePath("A.wlpoi");
        POIPackage package = twoWaypoints(a);
        save(package, a);
        put(a, imageOf(pictured), "jpeg");
        put(a, "symbols/symbol-001.bmp", "bmp");
        package.waypoints[0].imageRelativePath = imageOf(pictured);
        package.waypoints[1].symbol = POIPackageSymbolReference::packageEmbedded("symbol-001.bmp");
        // This save makes the references part of A's waypoint file; the package loaded next gets
        // them from there.
        save(package, a);

        const POIPackage loaded = load(a);
        const QString b = root.filePath("B.wlpoi");
        // B does not exist yet, so the picture and the symbol have to come out of A, the folder
        // the package was loaded from.
        save(loaded, b);
        QCOMPARE(contentOf(b),
            (QMap<QString, QByteArray> { { "waypoints.gpx", POIPackageGPXParser::write(loaded).toUtf8() },
                { imageOf(pictured), "jpeg" }, { "symbols/symbol-001.bmp", "bmp" } }));
        // Waypoint file, picture and symbol are still in A: saving elsewhere copies and does not
        // move.
        QCOMPARE(contentOf(a).size(), 3);
    }

    void saveNeverCarriesFilesFromOutsideThePackage()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("Alps.wlpoi");
        put(root.path(), "secret/secret.jpg", "private");
        // Named exactly as imageOf(pictured) expects, so the path does lead to a file once images
        // is a link to this folder. Without it the test would pass merely because nothing was
        // found.
        put(root.path(), "secret/" + uuidText(pictured) + ".jpg", "private");
        POIPackage package = twoWaypoints(folder);
        save(package, folder);
        // Placed after the first save, so that the next one meets the link in the existing
        // package.
        QVERIFY(QFile::link(root.filePath("secret"), folder + QStringLiteral("/images")));
        package.waypoints[0].imageRelativePath = imageOf(pictured);
        package.waypoints[1].imageRelativePath = QStringLiteral("../secret/secret.jpg");
        // Two ways out are tried at once: the first path is well formed but runs through the link,
        // the second climbs out with "..", and both end at existing files.
        save(package, folder);
        QCOMPARE(contentOf(folder).keys(), QStringList { "waypoints.gpx" });
        QCOMPARE(contentOf(root.filePath("secret")).size(), 2);
    }

    // The new package is built beside the old one and takes its place when it is complete, so a
    // write that fails halfway must leave the old files untouched and remove its own.
    void failedSaveLeavesTheOldPackage()
    {
        QTemporaryDir root;
        const QString name = QString(248, u'a') + QStringLiteral(".wlpoi");
        const QString folder = root.filePath(name);
        POIPackage package = twoWaypoints(folder);
        package.waypoints[0].imageRelativePath = imageOf(pictured);
        put(folder, "waypoints.gpx", POIPackageGPXParser::write(package).toUtf8());
        put(folder, imageOf(pictured), "jpeg");
        const auto before = contentOf(folder);
        QCOMPARE(before.size(), 2);

        // The new point file cannot be written whole: files are held to 64 bytes meanwhile.
        package.waypoints[1].name = QStringLiteral("Changed");
        std::optional<POIPackageStoreError> error;
        try {
            // The limit is lifted when the try block is left, also by an exception. The file is
            // larger than 64 bytes, so writing stops partway, as it would on a full disk.
            const test::FileSizeLimit limit(64);
            save(package, folder);
        } catch (const POIPackageStoreError& thrown) {
            error = thrown;
        }
        QVERIFY(error);
        QCOMPARE(error->kind(), POIPackageStoreError::Kind::fileSystemError);
        // This is the system's own text for the failed write, so the cause must be passed on
        // instead of being replaced by a general message.
        QVERIFY2(error->errorDescription().contains("File too large"), qPrintable(error->errorDescription()));
        QCOMPARE(contentOf(folder), before);
        // Nothing half-written stays beside the package, hidden entries included.
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList { name });
    }

    void swapLeavesTheOldFolderBehindForRemoval()
    {
        QTemporaryDir root;
        put(root.filePath("old"), "a.txt", "old");
        put(root.filePath("new"), "b.txt", "new");
        // replace() returns an error code that is false on success, hence the negation. The two
        // folders exchange places: "old" then holds b.txt and "new" holds a.txt, leaving the
        // caller to delete the former content.
        QVERIFY(!FolderSwap::replace(root.filePath("old"), root.filePath("new")));
        QCOMPARE(contentOf(root.filePath("old")).keys(), QStringList { "b.txt" });
        QCOMPARE(contentOf(root.filePath("new")).keys(), QStringList { "a.txt" });

        // With no replacement to move in, the call reports an error and the target keeps what the
        // swap before gave it.
        QVERIFY(FolderSwap::replace(root.filePath("old"), root.filePath("missing")));
        QCOMPARE(contentOf(root.filePath("old")).keys(), QStringList { "b.txt" });
    }

    // A replacement that finds its target other than it expects moves nothing: a package
    // deleted meanwhile does not come back, a name taken meanwhile is not overwritten.
    void swapFindsTheTargetAsExpectedOrMovesNothing_data()
    {
        QTest::addColumn<bool>("targetThere");
        // The enum travels through the table as an int and is cast back in the test, which spares
        // registering it as a meta type.
        QTest::addColumn<int>("expect");
        QTest::addColumn<bool>("moves");
        QTest::newRow("existing, there") << true << int(FolderSwap::Expect::existing) << true;
        // The package was deleted while its replacement was being prepared. Moving it in would
        // bring back what the user removed, so nothing moves.
        QTest::newRow("existing, gone") << false << int(FolderSwap::Expect::existing) << false;
        QTest::newRow("nothing, free") << false << int(FolderSwap::Expect::nothing) << true;
        // The counterpart for a new package: the name was free when work began and is taken now,
        // and the folder found there must stay.
        QTest::newRow("nothing, taken") << true << int(FolderSwap::Expect::nothing) << false;
        QTest::newRow("anything, there") << true << int(FolderSwap::Expect::anything) << true;
        QTest::newRow("anything, free") << false << int(FolderSwap::Expect::anything) << true;
    }
    void swapFindsTheTargetAsExpectedOrMovesNothing()
    {
        QFETCH(bool, targetThere);
        QFETCH(int, expect);
        QFETCH(bool, moves);
        QTemporaryDir root;
        if (targetThere)
            put(root.filePath("target"), "a.txt", "old");
        put(root.filePath("new"), "b.txt", "new");
        const std::error_code ec
            = FolderSwap::replace(root.filePath("target"), root.filePath("new"), FolderSwap::Expect(expect));
        // An empty error code means the move took place, so success and the moves column must
        // agree in both directions.
        QCOMPARE(!ec, moves);
        if (moves) {
            QCOMPARE(contentOf(root.filePath("target")).keys(), QStringList { "b.txt" });
            return;
        }
        // After a refusal the replacement is still complete at its own path, so the caller can
        // remove it or try again.
        QCOMPARE(contentOf(root.filePath("new")).keys(), QStringList { "b.txt" });
        // The target is as it was: absent if it was absent, and otherwise with its old file, as
        // checked next.
        QCOMPARE(QFileInfo::exists(root.filePath("target")), targetThere);
        if (targetThere)
            QCOMPARE(contentOf(root.filePath("target")).keys(), QStringList { "a.txt" });
        // A refusal must come with a text that can be shown, worked out from the code, the target
        // and the expectation that was not met.
        QVERIFY(!FolderSwap::describeReplace(ec, root.filePath("target"), FolderSwap::Expect(expect)).isEmpty());
    }
};

WL_TEST_MAIN(POIPackageStoreTest)
#include "tst_POIPackageStore.moc"
