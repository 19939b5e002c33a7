/*
 * Checks how a package on disk takes in pictures, sounds and symbol bitmaps: what is stored, under
 * which name, and what is refused. The source files and the store are made once, and each test
 * then saves a new package of its own. The store changes both the package object passed to it and
 * the folder on disk, so the tests look at both. After a refusal they check that nothing has
 * changed in either. The symbol library is one folder for all tests, so a test that puts bitmaps
 * there takes them out again.
 */
#include "formats/audio/MP3Encoder.h"
#include "formats/poi/POIPackageAssetFailure.h"
#include "formats/poi/POIPackageStore.h"
#include "model/POIPackageStoreError.h"
#include "platform/UuidText.h"
#include "symbols/CustomSymbolStore.h"
#include "tests/formats/audio/AudioTestSupport.h"
#include "tests/formats/gpi/OrientedJPEG.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace wl;

namespace {

// Fixed ids make the stored names predictable: a point's picture and sound are named after
// pointID. The parsed value is used without a check, so the text must be a valid UUID.
const QUuid pointID = *parseUuid(u"0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9");
const QUuid symbolA = *parseUuid(u"AAAAAAAA-0000-4000-8000-000000000001");
const QUuid symbolB = *parseUuid(u"BBBBBBBB-0000-4000-8000-000000000002");
const QUuid symbolC = *parseUuid(u"CCCCCCCC-0000-4000-8000-000000000003");

// Returns the error by value so that a test can ask for its kind, detail and text afterwards. If
// the work throws nothing, the runtime_error fails the test, and an exception of another type
// passes straight through.
POIPackageStoreError expectError(const std::function<void()>& work)
{
    try {
        work();
    } catch (const POIPackageStoreError& error) {
        return error;
    }
    throw std::runtime_error("no POIPackageStoreError was thrown");
}

// Horizontal bands of colour, top to bottom, each `rows` high.
QImage bands(int width, const QList<QPair<int, QColor>>& rows)
{
    // The height is the sum of the bands, 125 + 750 + 125 = 1000 for the square picture. A new
    // QImage holds undefined pixels, but the bands cover every row, so none is left over.
    int height = 0;
    for (const auto& band : rows)
        height += band.first;
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    int y = 0;
    for (const auto& band : rows) {
        painter.fillRect(0, y, width, band.first, band.second);
        y += band.first;
    }
    return image;
}

// JPEG changes colours slightly, so each channel may be off by up to 39. That still tells the pure
// red, green and blue of the test pictures apart, which differ by 255 in two channels.
bool near(QRgb pixel, const QColor& colour)
{
    return std::abs(qRed(pixel) - colour.red()) < 40 && std::abs(qGreen(pixel) - colour.green()) < 40
        && std::abs(qBlue(pixel) - colour.blue()) < 40;
}

// Hidden entries are included, so a leftover file with a leading dot would show. A folder that
// does not exist gives an empty list as well, so comparing with an empty list does not tell
// whether the folder was made.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

// Qt Test runs only the private slots as tests, so the helpers stand in the plain private section
// above them.
class POIPackageAssetsTest : public QObject {
    Q_OBJECT

private:
    // Holds everything the tests write and is deleted with this object. It is declared first and
    // so destroyed last, after the store.
    QTemporaryDir m_root;
    QString m_library;
    // Made in initTestCase and not at construction, because it needs the path of the library
    // folder.
    std::unique_ptr<POIPackageStore> m_store;
    QString m_sources;
    // Numbers the packages and also the folders of the tests with hostile sources, so no path is
    // used twice in one run.
    int m_packages = 0;

    // A saved package with one waypoint (pointID) and one using each of the custom symbols.
    POIPackage newPackage()
    {
        POIPackage package;
        package.url = QUrl::fromLocalFile(m_root.filePath(QStringLiteral("P%1.wlpoi").arg(++m_packages)));
        POIPackageWaypoint point;
        point.id = pointID;
        package.waypoints.append(point);
        // The order fixes the places the tests rely on: waypoints[0] is the point, waypoints[1]
        // uses symbolA, waypoints[2] symbolB and waypoints[3] symbolC.
        for (const QUuid& symbol : { symbolA, symbolB, symbolC }) {
            POIPackageWaypoint waypoint;
            waypoint.symbol = POIPackageSymbolReference::libraryCustom(symbol);
            package.waypoints.append(waypoint);
        }
        // Pictures, sounds and library symbols are refused for a package that is not on disk, so
        // it has to be saved before a test can use it.
        test::awaitTask(m_store->save(package, package.url));
        return package;
    }

    QString source(const QString& name) const { return m_sources + u'/' + name; }

    QString folderOf(const POIPackage& package) const { return package.url.toLocalFile(); }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        m_library = m_root.filePath("CustomSymbols");
        m_sources = m_root.filePath("sources");
        QDir().mkpath(m_library);
        QDir().mkpath(m_sources);
        m_store = std::make_unique<POIPackageStore>(POIPackageStore::Options { m_library });

