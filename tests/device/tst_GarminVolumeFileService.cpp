/*
 * Checks the file service of a mounted navigator volume against a real folder tree in a temporary
 * directory. Before each test row init() makes a fresh directory whose "volume" subfolder plays
 * the device, while source files lie beside it under "local". Most tests prepare the tree with
 * add(), run one upload through upload(), which turns the service's error into text, and then
 * compare that text and the folder's entries. Data rows pick the upload by a short kind string.
 * Several tests keep names that differ in case side by side, so they need a temporary directory on
 * a case-sensitive file system.
 */
#include "device/GarminDeviceServiceError.h"
#include "device/GarminVolumeFileService.h"
#include "formats/gpi/GPIFileParser.h"
#include "formats/gpx/GPXFileLimits.h"
#include "formats/trip/TripFileService.h"
#include "model/ThemeFileItem.h"
#include "model/VehicleFileItem.h"
#include "platform/GuardedFileRead.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

using namespace wl;
using wl::test::awaitTask;

class GarminVolumeFileServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // One service object serves the whole run while the volume under it changes with each row, so
    // a path remembered from an earlier row would show up as a failure.
    GarminVolumeFileService m_service;

    // Stands for the mount point that the service gets with each call. It moves with m_dir, so it
    // must be asked for anew in each row and not kept.
    QString root() const { return m_dir->filePath(QStringLiteral("volume")); }
    // Writes a source file outside the volume, so it does not appear in entriesOf() and survives
    // when a test removes the volume.
    QString local(const QString& name, const QByteArray& bytes) const
    {
        const QString path = m_dir->filePath(QStringLiteral("local/") + name);
        QDir().mkpath(QFileInfo(path).path());
        wl::test::writeFile(path, bytes);
        return path;
    }
    // Puts a file on the volume and makes its parent folders in exactly the spelling given. The
    // default content "x" is for files of which just the name matters.
    void add(const QString& relative, const QByteArray& bytes = "x") const
    {
        const QString path = root() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        wl::test::writeFile(path, bytes);
    }
    // Lists hidden entries too, so .System and leftover dot files show up. A folder that does not
    // exist also gives an empty list, so an empty result alone does not prove that the folder is
    // there. An empty argument lists the volume's root.
    QStringList entriesOf(const QString& relative) const
    {
        return QDir(root() + "/" + relative)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Runs the upload of `kind` with the local file and returns the error text, empty on success.
    QString upload(const QString& kind, const QString& localFile)
    {
        // Another exception type is not caught here and fails the test. A kind that matches no
        // branch ends in the GPX upload, so a new kind needs a branch of its own before the last
        // else.
        try {
            if (kind == "poi")
                awaitTask(m_service.uploadPOIFile(localFile, root(), POIStorageLocation::internalStorage));
            else if (kind == "poiSD")
                awaitTask(m_service.uploadPOIFile(localFile, root(), POIStorageLocation::sdCard));
            else if (kind == "theme")
                awaitTask(m_service.uploadThemeFile(localFile, root(), ThemeStorageLocation::internalStorage));
            else if (kind == "themeSD")
                awaitTask(m_service.uploadThemeFile(localFile, root(), ThemeStorageLocation::sdCard));
            else if (kind == "vehicle")
                awaitTask(m_service.uploadVehicleFile(localFile, root()));
            else if (kind == "trip")
                awaitTask(m_service.uploadTripFile(localFile, root()));
            else
                awaitTask(m_service.uploadGPXFile(localFile, root(), StorageTarget::internalStorage, std::nullopt));
        } catch (const GarminDeviceServiceError& e) {
            return e.description();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Qt Test calls this before each data row, not just once per test function. Assigning the new
    // directory deletes the one of the row before, together with its files.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The volume's root must exist before an upload: the service refuses a volume whose folder
        // is gone.
        QDir().mkpath(root());
    }

    void uploadsFindFoldersInAnyCaseAndReplaceCaseVariants_data()
    {
        // The folder and the existing files are made in the spelling of the row. "after" is the
        // complete listing expected, sorted by name.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("after");
        // Two old spellings make way for one new file, and a file with another name stays:
        // ALERTS.GPI and alerts.gpi go, Alerts.gpi comes and Other.gpi is kept.
        QTest::newRow("POI") << "poi"
                             << "poi" << QStringList { "ALERTS.GPI", "alerts.gpi", "Other.gpi" } << "Alerts.gpi"
                             << QStringList { "Alerts.gpi", "Other.gpi" };
        QTest::newRow("POI on the card") << "poiSD"
                                         << "GARMIN/Poi" << QStringList {} << "Card.gpi" << QStringList { "Card.gpi" };
        QTest::newRow("theme") << "theme"
                               << "themes/MAP" << QStringList { "NIGHT.kmtf" } << "Night.kmtf"
                               << QStringList { "Night.kmtf" };
        QTest::newRow("theme on the card")
            << "themeSD"
            << "garmin/THEMES/map" << QStringList {} << "Day.kmtf" << QStringList { "Day.kmtf" };
        QTest::newRow("vehicle") << "vehicle"
                                 << "VEHICLE" << QStringList { "SPORT.SRF", "sport.srf" } << "Sport.srf"
                                 << QStringList { "Sport.srf" };
        QTest::newRow("trip") << "trip"
                              << "system/trips" << QStringList { "TOUR.TRIP" } << "tour.trip"
                              << QStringList { "tour.trip" };
        // A GPX replace compares the name exactly: the other spelling stays.
        QTest::newRow("GPX") << "gpx"
                             << "Gpx" << QStringList { "Route.GPX" } << "Route.gpx"
                             << QStringList { "Route.GPX", "Route.gpx" };
    }
    void uploadsFindFoldersInAnyCaseAndReplaceCaseVariants()
    {
        QFETCH(QString, kind);
        QFETCH(QString, folder);
        QFETCH(QStringList, existing);
        QFETCH(QString, name);
        QFETCH(QStringList, after);
        // The folder exists in an unusual spelling before the upload. Had the service made a
        // second folder in its usual spelling, the listing below would lack the new file.
        QDir().mkpath(root() + "/" + folder);
        for (const QString& file : existing)
            add(folder + "/" + file, "old");
        QCOMPARE(upload(kind, local(name, "new bytes")), QString());
        QCOMPARE(entriesOf(folder), after);
        // The listing proves just the name; the content shows that the new bytes arrived under it.
        QCOMPARE(wl::test::readFile(root() + "/" + folder + "/" + name), QByteArray("new bytes"));
    }

    void anEntryThatIsTheWrittenFileIsNeverRemoved()
    {
        // A volume that ignores case lists the file just written under the old spelling. Here
        // the other spelling is a link that resolves to the written file: it must stay, while a
        // real other-case file goes.
        add("POI/alerts.gpi", "old");
        // The link's target is relative, so it is looked up beside the link. It dangles until the
        // upload writes Alerts.gpi and from then on resolves to the new file.
        QVERIFY(QFile::link(QStringLiteral("Alerts.gpi"), root() + "/POI/ALERTS.GPI"));
        QCOMPARE(upload("poi", local("Alerts.gpi", "new bytes")), QString());
        // Of the two other spellings, alerts.gpi was a file of its own and is gone, while
        // ALERTS.GPI leads to the written file and stays. Removing by name alone would take both.
        QCOMPARE(entriesOf("POI"), QStringList({ "ALERTS.GPI", "Alerts.gpi" }));
        QCOMPARE(wl::test::readFile(root() + "/POI/ALERTS.GPI"), QByteArray("new bytes"));

        // The same file under a second name (same device and inode), as such a volume shows it.
        add("Vehicle/Sport.srf", "new bytes");
        // The system call is used because QFile::link makes a symbolic link, and this case needs a
        // second directory entry for the same inode.
        QCOMPARE(::link(QFile::encodeName(root() + "/Vehicle/Sport.srf").constData(),
                     QFile::encodeName(root() + "/Vehicle/SPORT.SRF").constData()),
            0);
        add("Vehicle/sport.srf", "old");
        // Called directly on the file already in place, so that SPORT.SRF still shares its inode.
        // The file sport.srf has equal letters but an inode of its own, so it goes.
        GarminVolumeFileService::removeCaseVariants(root() + "/Vehicle/Sport.srf");
        QCOMPARE(entriesOf("Vehicle"), QStringList({ "SPORT.SRF", "Sport.srf" }));
        QCOMPARE(wl::test::readFile(root() + "/Vehicle/SPORT.SRF"), QByteArray("new bytes"));
    }

    // Each kind of file is read no larger than its kind can be: a larger one is refused by
    // its size, unread, and nothing is written.
    void uploadsTakeNoFileLargerThanItsKindCanBe_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<qint64>("maxSize");
        QTest::addColumn<qint64>("size");
        // Pairs each upload kind with the folder it writes to and the limit for its file type, so
        // that the rows below come from one table.
        struct Kind {
            const char* name;
            const char* folder;
            qint64 maxSize;
        };
        for (const Kind& kind : { Kind { "poi", "POI", GPIFileParser::maximumFileSize },
                 Kind { "theme", "Themes/Map", maxThemeFileSize }, Kind { "vehicle", "Vehicle", maxVehicleFileSize },
                 Kind { "trip", ".System/Trips", TripFileService::maxTripFileSize },
                 Kind { "gpx", "GPX", maxGPXFileSize } }) {
            // Adds one row named after kind and case, such as "poi: 3 GB". It captures the current
            // kind by reference and is used just within this turn of the loop.
            const auto row = [&](const char* what, qint64 size) {
                QTest::addRow("%s: %s", kind.name, what) << kind.name << kind.folder << kind.maxSize << size;
            };
            // An accepted file is really copied, so the row at the limit is left out for kinds
            // whose limit is above what the tests want to read. The refused rows cost nothing and
            // are kept for each kind.
            if (kind.maxSize <= wl::test::largestReadSizeRow)
                row("at the limit", kind.maxSize);
            row("one byte past the limit", kind.maxSize + 1);
            // 3 << 30 is 3221225472, which is above the 32-bit maximum of 2147483647. A size
            // squeezed into a signed 32-bit integer would turn into -1073741824 and slip under a
            // limit. The cast comes before the shift so that the shift itself is done in 64 bits.
            row("3 GB", qint64(3) << 30);
        }
    }
    void uploadsTakeNoFileLargerThanItsKindCanBe()
    {
        QFETCH(QString, kind);
        QFETCH(QString, folder);
        QFETCH(qint64, maxSize);
        QFETCH(qint64, size);
        // Theme, vehicle and trip uploads fail when their folder is missing. It is made here so
        // that size is what decides the outcome.
        QDir().mkpath(root() + "/" + folder);
        const QString file = m_dir->filePath(QStringLiteral("local/Thing.dat"));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        // A sparse file reports its full size without filling the disk, which makes the 3 GB rows
        // affordable.
        wl::test::makeSparseFile(file, size, "head");
        const QString failure = upload(kind, file);
        if (size <= maxSize) {
            QCOMPARE(failure, QString());
            // Comparing sizes is enough to show that the file was not cut short, and avoids
            // reading a large file back.
            QCOMPARE(QFileInfo(root() + "/" + folder + "/Thing.dat").size(), size);
            return;
        }
        // The text is searched for and not compared whole, because a lead that depends on the kind
        // stands before it. The reason names the limit of this kind, so a check against another
        // kind's limit fails here.
        QVERIFY2(failure.contains(QStringLiteral("\u201cThing.dat\u201d couldn\u2019t be read: ") + fileTooLargeReason(maxSize)),
            qPrintable(failure));
        // Hidden entries are listed as well, so a partly written temporary file would also fail
        // this.
        QCOMPARE(entriesOf(folder), QStringList());
    }

    // A local file that is no regular file is refused unopened.
    void uploadsTakeOnlyRegularFiles_data() { wl::test::addHostileEntryRows(); }
    void uploadsTakeOnlyRegularFiles()
    {
        QFETCH(wl::test::HostileEntry, entry);
        // The target folder is ready, so a refusal comes from the source file and not from the
        // volume.
        QDir().mkpath(root() + "/POI");
        const QString file = m_dir->filePath(QStringLiteral("local/Alerts.gpi"));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        WL_MAKE_HOSTILE_ENTRY(entry, file);
        // The watch has to stand before the upload starts, or an opening during the upload would
        // go unseen. It may be null, which the last check allows for.
        const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, file);
        const QString failure = upload(QStringLiteral("poi"), file);
        QVERIFY2(failure.endsWith(wl::test::hostileEntryReason(entry)), qPrintable(failure));
        QCOMPARE(entriesOf(QStringLiteral("POI")), QStringList());
        // Opening a FIFO for reading can block until a writer comes, so a correct error text is
        // not enough: the file must be recognised before it is opened.
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    void uploadsNeverReplaceAFolderAndKeepTheOldFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("folder");
        QTest::newRow("POI") << "poi"
                             << "POI";
        QTest::newRow("GPX") << "gpx"
                             << "GPX";
        QTest::newRow("trip") << "trip"
                              << ".System/Trips";
    }
    void uploadsNeverReplaceAFolderAndKeepTheOldFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, folder);
        // A folder bears the file's exact name, an old file the name in capitals.
        QDir().mkpath(root() + "/" + folder + "/Thing.dat/inside");
        // This is a case variant that a successful upload would clear away. It must outlive a
        // failed one, so variants may go just after the new file is in place.
        add(folder + "/THING.DAT", "old");
        QVERIFY(!upload(kind, local("Thing.dat", "new")).isEmpty());
        // The nested folder shows that Thing.dat was neither emptied nor swapped for a new folder
        // of the same name.
        QVERIFY(QFileInfo(root() + "/" + folder + "/Thing.dat/inside").isDir());
        QCOMPARE(wl::test::readFile(root() + "/" + folder + "/THING.DAT"), QByteArray("old"));
    }

    void missingFoldersFailUploadsAndEmptyListings_data()
    {
        QTest::addColumn<QString>("kind");
        // The text holds <root> as a placeholder because Qt Test collects the rows before init()
        // makes the directory they run in. The test puts the real path in.
        QTest::addColumn<QString>("reason");
        // A POI folder is made where missing; a file in its place cannot be replaced by one.
        QTest::newRow("POI") << "poi"
                             << "Cannot create the folder <root>/POI";
        // The card's folder is Garmin/POI, and the error names the outer folder because a file
        // already bears that name.
        QTest::newRow("POI card") << "poiSD"
                                  << "Cannot create the folder <root>/Garmin";
        QTest::newRow("theme") << "theme"
                               << "Themes folder not found (internal)";
        QTest::newRow("vehicle") << "vehicle"
                                 << "Vehicle folder not found";
        QTest::newRow("trip") << "trip"
                              << ".System folder not found";
    }
    void missingFoldersFailUploadsAndEmptyListings()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // Files with the folders' names are no folders.
        for (const char* file : { "POI", "Garmin", "Themes", "Vehicle", ".System" })
            add(QString::fromLatin1(file));
        // Theme uploads share the lead of the trip upload; vehicle and POI uploads have their own.
        const QString lead = kind == "vehicle"     ? "Failed to upload vehicle file to device: "
            : kind == "poi" || kind == "poiSD" ? "Failed to upload POI file to device: "
                                               : "Failed to upload trip to device: ";
        QCOMPARE(upload(kind, local("New.dat", "n")), lead + QString(reason).replace("<root>", root()));
        // The same five entries as before: the failed upload left no new file or folder in the
        // root.
        QCOMPARE(entriesOf(QString()), QStringList({ ".System", "Garmin", "POI", "Themes", "Vehicle" }));
        // Listing is milder than uploading: without a proper folder it gives an empty list, where
        // an exception would fail this test.
        QVERIFY(awaitTask(m_service.listPOIFiles(root(), POIStorageLocation::internalStorage)).isEmpty());
        QVERIFY(awaitTask(m_service.listVehicleFiles(root())).isEmpty());
    }

    void aVolumeThatIsGoneTakesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("lead");
        // Theme, trip and GPX uploads report with the same lead.
        const QString other = "Failed to upload trip to device: ";
        QTest::newRow("POI") << "poi" << "Failed to upload POI file to device: ";
        QTest::newRow("POI card") << "poiSD" << "Failed to upload POI file to device: ";
        QTest::newRow("theme") << "theme" << other;
        QTest::newRow("vehicle") << "vehicle" << "Failed to upload vehicle file to device: ";
        QTest::newRow("trip") << "trip" << other;
        QTest::newRow("GPX") << "gpx" << other;
    }
    // The volume's folder went (the navigator was pulled): every upload says so, and none
    // makes the volume's folders anew under its path.
    void aVolumeThatIsGoneTakesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, lead);
        // Written before the volume is removed and kept outside it, so the upload has a readable
        // source and fails because of the volume alone.
        const QString file = local("New.dat", "n");
        QVERIFY(QDir(root()).removeRecursively());
        QCOMPARE(upload(kind, file), lead + "The navigator's volume is no longer there.");
        // POI and GPX uploads make missing folders, and making a whole path would bring the root
        // back as an ordinary local folder. That must not happen.
        QVERIFY(!QFileInfo::exists(root()));
    }

    void poiFoldersAreCreatedWhenMissing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("written");
        QTest::newRow("internal") << "poi" << "" << "POI/Alps.gpi";
        QTest::newRow("card without Garmin") << "poiSD" << "" << "Garmin/POI/Alps.gpi";
        // The existing GARMIN folder is used as it is spelled, and just POI is made inside it.
        QTest::newRow("card with Garmin in other letters") << "poiSD" << "GARMIN" << "GARMIN/POI/Alps.gpi";
    }
    void poiFoldersAreCreatedWhenMissing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, existing);
        QFETCH(QString, written);
        if (!existing.isEmpty())
            QDir().mkpath(root() + "/" + existing);
        QCOMPARE(upload(kind, local("Alps.gpi", "GPI")), QString());
        QCOMPARE(wl::test::readFile(root() + "/" + written), QByteArray("GPI"));
        // The listing must look in the same place that the upload wrote to, for the internal
        // storage as for the card.
        QCOMPARE(awaitTask(m_service.listPOIFiles(root(),
                               kind == "poi" ? POIStorageLocation::internalStorage : POIStorageLocation::sdCard))
                     .size(),
            1);
    }

    void gpxFolderIsCreatedWhenMissing()
    {
        QCOMPARE(upload("gpx", local("Ride.gpx", "<gpx/>")), QString());
        QCOMPARE(wl::test::readFile(root() + "/GPX/Ride.gpx"), QByteArray("<gpx/>"));
        // The wished folder name is tidied before use: " My:Rides " loses its outer spaces and the
        // colon and becomes MyRides, which lies directly under the root and not inside GPX.
        awaitTask(m_service.uploadGPXFile(
            local("Ride.gpx", "<gpx/>"), root(), StorageTarget::sdCard, QStringLiteral(" My:Rides ")));
        QCOMPARE(entriesOf("MyRides"), QStringList { "Ride.gpx" });
    }

    void listingsAndFilesReadInPlace()
    {
        add("Poi/Route 10.gpi", "0123456789");
        add("Poi/Route 9.gpi");
        add("Poi/readme.txt");
        // A folder with the right ending is no POI file and must not be counted, just as
        // readme.txt is not.
        QDir().mkpath(root() + "/Poi/Old.gpi");
        add("THEMES/Map/Night.KMTF");
        add("Vehicle/Bike 10.srf");
        add("Vehicle/alpha.srf");
        add("gpx/CURRENT.gpx", "<gpx>now</gpx>");
        add(".System/sqlite/Settings.DB", "db");
        const QList<POIFileItem> pois = awaitTask(m_service.listPOIFiles(root(), POIStorageLocation::internalStorage));
        QCOMPARE(pois.size(), 2);
        // Numbers in names sort by value, so Route 9 comes before Route 10. Plain text order would
        // put Route 10 first, since "1" sorts before "9".
        QCOMPARE(pois[0].name, QStringLiteral("Route 9"));
        QCOMPARE(pois[1].fileSize, std::optional<qint64>(10));
        QCOMPARE(pois[1].fileURL->toLocalFile(), root() + "/Poi/Route 10.gpi");
        // value(0) gives a default item for an empty list, so a missing theme fails the comparison
        // instead of reading past the end. The ending .KMTF is matched in capitals and cut from
        // the name.
        QCOMPARE(awaitTask(m_service.listThemeFiles(root(), ThemeStorageLocation::internalStorage)).value(0).name,
            QStringLiteral("Night"));
        const QList<VehicleFileItem> vehicles = awaitTask(m_service.listVehicleFiles(root()));
        QCOMPARE(vehicles.size(), 2);
        // Sorting ignores case: by character code "B" (66) would come before "a" (97).
        QCOMPARE(vehicles[0].name, QStringLiteral("alpha"));
        // The path comes back in the spelling found on the volume, here gpx/CURRENT.gpx, so that
        // it can be opened on a case-sensitive system.
        QCOMPARE(awaitTask(m_service.currentGPXFile(root())), std::optional<QString>(root() + "/gpx/CURRENT.gpx"));
        QCOMPARE(awaitTask(m_service.settingsDatabase(root())),
            std::optional<QString>(root() + "/.System/sqlite/Settings.DB"));
    }
};

WL_TEST_MAIN(GarminVolumeFileServiceTest)
#include "tst_GarminVolumeFileService.moc"