        // The left quarter red: it must stay in view.
        QImage landscape(4000, 3000, QImage::Format_RGB32);
        landscape.fill(Qt::blue);
        // The painter is a temporary that ends with this statement, so the drawing is finished
        // before the picture is saved.
        QPainter(&landscape).fillRect(0, 0, 1000, 3000, Qt::red);
        landscape.save(source("landscape.png"));
        // Scaled to 480 wide the picture is 480 high, and 60 rows go at each end to reach 360. The
        // red bands are 125 × 0.48 = 60 rows, so exactly the red must vanish.
        bands(1000, { { 125, Qt::red }, { 750, Qt::green }, { 125, Qt::red } }).save(source("square.png"));
        // Scaled by 1.6 to 480 × 960, the picture loses 300 rows at each end. The red bands are
        // 180 × 1.6 = 288 rows, so the cut lies 12 rows inside the green, clear of blurred edges.
        bands(300, { { 180, Qt::red }, { 240, Qt::green }, { 180, Qt::red } }).save(source("portrait.jpg"), "JPEG", 95);
        // Has the name of a picture but not the content, so the failure comes from reading it and
        // not from its extension.
        test::writeFile(source("photo.jpg"), "not a picture");
        test::writeFile(source("oriented.jpg"), test::orientedJPEG());

        test::writeSine(source("mono44.wav"), 44100, 1, 0.5);
        test::writeSine(source("mono22.wav"), 22050, 1, 0.5);
        test::writeSine(source("stereo.wav"), 44100, 2, 0.5);
        // The first two MP3s are made alike and differ only in the case of their extension. The
        // next one has another bit rate, and the last another bit rate and sample rate.
        MP3Encoder::encodeNow(source("mono44.wav"), 128, 44100, source("navigator.mp3"));
        MP3Encoder::encodeNow(source("mono44.wav"), 128, 44100, source("alert.MP3"));
        MP3Encoder::encodeNow(source("mono44.wav"), 192, 44100, source("rate192.mp3"));
        MP3Encoder::encodeNow(source("mono22.wav"), 64, 22050, source("low22.mp3"));
        // The same bytes as navigator.mp3, so that only the name can make a difference.
        QFile::copy(source("navigator.mp3"), source("navigator.wav"));
        // Begins like an MP3 tag but has no audio behind it, so a check of the first bytes alone
        // would be fooled.
        test::writeFile(source("text.mp3"), "ID3 but no audio");
    }

    void assetsNeedThePackageOnDisk()
    {
        POIPackage package;
        package.url = QUrl::fromLocalFile(m_root.filePath("Unsaved.wlpoi"));
        // All four ways to add something must refuse with the same words.
        const QString expected = QStringLiteral("Invalid POI package: package not on disk yet");
        QCOMPARE(expectError([&] {
            test::awaitTask(m_store->attachImage(pointID, GuardedPath(source("square.png")), package));
        }).errorDescription(),
            expected);
        QCOMPARE(expectError([&] {
            test::awaitTask(m_store->attachAudio(pointID, GuardedPath(source("navigator.mp3")), package));
        }).errorDescription(),
            expected);
        QCOMPARE(
            expectError([&] { test::awaitTask(m_store->embedLibrarySymbol(symbolA, package)); }).errorDescription(),
            expected);
        // This call is static and gets only the package's address, so it has to look at the disk
        // itself.
        QCOMPARE(expectError([&] { POIPackageStore::embedSymbolBitmap("BM", "bmp", package.url); }).errorDescription(),
            expected);
        // A refused call must not make the package folder on the way, or the next call would take
        // it for a saved package.
        QVERIFY(!QFileInfo::exists(folderOf(package)));
    }

    void picturesBecomeFilledJPEGs_data()
    {
        QTest::addColumn<QString>("file");
        // The two lists belong together by index. The loop runs over the points, so every row
        // needs as many colours as points.
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<QList<QColor>>("colours");
        // The picture has the shape of the target, 4:3, and is scaled by 0.12 without a cut. The
        // red quarter ends at column 1000 × 0.12 = 120, so 110 is red and 130 blue.
        QTest::newRow("4000 × 3000 whole")
            << "landscape.png" << QList<QPoint> { { 5, 5 }, { 110, 354 }, { 130, 5 }, { 474, 354 } }
            << QList<QColor> { Qt::red, Qt::red, Qt::blue, Qt::blue };
        // A picture squeezed to fit instead of cut would keep 125 × 0.36 = 45 red rows at the top,
        // and row 3 would be red.
        QTest::newRow("1000 × 1000 loses 60 rows at top and bottom")
            << "square.png" << QList<QPoint> { { 240, 3 }, { 240, 180 }, { 240, 356 } }
            << QList<QColor> { Qt::green, Qt::green, Qt::green };
        QTest::newRow("300 × 600 keeps the middle")
            << "portrait.jpg" << QList<QPoint> { { 2, 2 }, { 477, 357 } } << QList<QColor> { Qt::green, Qt::green };
        // Stored 40 × 20, left red and right blue, shown turned a quarter clockwise.
        QTest::newRow("EXIF orientation turns it upright")
            << "oriented.jpg" << QList<QPoint> { { 120, 60 }, { 120, 300 } } << QList<QColor> { Qt::red, Qt::blue };
    }

    void picturesBecomeFilledJPEGs()
    {
        QFETCH(QString, file);
        QFETCH(QList<QPoint>, points);
        QFETCH(QList<QColor>, colours);
        POIPackage package = newPackage();
        test::awaitTask(m_store->attachImage(pointID, GuardedPath(source(file)), package));
        // The name comes from the point's id and not from the source file, so a waypoint has one
        // place for its picture.
        const QString relative = "images/" + uuidText(pointID) + ".jpg";
        QCOMPARE(package.waypoints[0].imageRelativePath, std::optional<QString>(relative));
        const QByteArray bytes = test::readFile(folderOf(package) + u'/' + relative);
        // FF D8 opens every JPEG. A PNG source must have been encoded anew, not copied under a new
        // name.
        QVERIFY(bytes.startsWith("\xFF\xD8"));
        const QImage jpeg = QImage::fromData(bytes, "JPEG");
        QCOMPARE(jpeg.size(), QSize(480, 360));
        // The turned 20 × 40 picture grows to 480 × 960 and shows rows 300 to 659. Red ends at
        // 480, so row 60 is red and row 300 blue. Left unturned, it would be cut to columns where
        // both points are red.
        for (int i = 0; i < points.size(); ++i)
            QVERIFY2(near(jpeg.pixel(points[i]), colours[i]), qPrintable(QString::number(i)));
    }

    void secondPictureReplacesTheFirst()
    {
        POIPackage package = newPackage();
        test::awaitTask(m_store->attachImage(pointID, GuardedPath(source("square.png")), package));
        const QString path = folderOf(package) + "/images/" + uuidText(pointID) + ".jpg";
        const QByteArray first = test::readFile(path);
        test::awaitTask(m_store->attachImage(pointID, GuardedPath(source("landscape.png")), package));
        // Shows that the second call has written the file, for the path is the same both times.
        QVERIFY(test::readFile(path) != first);
        // One entry means that the first picture is gone and that no temporary file was left
        // beside the second.
        QCOMPARE(entries(folderOf(package) + "/images").size(), 1);
    }

    void unreadablePictureFailsAndKeepsTheOldOne()
    {
        POIPackage package = newPackage();
        test::awaitTask(m_store->attachImage(pointID, GuardedPath(source("square.png")), package));
        const QString path = folderOf(package) + "/images/" + uuidText(pointID) + ".jpg";
        const QByteArray before = test::readFile(path);
        // Just a starting value. The real error is assigned inside the capture, whose own result
        // is the printed text.
        POIPackageStoreError error = POIPackageStoreError::invalidPackage({});
        const QByteArray log = test::captureStandardOutput([&] {
            error = expectError(
                [&] { test::awaitTask(m_store->attachImage(pointID, GuardedPath(source("photo.jpg")), package)); });
        });
        // The text gives the full path once, after "at", and then the reason, which names the file
        // without its folder.
        QCOMPARE(error.errorDescription(),
            "Failed to encode asset at " + source("photo.jpg") + ": Image re-encode failed for photo.jpg");
        QVERIFY(!error.isSoundNotMono());
        // Told as what became of the rider's picture and what to do, the store's words after it.
        QVERIFY(error.isPictureNotReadable());
        QCOMPARE(describePOIPackageAssetFailure(QStringLiteral("Pass"), POIPackageAsset::image,
                     std::make_exception_ptr(error)),
            "Pass: image (\"photo.jpg\" was left out: it could not be read as a picture. Save it as a JPEG or PNG "
            "file with a picture editor and choose it again. Detail: Failed to encode asset at "
                + source("photo.jpg") + ": Image re-encode failed for photo.jpg)");
        // Compared as a whole, with the newline, so nothing else may be printed during the
        // attempt.
        QCOMPARE(log, "[POIPackageAssetEncoder] NSImage load failed for " + source("photo.jpg").toUtf8() + "\n");
        // The new picture must be ready before the old file is touched. Writing straight to the
        // target would have destroyed it by now.
        QCOMPARE(test::readFile(path), before);
    }

    // A picture or sound that names no regular file is refused without being opened (a FIFO
    // would hold the store for good, a link to /dev/zero fill the memory); the point keeps
    // what it had and nothing of the attempt is left in the package.
    // A source found in a folder (a package's own sound, a picture beside a GPX file) also
    // keeps to that folder: a link leading out of it is refused, even to a good file.
    void hostileSourcesAreRefusedUnopened_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<bool>("foundInAFolder");
        QTest::addColumn<test::HostileEntry>("entry");
        // Gives 14 rows: for picture and sound each, five entries chosen directly and two links
        // found in a folder.
        for (const char* asset : { "picture", "sound" }) {
            for (const bool inside : { false, true }) {
                for (const auto& [name, kind] :
                    std::initializer_list<std::pair<const char*, test::HostileEntry>> {
                        { "FIFO", test::HostileEntry::fifo }, { "socket", test::HostileEntry::socket },
                        { "link to /dev/zero", test::HostileEntry::linkToDevZero },
                        { "folder", test::HostileEntry::folder }, { "unreadable file", test::HostileEntry::unreadable },
                        { "link leading out of the folder", test::HostileEntry::linkLeadingOut } }) {
                    // Found in a folder, only a link is refused otherwise than when chosen.
                    const bool link
                        = kind == test::HostileEntry::linkToDevZero || kind == test::HostileEntry::linkLeadingOut;
                    // A source chosen directly has no folder to keep to, so a link leading out of
                    // one means nothing there and is skipped. Inside a folder only the two links
                    // are kept.
                    if (inside ? !link : kind == test::HostileEntry::linkLeadingOut)
                        continue;
                    QTest::addRow("%s%s, %s", asset, inside ? " found in a folder" : "", name)
                        << QString::fromLatin1(asset) << inside << kind;
                }
            }
        }
    }

    void hostileSourcesAreRefusedUnopened()
    {
        QFETCH(QString, asset);
        QFETCH(bool, foundInAFolder);
        QFETCH(test::HostileEntry, entry);
        // Every row gets a folder of its own, so an entry planted by an earlier row cannot be in
        // the way.
        const QString folder = m_root.filePath(QStringLiteral("found-%1").arg(++m_packages));
        QVERIFY(QDir().mkpath(folder));
        const QString hostile
            = folder + (asset == u"picture" ? QStringLiteral("/hostile.png") : QStringLiteral("/hostile.mp3"));
        // A link leading out leads to a good file of its kind.
        WL_MAKE_HOSTILE_ENTRY(entry, hostile,
            test::readFile(
                source(asset == u"picture" ? QStringLiteral("square.png") : QStringLiteral("navigator.mp3"))));
        // Not every kind of entry has a watch, so the pointer may be null and is asked before use
        // at the end. It must be set up before the attempt, or an opening would be missed.
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, hostile);
        POIPackage package = newPackage();
        // A copy taken before the attempt, since the store works on the package object itself.
        const POIPackage unchanged = package;
        // An empty folder marks a source that the rider chose directly. With a folder, the path is
        // also held to stay inside it.
        const GuardedPath guarded(hostile, foundInAFolder ? folder : QString());
        const auto error = expectError([&] {
            if (asset == u"picture")
                test::awaitTask(m_store->attachImage(pointID, guarded, package));
            else
                test::awaitTask(m_store->attachAudio(pointID, guarded, package));
        });
        QCOMPARE(error.kind(), POIPackageStoreError::Kind::assetEncodeFailed);
        // The reason depends on the folder too: a link found in a folder is refused in other words
        // than one chosen directly.
        QCOMPARE(error.detail(), test::hostileEntryReason(entry, guarded.inside));
        QCOMPARE(package, unchanged);
        const QString assets = folderOf(package) + (asset == u"picture" ? "/images" : "/audio");
        QCOMPARE(entries(assets), QStringList());
        if (watch)
            QVERIFY(!watch->wasOpened());
    }

    // A sound larger than any alert is refused, not read into memory.
    void hugeSoundIsRefused()
    {
        const QString huge = m_root.filePath(QStringLiteral("huge.wav"));
        test::writeFile(huge, "RIFF");
        // 3 GiB is 3221225472 bytes, more than a 32-bit int can hold, so the shift has to be done
        // in 64 bits.
        QVERIFY(QFile(huge).resize(qint64(3) << 30)); // sparse: takes no room on the disk
        POIPackage package = newPackage();
        const auto error
            = expectError([&] { test::awaitTask(m_store->attachAudio(pointID, GuardedPath(huge), package)); });
        QCOMPARE(error.kind(), POIPackageStoreError::Kind::assetEncodeFailed);
        // Only the beginning is compared, and the whole detail is printed if it differs.
        QVERIFY2(error.detail().startsWith(QStringLiteral("The file is too large")), qPrintable(error.detail()));
        QCOMPARE(entries(folderOf(package) + "/audio"), QStringList());
    }

    // Entries of the symbols folder that are no regular files are never opened: the store
    // numbers past them and stores the bitmap anew.
    // So are an older package's own picture of a symbol and the library's bitmap of one; a
    // link leading out of their folder is not taken, even to a picture or a bitmap.
    void hostileSymbolFilesAreNotOpened_data() { test::addHostileEntryRows(test::HostileRows::insideAFolder); }
    void hostileSymbolFilesAreNotOpened()
    {
        QFETCH(test::HostileEntry, entry);
        POIPackage package = newPackage();
        const QString symbols = folderOf(package) + "/symbols";
        QVERIFY(QDir().mkpath(symbols));
        // The target of a link leading out holds "BM-y", the same bytes that are embedded below.
        // If the store followed the link, it would find its bitmap there and answer with
        // symbol-001.bmp.
        const QString hostile = symbols + "/symbol-001.bmp";
        WL_MAKE_HOSTILE_ENTRY(entry, hostile, "BM-y");
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, hostile);
        const QString legacy = symbols + u'/' + uuidText(symbolA) + ".png";
        QByteArray png;
        QBuffer buffer(&png);
        // A real PNG made in memory, so that a link leading out ends at a picture that could be
        // read. A refusal can then only come from the link.
        QVERIFY(buffer.open(QIODevice::WriteOnly) && bands(4, { { 4, Qt::red } }).save(&buffer, "PNG"));
        WL_MAKE_HOSTILE_ENTRY(entry, legacy, png);
        const std::unique_ptr<test::FifoWatch> legacyWatch = test::watchHostileEntry(entry, legacy);
        // The library's own bitmap of a symbol keeps to the library.
        const QString library = CustomSymbolStore::bmpURL(m_library, symbolB).toLocalFile();
        // The library serves all tests, so the entry has to go whichever way the test ends.
        // remove() does not delete a folder, which is one of the possible entries, so rmdir() is
        // tried next. The guard stands before the entry is made so that it covers an early return
        // as well.
        const auto removeLibraryEntry = qScopeGuard([&library] {
            if (!QFile::remove(library))
                QDir().rmdir(library);
        });
        WL_MAKE_HOSTILE_ENTRY(entry, library, "BM-library");
        const std::unique_ptr<test::FifoWatch> libraryWatch = test::watchHostileEntry(entry, library);

        // The planted entry still holds the number 001 although it is not read, so the new bitmap
        // goes to 002 and does not overwrite it.
        QCOMPARE(POIPackageStore::embedSymbolBitmap("BM-y", "bmp", package.url), QString("symbol-002.bmp"));
        QCOMPARE(test::readFile(symbols + "/symbol-002.bmp"), QByteArray("BM-y"));
        // Gives no data, not an error: an entry that may not be read counts as no picture.
        QCOMPARE(POIPackageStore::legacySymbolPNGData(symbolA, symbols), std::optional<QByteArray>());
        // Neither the library nor the package has a bitmap for symbolB that may be read, so
        // nothing can be embedded. The next check makes sure that no file was stored under the
        // next number.
        QCOMPARE(expectError([&] { test::awaitTask(m_store->embedLibrarySymbol(symbolB, package)); }).kind(),
            POIPackageStoreError::Kind::invalidPackage);
        QVERIFY(!QFileInfo::exists(symbols + "/symbol-003.bmp"));
        // The loop goes over pointers because unique_ptr cannot be copied into a list. A watch is
        // null for entries that need none.
        for (const auto& fifo : { &watch, &legacyWatch, &libraryWatch }) {
            if (*fifo)
                QVERIFY(!(*fifo)->wasOpened());
        }
    }

    void soundsAreCopiedOrEncoded_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("copied");
        // A sound is copied only if it is mono at 44.1 kHz and 128 kbit/s and also named .mp3.
        // Each later row that is not copied misses at least one of these.
        QTest::newRow("mono 44.1 kHz 128 kbit/s") << "navigator.mp3" << true;
        QTest::newRow("upper-case extension") << "alert.MP3" << true;
        QTest::newRow("192 kbit/s") << "rate192.mp3" << false;
        QTest::newRow("22,050 Hz") << "low22.mp3" << false;
        QTest::newRow("MP3 named .wav") << "navigator.wav" << false;
        QTest::newRow("PCM") << "mono44.wav" << false;
    }

    void soundsAreCopiedOrEncoded()
    {
        QFETCH(QString, file);
        QFETCH(bool, copied);
        const QUrl url = QUrl::fromLocalFile(source(file));
        // The check that can be called from outside must agree with what attachAudio does below.
        QCOMPARE(POIPackageStore::isCompatibleMP3(url), copied);

        POIPackage package = newPackage();
        test::awaitTask(m_store->attachAudio(pointID, GuardedPath(source(file)), package));
        const QString relative = "audio/" + uuidText(pointID) + ".mp3";
        QCOMPARE(package.waypoints[0].audioRelativePath, std::optional<QString>(relative));
        const QString stored = folderOf(package) + u'/' + relative;
        // Compares two truths: the bytes are the same exactly when the row says copied. A needless
        // encoding fails here just as a wrong copy does.
        QCOMPARE(test::readFile(stored) == test::readFile(source(file)), copied);
        // Whichever way the sound took, the stored file must itself pass the check, so that
        // attaching it again would copy it.
        QVERIFY(POIPackageStore::isCompatibleMP3(QUrl::fromLocalFile(stored)));
        const auto probed = test::probeAudio(stored);
        QCOMPARE(probed.codecName, QString("mp3"));
        QCOMPARE(probed.channels, 1);
        QCOMPARE(probed.sampleRate, 44100);
        // The stored name ends in a small .mp3 even for "alert.MP3", and no temporary file stays
        // beside it.
        QCOMPARE(entries(folderOf(package) + "/audio"), QStringList { uuidText(pointID) + ".mp3" });
    }

    void notEverySoundIsAnMP3()
    {
        // A file without audio and a file that does not exist both give false. The check must not
        // throw, since nothing here catches.
        QVERIFY(!POIPackageStore::isCompatibleMP3(QUrl::fromLocalFile(source("text.mp3"))));
        QVERIFY(!POIPackageStore::isCompatibleMP3(QUrl::fromLocalFile(source("missing.mp3"))));
    }

    void failedEncodingKeepsTheOldSound()
    {
        POIPackage package = newPackage();
        test::awaitTask(m_store->attachAudio(pointID, GuardedPath(source("navigator.mp3")), package));
        // Taken after the first sound, so it holds that sound's path. The comparison below shows
        // that the failed second sound has not cleared it.
        POIPackage unchanged = package;
        const auto error = expectError(
            [&] { test::awaitTask(m_store->attachAudio(pointID, GuardedPath(source("stereo.wav")), package)); });
        QCOMPARE(error.kind(), POIPackageStoreError::Kind::assetEncodeFailed);
        QCOMPARE(error.errorDescription(),
            "Failed to encode asset at " + source("stereo.wav")
                + ": MP3Encoder requires mono PCM input (got 2 channels).");
        // Told apart from the other failures of the encoding: the rider can mend this one.
        QVERIFY(error.isSoundNotMono());
        QVERIFY(!error.isPictureNotReadable());
        QCOMPARE(package, unchanged);
        QCOMPARE(entries(folderOf(package) + "/audio"), QStringList { uuidText(pointID) + ".mp3" });
        // The old sound must still be there byte for byte, not just under its name.
        QCOMPARE(test::readFile(folderOf(package) + "/audio/" + uuidText(pointID) + ".mp3"),
            test::readFile(source("navigator.mp3")));
    }

    // Every line of what a point's picture or sound lacks goes by one rule: the point, the
    // kind, then the rider's file by its name, or, where a package keeps it under a number of
    // its own, as the point's picture or sound; a file the rider can mend says what to do.
    void assetFailureLinesNameTheRidersFile_data()
    {
        // The columns choose the call: an empty "failure" uses the file's name and "why", any
        // other value picks the store's error to describe.
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("path");
        // "" for a file refused before anything read it (`why` says why), or the store's failure.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("expected");
        // A name like those a package gives its files. It would tell the rider nothing, so the
        // expected lines say "its picture" or "its sound" instead.
        const QString number = QStringLiteral("6f3a0c52-93c4-4d8e-a1b2-0c5d7e9f1a2b");
        const QString mono = QStringLiteral("was left out: sounds must be mono. Export it as mono from a sound "
                                            "editor and choose it again. Detail: Failed to encode asset at ");
        const QString notPicture = QStringLiteral(
            "was left out: it could not be read as a picture. Save it as a JPEG or PNG file with a picture editor "
            "and choose it again. Detail: Failed to encode asset at ");
        QTest::newRow("picture refused by its name")
            << true << "/ride/hut.jpg" << "" << "lies outside the folders that may be read"
            << "Hut: image (\"hut.jpg\" lies outside the folders that may be read)";
        // Here the function is given only the file name and not the folder, so the number alone
        // must be enough to know a package's own file.
        QTest::newRow("package picture refused")
            << true << "/ride/Cafes.wlpoi/images/" + number + ".jpg" << "" << "could not be read as a picture"
            << "Hut: image (its picture could not be read as a picture)";
        QTest::newRow("package sound refused")
            << false << "/ride/Cafes.wlpoi/audio/" + number + ".mp3" << "" << "cannot be read: Permission denied"
            << "Hut: audio (its sound cannot be read: Permission denied)";
        // The advice is the same for both stereo rows. Only the way the file is named changes: by
        // its name for the rider's own, as "its sound" for the package's.
        QTest::newRow("stereo sound of the rider")
            << false << "/ride/stereo.wav" << "notMono" << ""
            << "Hut: audio (\"stereo.wav\" " + mono + "/ride/stereo.wav: got 2 channels)";
        QTest::newRow("stereo sound a package keeps")
            << false << "/ride/Cafes.wlpoi/audio/" + number + ".mp3" << "notMono" << ""
            << "Hut: audio (its sound " + mono + "/ride/Cafes.wlpoi/audio/" + number + ".mp3: got 2 channels)";
        QTest::newRow("picture a package keeps that is none")
            << true << "/ride/Cafes.wlpoi/images/" + number + ".jpg" << "notPicture" << ""
            << "Hut: image (its picture " + notPicture + "/ride/Cafes.wlpoi/images/" + number
                + ".jpg: Image re-encode failed)";
        // With no advice to give, the line holds just the store's own words, without "was left
        // out" and without the file's name in front.
        QTest::newRow("a failure the rider cannot mend")
            << true << "/ride/hut.jpg" << "other" << ""
            << "Hut: image (Failed to encode asset at /ride/hut.jpg: disk full)";
    }
    void assetFailureLinesNameTheRidersFile()
    {
        QFETCH(bool, picture);
        QFETCH(QString, path);
        QFETCH(QString, failure);
        QFETCH(QString, why);
        QFETCH(QString, expected);
        const POIPackageAsset asset = picture ? POIPackageAsset::image : POIPackageAsset::audio;
        const QUrl url = QUrl::fromLocalFile(path);
        QString line;
        // The first form takes a name and a reason, the others an exception. make_exception_ptr
        // gives the pointer without a throw, as a caller would get from current_exception().
        if (failure.isEmpty())
            line = describePOIPackageAssetFailure(QStringLiteral("Hut"), asset, QFileInfo(path).fileName(), why);
        else if (failure == QStringLiteral("notMono"))
            line = describePOIPackageAssetFailure(QStringLiteral("Hut"), asset,
                std::make_exception_ptr(POIPackageStoreError::soundNotMono(url, QStringLiteral("got 2 channels"))));
        else if (failure == QStringLiteral("notPicture"))
            line = describePOIPackageAssetFailure(QStringLiteral("Hut"), asset,
                std::make_exception_ptr(
                    POIPackageStoreError::pictureNotReadable(url, QStringLiteral("Image re-encode failed"))));
        else
            line = describePOIPackageAssetFailure(QStringLiteral("Hut"), asset,
                std::make_exception_ptr(POIPackageStoreError::assetEncodeFailed(url, QStringLiteral("disk full"))));
        QCOMPARE(line, expected);
    }

    void assetsAreNeverWrittenOutsideThePackage()
    {
        POIPackage package = newPackage();
        const QString outside = m_root.filePath("outside");
        QDir().mkpath(outside);
        // The three folders the store writes to are links to one folder outside. Writing through
        // any of them would put a file there, which the last check would find.
        QVERIFY(QFile::link(outside, folderOf(package) + "/audio"));
        QVERIFY(QFile::link(outside, folderOf(package) + "/images"));
        QVERIFY(QFile::link(outside, folderOf(package) + "/symbols"));
        const POIPackage unchanged = package;
        QCOMPARE(expectError([&] {
            test::awaitTask(m_store->attachAudio(pointID, GuardedPath(source("navigator.mp3")), package));
        }).kind(),
            POIPackageStoreError::Kind::assetEncodeFailed);
        QCOMPARE(expectError([&] {
            test::awaitTask(m_store->attachImage(pointID, GuardedPath(source("square.png")), package));
        }).kind(),
            POIPackageStoreError::Kind::assetEncodeFailed);
        // The symbol call reports the linked folder as a file system error, while picture and
        // sound wrap it as a failed asset.
        QCOMPARE(expectError([&] { POIPackageStore::embedSymbolBitmap("BM1", "bmp", package.url); }).kind(),
            POIPackageStoreError::Kind::fileSystemError);
        QCOMPARE(package, unchanged);
        QCOMPARE(entries(outside), QStringList());
    }

    // A link planted where a picture or sound goes is replaced; its target stays as it was.
    void plantedAssetLinksAreReplaced()
    {
        POIPackage package = newPackage();
        const QString outside = m_root.filePath("planted");
        QDir().mkpath(outside);
        test::writeFile(outside + "/victim.jpg", "keep me");
        test::writeFile(outside + "/victim.mp3", "keep me too");
        // The folders are real ones here and only the files in them are links. That is the
        // difference from the test above, where the folder is a link and the store refuses.
        QDir().mkpath(folderOf(package) + "/images");
        QDir().mkpath(folderOf(package) + "/audio");
        const QString image = folderOf(package) + "/images/" + uuidText(pointID) + ".jpg";
        const QString audio = folderOf(package) + "/audio/" + uuidText(pointID) + ".mp3";
        QVERIFY(QFile::link(outside + "/victim.jpg", image));
        QVERIFY(QFile::link(outside + "/victim.mp3", audio));

        test::awaitTask(m_store->attachImage(pointID, GuardedPath(source("square.png")), package));
        test::awaitTask(m_store->attachAudio(pointID, GuardedPath(source("navigator.mp3")), package));
        QCOMPARE(test::readFile(outside + "/victim.jpg"), QByteArray("keep me"));
        QCOMPARE(test::readFile(outside + "/victim.mp3"), QByteArray("keep me too"));
        // If the store had written through the link, the link would still be there and the victim
        // changed. A real file in its place means the link itself was replaced.
        QVERIFY(!QFileInfo(image).isSymLink());
        QVERIFY(!QFileInfo(audio).isSymLink());
        QVERIFY(test::readFile(image).startsWith("\xFF\xD8"));
        QCOMPARE(test::readFile(audio), test::readFile(source("navigator.mp3")));
        QCOMPARE(entries(outside), (QStringList { "victim.jpg", "victim.mp3" }));
    }

    void librarySymbolsAreStoredOnce()
    {
        // symbolA and symbolB hold the same bytes under different ids, symbolC differs. That
        // separates sharing by content from sharing by id.
        test::writeFile(CustomSymbolStore::bmpURL(m_library, symbolA).toLocalFile(), "BM-same");
        test::writeFile(CustomSymbolStore::bmpURL(m_library, symbolB).toLocalFile(), "BM-same");
        test::writeFile(CustomSymbolStore::bmpURL(m_library, symbolC).toLocalFile(), "BM-other");
        POIPackage package = newPackage();
        const QString symbols = folderOf(package) + "/symbols";

        QCOMPARE(test::awaitTask(m_store->embedLibrarySymbol(symbolA, package)), QString("symbol-001.bmp"));
        // Only the waypoint that uses symbolA now points into the package. The one with symbolB
        // keeps its library reference until its own symbol is embedded, though the bitmap is
        // already there.
        QCOMPARE(package.waypoints[1].symbol, POIPackageSymbolReference::packageEmbedded("symbol-001.bmp"));
        QCOMPARE(package.waypoints[2].symbol, POIPackageSymbolReference::libraryCustom(symbolB));
        // Embedding the same symbol again is allowed and answers with the same file. symbolB then
        // gets that file too, because its bytes match.
        QCOMPARE(test::awaitTask(m_store->embedLibrarySymbol(symbolA, package)), QString("symbol-001.bmp"));
        QCOMPARE(test::awaitTask(m_store->embedLibrarySymbol(symbolB, package)), QString("symbol-001.bmp"));
        QCOMPARE(package.waypoints[2].symbol, POIPackageSymbolReference::packageEmbedded("symbol-001.bmp"));
        QCOMPARE(test::awaitTask(m_store->embedLibrarySymbol(symbolC, package)), QString("symbol-002.bmp"));
        QCOMPARE(entries(symbols), (QStringList { "symbol-001.bmp", "symbol-002.bmp" }));
        QCOMPARE(test::readFile(symbols + "/symbol-002.bmp"), QByteArray("BM-other"));

        // Bytes handed in directly are compared with the stored files in the same way. The next
        // bitmap matches none and gets 003, since the numbers run on across both extensions and
        // the extension is written small.
        QCOMPARE(POIPackageStore::embedSymbolBitmap("BM-same", "bmp", package.url), QString("symbol-001.bmp"));
        QCOMPARE(POIPackageStore::embedSymbolBitmap("PNG", "PNG", package.url), QString("symbol-003.png"));
        // The digest is SHA-256 as small hex letters, and this is its known value for "abc".
        QCOMPARE(POIPackageStore::contentDigest("abc"),
            QString("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // The library must be empty again for tests that expect symbolA to have no bitmap there.
        for (const QUuid& id : { symbolA, symbolB, symbolC })
            QFile::remove(CustomSymbolStore::bmpURL(m_library, id).toLocalFile());
    }

    void onlyNumberedSymbolFilesAreReused()
    {
        POIPackage package = newPackage();
        QDir().mkpath(folderOf(package) + "/symbols");
        test::writeFile(folderOf(package) + "/symbols/custom.bmp", "BM-x");
        // The bytes are the same, but custom.bmp is not a numbered name. It is neither reused nor
        // counted, so the numbers begin at 001.
        QCOMPARE(POIPackageStore::embedSymbolBitmap("BM-x", "bmp", package.url), QString("symbol-001.bmp"));
    }

    void anotherSymbolNeverStandsIn()
    {
        POIPackage package = newPackage();
        const QString symbols = folderOf(package) + "/symbols";
        QDir().mkpath(symbols);
        // Two numbered pictures and none named after the symbol: nothing tells which one is right.
        // The store must fail rather than take either and show a wrong symbol.
        bands(8, { { 8, Qt::red } }).save(symbols + "/symbol-003.png");
        bands(8, { { 8, Qt::blue } }).save(symbols + "/symbol-004.png");
        const POIPackage unchanged = package;
        const auto error = expectError([&] { test::awaitTask(m_store->embedLibrarySymbol(symbolA, package)); });
        // The text names the symbol's id, the one thing that lets a reader find out which bitmap
        // is missing.
        QCOMPARE(error.errorDescription(),
            "Invalid POI package: No BMP source found for library custom symbol " + uuidText(symbolA)
                + " (checked Library BMP + legacy embedded PNG paths).");
        QCOMPARE(package, unchanged);
        QCOMPARE(entries(symbols), (QStringList { "symbol-003.png", "symbol-004.png" }));
    }

    // An older package's one numbered picture is the symbol's; it becomes the next BMP.
    void loneLegacyPictureIsConverted()
    {
        POIPackage package = newPackage();
        const QString symbols = folderOf(package) + "/symbols";
        QDir().mkpath(symbols);
        // The name is matched without regard to case. notes.png below has no number and so does
        // not count as a second picture, which would make the choice unclear.
        bands(6, { { 3, QColor(255, 0, 0) }, { 3, QColor(0, 0, 255) } }).save(symbols + "/Symbol-003.PNG");
        test::writeFile(symbols + "/notes.png", "not numbered");

        // The number goes on from the old picture's 003, so the bitmap becomes 004.
        QCOMPARE(test::awaitTask(m_store->embedLibrarySymbol(symbolA, package)), QString("symbol-004.bmp"));
        QCOMPARE(package.waypoints[1].symbol, POIPackageSymbolReference::packageEmbedded("symbol-004.bmp"));
        const QImage stored = QImage::fromData(test::readFile(symbols + "/symbol-004.bmp"), "BMP");
        QCOMPARE(stored.size(), QSize(6, 6));
        // PNG and BMP both keep colours exactly, so the pixels are compared without the tolerance
        // that JPEG needs.
        QCOMPARE(stored.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(stored.pixel(5, 5), qRgb(0, 0, 255));
    }

    void symbolsOwnLegacyPictureIsConverted()
    {
        POIPackage package = newPackage();
        const QString symbols = folderOf(package) + "/symbols";
        QDir().mkpath(symbols);
        bands(8, { { 8, Qt::red } }).save(symbols + "/symbol-003.png");
        bands(8, { { 8, Qt::blue } }).save(symbols + "/symbol-004.png");
        // Its size of 4 × 2 and its colour differ from both numbered pictures, so the stored
        // bitmap shows which source was taken.
        QImage own(4, 2, QImage::Format_RGB32);
        own.fill(QColor(0, 128, 255));
        own.save(symbols + u'/' + uuidText(symbolA) + ".png");

        // A picture named after the symbol's id settles the choice, even with two numbered ones
        // beside it that would otherwise lead to a refusal. The number follows the highest one,
        // 004.
        QCOMPARE(test::awaitTask(m_store->embedLibrarySymbol(symbolA, package)), QString("symbol-005.bmp"));
        QCOMPARE(package.waypoints[1].symbol, POIPackageSymbolReference::packageEmbedded("symbol-005.bmp"));
        const QByteArray bmp = test::readFile(symbols + "/symbol-005.bmp");
        // "BM" opens a BMP file, so the PNG has been converted and not just renamed.
        QVERIFY(bmp.startsWith("BM"));
        const QImage stored = QImage::fromData(bmp, "BMP");
        QCOMPARE(stored.size(), QSize(4, 2));
        QCOMPARE(stored.pixel(3, 1), qRgb(0, 128, 255));
    }

    void nextSymbolFileNames_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QStringList() << "bmp"
                               << "symbol-001.bmp";
        // Both extensions share one row of numbers and case does not matter, so 12 is the highest
        // and 13 comes next.
        QTest::newRow("both extensions, any case") << QStringList { "symbol-007.png", "symbol-012.BMP" } << "bmp"
                                                   << "symbol-013.bmp";
        // Three digits are the least, not the most: after 999 the name simply grows.
        QTest::newRow("999") << QStringList { "symbol-999.bmp" } << "bmp"
                             << "symbol-1000.bmp";
        // The numbers are compared by value. As text, "symbol-999" sorts after "symbol-1000" and
        // the next name would collide with the existing 1000.
        QTest::newRow("1000") << QStringList { "symbol-1000.bmp", "symbol-999.bmp" } << "PNG"
                              << "symbol-1001.png";
        // A name with fewer than three digits is not one of the store's own. If 5 counted, the
        // answer would be 006.
        QTest::newRow("two digits do not count") << QStringList { "symbol-01.bmp", "symbol-5.png" } << "bmp"
                                                 << "symbol-001.bmp";
        // 001 and 003 to 009 are free, but the next number follows the highest one, so a number
        // below it is not given out again.
        QTest::newRow("gaps are not filled") << QStringList { "symbol-002.bmp", "symbol-010.png" } << "bmp"
                                             << "symbol-011.bmp";
        // Twenty nines are more than the largest unsigned 64-bit number, 18446744073709551615.
        // Such a name is passed over, so that 003 decides and the number does not wrap around.
        QTest::newRow("beyond 64 bits") << QStringList { "symbol-99999999999999999999.bmp", "symbol-003.bmp" } << "bmp"
                                        << "symbol-004.bmp";
        // The whole name must fit: another extension, something in front or something behind makes
        // it no numbered symbol.
        QTest::newRow("other names") << QStringList { "symbol-050.jpg", "x-symbol-060.bmp", "symbol-070.bmp.bak" }
                                     << "bmp"
                                     << "symbol-001.bmp";
    }

    void nextSymbolFileNames()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, extension);
        QTemporaryDir folder;
        // The content does not matter, since only the names are looked at here.
        for (const QString& name : files)
            test::writeFile(folder.filePath(name), "x");
        QTEST(POIPackageStore::nextSymbolFileName(folder.path(), extension), "expected");
    }
};

WL_TEST_GUI_MAIN(POIPackageAssetsTest)
#include "tst_POIPackageAssets.moc"
