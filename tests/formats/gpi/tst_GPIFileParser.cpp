// The GPI reader over our own writer's files, GPSBabel's files and records put together
// byte by byte, including damaged and foreign ones.

#include "GPIBytes.h"
#include "GPITestEnvironment.h"
#include "tests/support/SparsePicture.h"
#include "tests/support/WarningGuard.h"

#include "formats/gpi/GPIFileParser.h"
#include "symbols/POISymbolBitmapCache.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>

#include <cmath>

#include <sys/stat.h>

using namespace wl;
using namespace wl::test;
using namespace wl::test::gpi;

namespace {

// Makes a small JPEG in memory. JPEG is lossy, so tests that use these bytes compare them as bytes
// or look at their first two, and never check the colour of a pixel against the one filled in
// here.
QByteArray jpegBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Builds the sub-record for a photo: one zero byte, the length as 32 bits, then the photo itself.
// The length is taken from the bytes, so it is right here; a test that needs a false one writes
// the record out by hand, as imagesAndSounds() does with 1000 for two bytes.
QByteArray imageSub(const QByteArray& bytes)
{
    return record(13, u8(0) + u32(quint32(bytes.size())) + bytes);
}

// Finds the program in two steps: the path given by the build through the environment, otherwise a
// search of PATH. The result is empty when neither has it, and both callers check for that before
// they start a process.
QString gpsbabel()
{
    // CMake's find_program leaves "…-NOTFOUND" when gpsbabel was missing at configure time.
    const QString configured = qEnvironmentVariable("WL_GPSBABEL");
    // An unset variable and one set to nothing both read as empty here, so running the test by
    // hand without the build's environment still reaches the search of PATH.
    if (configured.isEmpty() || configured.endsWith(QLatin1String("-NOTFOUND")))
        return QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    // The configured path is not checked for existence. A path that no longer leads to a program
    // shows up later, when waitForFinished() returns false for a process that could not start.
    return configured;
}

// Reduces an optional URL to its last path component, so that tests can compare names without
// knowing the temporary folder. No URL gives a null string, which QCOMPARE treats as equal to an
// empty one; symbolsFollowCategoryAndBitmap() relies on that.
QString fileName(const std::optional<QUrl>& url)
{
    return url ? QFileInfo(url->toLocalFile()).fileName() : QString();
}

} // namespace

// The tests share one temporary home and one cache scope. Each builds or loads the bytes of a
// file, hands them to the reader through parse(), and then checks both the returned points and the
// files that the read left in the scope's folder. QtTest calls initTestCase() once before
// everything else, and cleanup() after each test function and each data row, so file counts in one
// row do not include those of the row before.
class GPIFileParserTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Tells the reader where to put symbols, photos and sounds, and tells the tests where to look
    // for them through scopeDirectory(). It is filled in initTestCase(), since its URL is built
    // from m_home. The t.gpi it names is not created by any test; it serves just to identify the
    // scope.
    POISymbolBitmapCache::Scope m_scope;

    // Reads bytes in the shared session scope. Two calls within one test therefore write to the
    // same folder under the same names, which imagesAndSounds() and readsAFileAsItsBytes() make
    // use of.
    GPIFileParser::Result parse(const QByteArray& bytes) { return GPIFileParser::parseWaypoints(bytes, m_scope); }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        // The symbol cache lives under the (test-mode) Caches folder of this home only.
        qputenv("HOME", m_home.path().toUtf8());
        // Tests that capture standard output expect exactly the lines they name, or none. A log
        // variable inherited from the developer's shell would add lines and make them fail.
        qunsetenv("GPIParserLog");
        m_scope = { POISymbolBitmapCache::Category::session,
            QUrl::fromLocalFile(m_home.filePath(QStringLiteral("t.gpi"))) };
    }

    // Several tests list the whole scope folder and compare the number of files exactly. Without
    // this step the 300-point row of distinct photos, which follows a 3000-point row, would find
    // the earlier row's files too.
    void cleanup() { POISymbolBitmapCache::cleanupAtTermination(); }

    void readsOneWaypointFixture()
    {
        const QByteArray bytes = readFile(fixturePath(QStringLiteral("gpi/one-waypoint~hand.gpi")));
        const GPIFileParser::Result result = parse(bytes);
        // QCOMPARE leaves the test function when it fails, so this check also guards the index
        // below. The other tests likewise check the size before they index the points.
        QCOMPARE(result.waypoints.size(), 1);
        QVERIFY(!result.unsupportedReason);
        QCOMPARE(result.firstCategory, QStringLiteral("POI"));
        QCOMPARE(result.areaAlertByte, quint8(0));
        const ParsedPOIWaypoint& w = result.waypoints[0];
        QCOMPARE(w.name, QStringLiteral("A"));
        // An exact comparison works for 45: positions are 32-bit fractions of a full turn, and 45
        // degrees is 2^29 steps of 360/2^32. The longitude of -0.5 falls between two steps of
        // about 8.4e-8 degrees, hence its tolerance of 1e-7, just over one step.
        QCOMPARE(w.coordinate.latitude, 45.0);
        QVERIFY(std::abs(w.coordinate.longitude + 0.5) < 1e-7);
        QCOMPARE(w.symbolName(), QStringLiteral("POI"));
        QVERIFY(!w.hasProximityAlert);
        // The payload has to be the bitmap record's own bytes, not a re-encoded picture. The
        // expected value is cut from the fixture: the search finds the start of the bitmap's
        // header, and 48 bytes from there are its whole body. The leading 0100 is the bitmap's
        // number 1, which also appears in the symbol's file name.
        QCOMPARE(w.symbolBitmapPayload(), bytes.mid(bytes.indexOf(QByteArray::fromHex("0100020002000200080000")), 48));
        QVERIFY(w.symbolImageURL());
        QCOMPARE(fileName(w.symbolImageURL()), QStringLiteral("poi_symbol_1.png"));
        // The slash added to the folder keeps a sibling folder whose name merely begins the same
        // from passing.
        QVERIFY(w.symbolImageURL()->toLocalFile().startsWith(
            POISymbolBitmapCache::scopeDirectory(m_scope) + QLatin1Char('/')));
        // The symbol is stored as PNG, which is lossless, so its colours can be compared exactly.
        // The second pixel checks that transparency survives the conversion; its colour is not
        // compared, as it has no meaning at alpha 0.
        const QImage symbol(w.symbolImageURL()->toLocalFile());
        QCOMPARE(symbol.size(), QSize(2, 2));
        QCOMPARE(symbol.pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(symbol.pixelColor(1, 0).alpha(), 0);
    }

    void readsTwoWaypointFixture()
    {
        const GPIFileParser::Result result = parse(readFile(fixturePath(QStringLiteral("gpi/two-waypoints~hand.gpi"))));
        QCOMPARE(result.waypoints.size(), 2);
        // The one-waypoint fixture gives 0 for this byte and this one gives 5, so a reader that
        // returned a constant would fail one of the two tests.
        QCOMPARE(result.areaAlertByte, quint8(5));
        QCOMPARE(result.firstCategory, QStringLiteral("Two"));

        const ParsedPOIWaypoint& fuel = result.waypoints[0];
        QCOMPARE(fuel.name, QStringLiteral("Fuel stop"));
        QVERIFY(fuel.hasProximityAlert);
        QCOMPARE(fuel.proximityDistanceMeters, qint64(250));
        QCOMPARE(fuel.comment, QStringLiteral("Diesel"));
        GPIPOIAddress address;
        address.city = QStringLiteral("Bern");
        address.postalCode = QStringLiteral("3011");
        QCOMPARE(fuel.address(), address);
        GPIPOIContact contact;
        contact.phone = QStringLiteral("+41 31");
        contact.link = QStringLiteral("https://x.ch");
        QCOMPARE(fuel.contact(), contact);
        // This file's category name has no "Symbol:" in front, so the symbol name is the category
        // name as it stands. With the prefix the reader drops it, as readsWhatTheWriterWrote()
        // shows.
        QCOMPARE(fuel.symbolName(), QStringLiteral("Two"));
        QVERIFY(!fuel.audioURL());

        const ParsedPOIWaypoint& pass = result.waypoints[1];
        QCOMPARE(pass.name, QStringLiteral("Pass"));
        QVERIFY(pass.hasProximityAlert);
        // Having an alert and having a distance are separate facts. This point has an alert
        // without a distance, so code that uses the distance must test it on its own and not infer
        // it from hasProximityAlert.
        QVERIFY(!pass.proximityDistanceMeters);
        QCOMPARE(pass.poiDescription(), (GPIPOIDescription { QStringLiteral("Open late"), std::nullopt }));
        // Three numbering schemes meet in the file names. A sound carries the index of its point
        // among all points read, here 1 for the second; a symbol carries the number of its bitmap
        // record, here 2; and a photo carries the point's index followed by its position among
        // that point's photos.
        QCOMPARE(fileName(pass.audioURL()), QStringLiteral("poi_audio_1.mp3"));
        // The length is given because the literal holds a zero byte; without it the array would
        // end after four bytes.
        QCOMPARE(readFile(pass.audioURL()->toLocalFile()), QByteArray("ID3\x04\x00", 5));
        QCOMPARE(fileName(pass.symbolImageURL()), QStringLiteral("poi_symbol_2.png"));
        QCOMPARE(QImage(pass.symbolImageURL()->toLocalFile()).pixelColor(0, 0), QColor(0, 128, 0));
        QVERIFY(fuel.id != pass.id);
    }

    // Everything the writer puts into a file comes back from the reader.
    void readsWhatTheWriterWrote()
    {
        GPITestEnvironment env;
        const QByteArray jpeg = jpegBytes();
        // The writer takes a photo by URL but a sound as bytes, so the photo has to exist on disk
        // before the file is built.
        const QString photo = env.filePath(QStringLiteral("photo.jpg"));
        writeFile(photo, jpeg);

        // The name mixes plain letters, an accented letter and a symbol beyond every single-byte
        // code page, so it comes back whole only if writer and reader agree on a Unicode encoding.
        POIImportEntry first = poi(QStringLiteral("Gipfel ⛰ Café"), 46.5, 7.25, QStringLiteral("Anchor"));
        first.proximityAlertEnabled = true;
        first.proximityAlertDistanceMeters = 300;
        first.comment = QStringLiteral("Kommentar");
        first.description = QStringLiteral("Beschreibung");
        first.imageURL = QUrl::fromLocalFile(photo);
        // Ten bytes with a zero among them: four for the start of an MP3 frame and six for the
        // text, space included. The explicit length keeps the part after the zero.
        first.audioData = QByteArray("\xFF\xFB\x90\x00 frame", 10);
        GPIPOIContact contact;
        contact.email = QStringLiteral("a@b.ch");
        first.contact = contact;
        // A raw record is kept with its header. Read low byte first, these eleven bytes are type
        // 0x0015, flags 0, length 3, and then the three bytes AA BB CC. The type given beside them
        // has to match the one in the header for the comparison after reading to hold.
        first.rawExtraRecords = { GPIRawExtraRecord { 0x15, QByteArray::fromHex("1500000003000000AABBCC") } };
        // A southern and western position makes both coordinates negative, which checks the sign
        // on the way out and on the way back.
        POIImportEntry second = poi(QStringLiteral("Zweiter"), -33.9, -70.125, QStringLiteral("Restaurant"));

        const QByteArray bytes = env.builder().buildNow(QStringLiteral("Ride"), { first, second }, true);
        const GPIFileParser::Result result = parse(bytes);
        QCOMPARE(result.waypoints.size(), 2);
        QCOMPARE(result.areaAlertByte, quint8(5));
        // firstCategory keeps the category's name as stored, prefix included, whereas symbolName()
        // further down gives the bare "Anchor".
        QCOMPARE(result.firstCategory, QStringLiteral("Symbol:Anchor"));

        const ParsedPOIWaypoint& a = result.waypoints[0];
        QCOMPARE(a.name, first.name);
        QVERIFY(std::abs(a.coordinate.latitude - 46.5) < 1e-7 && std::abs(a.coordinate.longitude - 7.25) < 1e-7);
        QVERIFY(a.hasProximityAlert);
        QCOMPARE(a.proximityDistanceMeters, qint64(300));
        QCOMPARE(a.comment, first.comment);
        QCOMPARE(a.poiDescription()->text, QStringLiteral("Beschreibung"));
        QCOMPARE(a.contact(), contact);
        QCOMPARE(a.symbolName(), QStringLiteral("Anchor"));
        QCOMPARE(a.rawExtraRecords(), first.rawExtraRecords);
        QCOMPARE(a.images().size(), 1);
        QCOMPARE(QFileInfo(a.images()[0].toLocalFile()).fileName(), QStringLiteral("poi_image_0_0.jpg"));
        // Just the two bytes that start a JPEG are required, not equality with the source photo,
        // so the writer may store other JPEG bytes than it was given. The sound on the next line
        // has to come back byte for byte.
        QVERIFY(readFile(a.images()[0].toLocalFile()).startsWith("\xFF\xD8"));
        QCOMPARE(readFile(a.audioURL()->toLocalFile()), first.audioData.value());
        QVERIFY(a.symbolImageURL() && a.symbolBitmapPayload());
        QCOMPARE(QImage(a.symbolImageURL()->toLocalFile()).size(), QSize(80, 80));

        const ParsedPOIWaypoint& b = result.waypoints[1];
        QCOMPARE(b.symbolName(), QStringLiteral("Restaurant"));
        // The second entry sets no alert. The test accepts either no alert at all or one without a
        // distance, so it does not tie the writer to one way of storing that.
        QVERIFY(!b.hasProximityAlert || !b.proximityDistanceMeters);
        QVERIFY(!b.audioURL());
        // Two different symbol names must lead to two picture files; one shared URL would mean
        // that the second symbol had replaced the first on disk.
        QVERIFY(b.symbolImageURL() != a.symbolImageURL());
    }

    // A foreign file: GPSBabel with Windows-1252 texts, proximity alerts and a bitmap. It
    // names its one category only in the group name, so the points carry no symbol name.
    void readsGPSBabelFile()
    {
        const GPIFileParser::Result result
            = parse(readFile(fixturePath(QStringLiteral("gpi/cafes-cp1252~gpsbabel.gpi"))));
        QVERIFY(!result.unsupportedReason);
        QVERIFY(!result.firstCategory);
        QCOMPARE(result.waypoints.size(), 3);
        const QStringList names { QStringLiteral("Café Müller"), QStringLiteral("Harbour Kiosk"),
            QStringLiteral("Þingholt Bakarí") };
        // Latitude comes first in each pair. The three places cover north-east, south-east and
        // north-west, so a swapped pair or a lost sign shows in at least one of them.
        const QList<Coordinate> positions { { 48.137154, 11.576124 }, { -33.856784, 151.215297 },
            { 64.146582, -21.942635 } };
        for (qsizetype i = 0; i < 3; ++i) {
            const ParsedPOIWaypoint& w = result.waypoints[i];
            QCOMPARE(w.name, names[i]);
            // The tolerance of 1e-6 matches the six decimals in the list above and leaves room for
            // the rounding to the file's own steps of about 8.4e-8 degrees. The name is passed as
            // the message because a failure inside the loop would not say which point it concerns.
            QVERIFY2(std::abs(w.coordinate.latitude - positions[i].latitude) < 1e-6, qPrintable(w.name));
            QVERIFY2(std::abs(w.coordinate.longitude - positions[i].longitude) < 1e-6, qPrintable(w.name));
            QVERIFY(w.hasProximityAlert);
            QCOMPARE(w.proximityDistanceMeters, qint64(500));
            QVERIFY(!w.symbolName());
            QVERIFY(w.symbolImageURL());
            // All three points refer to the one bitmap, so they have to share one picture file
            // instead of getting a copy each.
            QCOMPARE(w.symbolImageURL(), result.waypoints[0].symbolImageURL());
        }
        QCOMPARE(result.waypoints[0].comment, QStringLiteral("Straße 1"));
        QCOMPARE(result.waypoints[1].comment, QStringLiteral("Tea"));
        const QImage symbol(result.waypoints[0].symbolImageURL()->toLocalFile());
        QCOMPARE(symbol.size(), QSize(8, 8));
        // The corner is the bitmap's transparent background. The two coloured pixels lie in the
        // same row, so mirrored columns would be noticed as well.
        QCOMPARE(symbol.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(symbol.pixelColor(2, 3), QColor(200, 30, 30));
        QCOMPARE(symbol.pixelColor(5, 3), QColor(20, 20, 200));
    }

    // The GPSBabel installed here writes the same points again, in each text encoding.
    void readsFilesGPSBabelWritesNow_data()
    {
        // QtTest runs the test once for each row added here. Both rows write the same points, so
        // the checks in the test body need no knowledge of the row.
        QTest::addColumn<QString>("options");
        QTest::newRow("UTF-8") << QStringLiteral("garmin_gpi,alerts=1,proximity=250m");
        QTest::newRow("Windows-1252 with a bitmap")
            << QStringLiteral("garmin_gpi,alerts=1,proximity=250m,writecodec=windows-1252,bitmap=")
                + fixturePath(QStringLiteral("gpi/cafes-symbol~hand.bmp"));
    }

    void readsFilesGPSBabelWritesNow()
    {
        QFETCH(QString, options);
        // A missing program fails the test instead of skipping it, so a machine without it cannot
        // appear to have passed.
        const QString program = gpsbabel();
        QVERIFY2(!program.isEmpty(), "gpsbabel is not installed (scripts/install-deps.sh installs it)");
        const QString out = m_home.filePath(QStringLiteral("now.gpi"));
        QProcess process;
        // The arguments go to the program as a list, without a shell, so spaces in the fixture
        // path or the temporary folder need no quoting. Both rows write to the same output name,
        // the second replacing the first.
        process.start(program,
            { QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"),
                fixturePath(QStringLiteral("gpi/cafes-cp1252~gpsbabel.gpx")), QStringLiteral("-o"), options,
                QStringLiteral("-F"), out });
        // Waits at most 30 seconds, and is false as well if the program did not start. The exit
        // code has a meaning only after this has succeeded.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const GPIFileParser::Result result = parse(readFile(out));
        QCOMPARE(result.waypoints.size(), 3);
        QCOMPARE(result.waypoints[0].name, QStringLiteral("Café Müller"));
        QCOMPARE(result.waypoints[2].name, QStringLiteral("Þingholt Bakarí"));
        QCOMPARE(result.waypoints[0].comment, QStringLiteral("Straße 1"));
        // The distance comes from proximity=250m in the options, not from the GPX file, so it
        // differs from the 500 in the stored fixture made from the same points.
        QCOMPARE(result.waypoints[1].proximityDistanceMeters, qint64(250));
        QVERIFY(std::abs(result.waypoints[1].coordinate.longitude - 151.215297) < 1e-6);
    }

    // Each row pairs a file with the names that the reader should still find in it. An empty list
    // means that nothing is readable, and even then the reader must not report the file as
    // unsupported.
    void damagedAndOddFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");

        const QByteArray one = waypoint(10, 20, "One");
        const QByteArray two = waypoint(-10, -20, "Two");
        // file() puts the two headers in front and an end record of eight bytes behind. The rows
        // that cut the file short subtract those 8 first, so that the cut lands in the records
        // themselves.
        const QByteArray fine = file(group(one + two));
        QTest::newRow("well formed") << fine << QStringList { "One", "Two" };
        // A record header takes 8 bytes, so with 7 not even the first one is complete.
        QTest::newRow("7 bytes") << fine.left(7) << QStringList {};
        // The header announces 4000 bytes and 20 follow. Believing the number would take the
        // reader far past the end of its input.
        QTest::newRow("first header claims more than the file")
            << (u16(0) + u16(0) + u32(4000) + QByteArray(20, 'x')) << QStringList {};
        QTest::newRow("second header cut short") << headers().left(headers().size() - 3) << QStringList {};
        QTest::newRow("ends after the second header") << headers() << QStringList {};
        // A point without a name is kept and called "POI", so its position is not lost.
        QTest::newRow("empty name") << file(group(waypoint(1, 2, ""))) << QStringList { "POI" };
        // The main part is 4 + 4 + 2 = 10 bytes, one below the smallest that is read as a point.
        // Adding the single zero byte makes 11, which tinyPointRecordsAreBuiltInPlace() shows to
        // be accepted.
        QTest::newRow("10-byte waypoint main part skipped")
            << file(group(record(2, coordinate(1) + coordinate(2) + u16(1)) + one)) << QStringList { "One" };
        // The name announces 26 bytes and 2 are there. The position in front of it is intact, so
        // the point stays and gets the fallback name; the next point is found by the record's
        // length, which the bad name does not affect.
        QTest::newRow("name longer than its main part") << file(
            group(record(2, coordinate(1) + coordinate(2) + u16(1) + u8(0) + u32(30) + "EN" + u16(26) + "ab") + one))
                                                        << QStringList { "POI", "One" };
        // The group's main part holds the area with every waypoint: cut short, it is not read.
        QTest::newRow("truncated inside the waypoints") << fine.left(fine.size() - 8 - 10) << QStringList {};
        // The points are in the group's main part, while its category and bitmap are in the extra
        // part behind. Taking 20 bytes off the end damages only the latter, so both points remain
        // readable, unlike in the row above.
        const QByteArray withExtra = file(group(one + two, category(1, "Cat") + record(5, bitmapBody(1))));
        QTest::newRow("truncated in the group's extra part")
            << withExtra.left(withExtra.size() - 8 - 20) << QStringList { "One", "Two" };
        // The walk may end at the end of the data; the end record is not required.
        QTest::newRow("no end record") << fine.left(fine.size() - 8) << QStringList { "One", "Two" };
        // Records of types the reader does not use are stepped over by their length, both in front
        // of a group and after it.
        QTest::newRow("unknown records between")
            << file(record(42, "junk") + group(one) + record(3, "xx")) << QStringList { "One" };
        // The name claims 90 bytes, more than remains in the group's main part. The area with the
        // points starts where the name ends, so without a readable name there is no telling where
        // to look for them.
        QTest::newRow("group name unreadable: its waypoints are passed over")
            << file(record(9, u32(99) + "EN" + u16(90) + "x" + record(8, QByteArray(23, '\0'), one), category(1, "C")))
            << QStringList {};
        // The total of 10 is two languages of 5 bytes each: 2 for the code, 2 for the length, 1
        // for the letter. A reader that took just the first would look for the area 5 bytes too
        // early and lose the point.
        QTest::newRow("group name in two languages: the walk goes on after the name") << file(
            record(9, u32(10) + "EN" + u16(1) + "a" + "DE" + u16(1) + "b" + record(8, QByteArray(23, '\0'), one)))
                                                                                      << QStringList { "One" };
        // A total past what the languages hold never takes the walk into the area after the name.
        QTest::newRow("group name whose total claims more than its languages")
            << file(record(9, u32(200) + "EN" + u16(1) + "a" + record(8, QByteArray(23, '\0'), one)))
            << QStringList { "One" };
        // Flag 8 announces a four-byte main length after the total, but the file ends right there.
        // The reader has to check for those four bytes before it reads them, and the group in
        // front stays read.
        QTest::newRow("header of a record past the end")
            << (headers() + group(one) + u16(2) + u16(8) + u32(5)) << QStringList { "One" };
        // Added to a 32-bit position, this length would wrap round, and as a signed number it
        // would be -1. The reader has to compare it with what is left in the file instead.
        QTest::newRow("record with a huge length")
            << (headers() + group(one) + u16(2) + u16(0) + u32(0xFFFFFFFF) + "abc") << QStringList { "One" };
        // The total is 0 but the main length lies far past the end, so the record's two lengths
        // contradict each other. The walk stops here, and "Two" is not picked up although its
        // bytes are intact.
        QTest::newRow("main length past the end stops the walk")
            << file(group(one + u16(42) + u16(8) + u32(0) + u32(0xFFFFFFF0) + two)) << QStringList { "One" };
        // A type 19 record holds a box of four 24-bit edges, 12 bytes in all. The first row item
        // has four bytes more and is read, the second has exactly 12 and is read, and the third
        // has 11 and yields no point. The points have no name of their own, hence the fixed one.
        QTest::newRow("speed cameras") << file(
            record(19, i24(0) + i24(0) + i24(0x400000) + i24(0x400000) + QByteArray(4, '\0'))
            + record(19, i24(-0x400000) + i24(-0x400000) + i24(0) + i24(0)) + record(19, QByteArray(11, '\0')))
                                       << QStringList { "Safety Camera", "Safety Camera" };
    }

    // Texts held in several languages: the first language is kept, and whatever follows a
    // text (the area after the group name, an address's next field) is read from where it
    // really starts.
    void readsTextsInSeveralLanguages()
    {
        const GPIFileParser::Result result
            = parse(readFile(fixturePath(QStringLiteral("gpi/multi-language~hand.gpi"))));
        QVERIFY(!result.unsupportedReason);
        QCOMPARE(result.waypoints.size(), 2);
        // An empty shortfall means that nothing was lost. It is checked here because an error in
        // stepping over the further languages would lose points or stop the walk.
        QCOMPARE(GPIFileParser::shortfall(result), QString());
        QCOMPARE(result.firstCategory, QStringLiteral("Метро"));
        const ParsedPOIWaypoint& nevsky = result.waypoints[0];
        QCOMPARE(nevsky.name, QStringLiteral("Невский"));
        QVERIFY(std::abs(nevsky.coordinate.latitude - 59.935) < 1e-7);
        QVERIFY(std::abs(nevsky.coordinate.longitude - 30.325) < 1e-7);
        QCOMPARE(nevsky.symbolName(), QStringLiteral("Метро"));
        GPIPOIAddress address;
        address.city = QStringLiteral("СПб");
        // The postal code is stored after a city given in several languages. It comes out right
        // only if the reader steps over all of them and not just the one it keeps.
        address.postalCode = QStringLiteral("191186");
        QCOMPARE(nevsky.address(), address);
        QCOMPARE(result.waypoints[1].name, QStringLiteral("Gostiny"));
        QVERIFY(std::abs(result.waypoints[1].coordinate.longitude - 30.331) < 1e-7);
    }

    // GPSBabel, told which language to take, finds the same points in the same file.
    void gpsbabelReadsTheSameTextsInSeveralLanguages()
    {
        const QString program = gpsbabel();
        QVERIFY2(!program.isEmpty(), "gpsbabel is not installed (scripts/install-deps.sh installs it)");
        const QString fixture = fixturePath(QStringLiteral("gpi/multi-language~hand.gpi"));
        QProcess process;
        // Writes CSV to standard output, which "-" stands for, so there is no file to remove. The
        // language is chosen to be the one that the fixture lists first and our reader keeps; with
        // another, the names would differ although both programs read correctly.
        process.start(program,
            { QStringLiteral("-i"), QStringLiteral("garmin_gpi,languagecode=RU"), QStringLiteral("-f"), fixture,
                QStringLiteral("-o"), QStringLiteral("csv"), QStringLiteral("-F"), QStringLiteral("-") });
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        // A line of the output is latitude, longitude, name. Taking everything from the third
        // field on keeps a name whole even if it contains the separator, and trimmed() drops the
        // padding around it.
        QStringList judged;
        for (const QString& line :
            QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            judged.append(line.section(QStringLiteral(", "), 2).trimmed());
        const GPIFileParser::Result result = parse(readFile(fixture));
        QStringList read;
        for (const ParsedPOIWaypoint& w : result.waypoints)
            read.append(w.name);
        // Comparing the lists checks the number and the order of the points together with their
        // names.
        QCOMPARE(read, judged);
    }

    // What the walk could not read is counted and told: points whose records are too short,
    // and damage that made it stop or pass over records.
    void tellsWhatItCouldNotRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("shortfall");

        const QByteArray one = waypoint(10, 20, "One");
        const QByteArray two = waypoint(-10, -20, "Two");
        const QByteArray fine = file(group(one + two));
        // The group starts directly after the headers, so this is the byte position that the
        // messages should name when the group itself is damaged.
        const qsizetype body = headers().size();
        QTest::newRow("whole") << fine << 2 << QString();
        QTest::newRow("texts in several languages")
            << readFile(fixturePath(QStringLiteral("gpi/multi-language~hand.gpi"))) << 2 << QString();
        // A missing end record costs no points, so it is not reported as damage.
        QTest::newRow("no end record") << fine.left(fine.size() - 8) << 2 << QString();
        // Skipped points count towards the file's total: one read and one too short make 2. This
        // wording gives a total because the walk reached the end; the rows where it stopped early
        // cannot know how many points there were and leave it out.
        QTest::newRow("a point too short to read")
            << file(group(record(2, coordinate(1) + coordinate(2) + u16(1)) + one)) << 1
            << QStringLiteral("1 of the file\u2019s 2 points could be read; 1 could not, as its record is too short "
                              "to hold a position and a name.");
        QTest::newRow("the only point too short to read")
            << file(group(record(2, coordinate(1) + coordinate(2) + u16(1)))) << 0
            << QStringLiteral("0 of the file\u2019s 1 point could be read; 1 could not, as its record is too short "
                              "to hold a position and a name.");
        // Speed cameras count as points too. Two records below 12 bytes and one readable waypoint
        // give 1 of 3, and two failures switch the sentence to its plural form.
        QTest::newRow("speed cameras too short to read")
            << file(record(19, QByteArray(11, '\0')) + record(19, QByteArray(5, '\0')) + group(one)) << 1
            << QStringLiteral("1 of the file\u2019s 3 points could be read; 2 could not, as their records are too "
                              "short to hold a position and a name.");
        // The cut is inside the second waypoint, but the position reported is the start of the
        // group, since that is the record whose length no longer fits in the file.
        QTest::newRow("cut short inside the group")
            << fine.left(fine.size() - 8 - 10) << 0
            << QStringLiteral("0 points of the file could be read. The file is cut short or damaged at byte %1, "
                              "where a record runs past its end, so any points after it could not be read.")
                   .arg(body);
        // The total of 200 runs past the end, while the main length is true and the main part is
        // all there. The reader can therefore still take the position and the name, and has to
        // report the damage as well.
        const QByteArray longTail = u16(2) + u16(8) + u32(200) + u32(quint32(waypointMain(1, 1, "Three").size()))
            + waypointMain(1, 1, "Three");
        // Two points come out, the damaged one included. The position is that of the damaged
        // record, which begins after the headers and the whole first group.
        QTest::newRow("a point whose record runs past the end")
            << (headers() + group(one) + longTail) << 2
            << QStringLiteral("2 points of the file could be read. The file is cut short or damaged at byte %1, "
                              "where a record runs past its end, so any points after it could not be read.")
                   .arg(body + group(one).size());
        // Here the walk does not stop: the group's length is sound, so the next group is found and
        // read. The message speaks of the points of that one group instead of any points that
        // follow.
        QTest::newRow("a group whose name cannot be read")
            << file(record(9, u32(99) + "EN" + u16(90) + "x" + record(8, QByteArray(23, '\0'), one)) + group(two)) << 1
            << QStringLiteral("1 point of the file could be read. The name of a group of points at byte %1 cannot be "
                              "read, so the points of that group could not be read.")
                   .arg(body);
    }

    void tellsWhatItCouldNotRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, points);
        QFETCH(QString, shortfall);
        const GPIFileParser::Result result = parse(bytes);
        QCOMPARE(result.waypoints.size(), points);
        QCOMPARE(GPIFileParser::shortfall(result), shortfall);
    }

    void damagedAndOddFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        const GPIFileParser::Result result = parse(bytes);
        QStringList read;
        for (const ParsedPOIWaypoint& w : result.waypoints)
            read.append(w.name);
        QCOMPARE(read, names);
        QVERIFY(!result.unsupportedReason);
    }

    // Records whose length is below their main length overlap the records after them; a
    // chain of them stops once the reader has copied twice the file, keeping what it read,
    // and telling that it stopped.
    void overlappingRecordsStopTheWalk()
    {
        // Each link is a header of 12 bytes with a total of 0 and a main length that covers all
        // the links behind it. Copying every main part would take 12 * (20000 * 19999 / 2), about
        // 2.4 billion bytes, for a chain of 240,000. The first two links alone need 479,964 bytes,
        // so the limit of twice the file is reached almost at once.
        constexpr int links = 20000;
        QByteArray chain;
        for (int i = 0; i < links; ++i) {
            // Counts the bytes of the links that follow, so the last link gets 0 and no main
            // length points past the end of the chain. The walk is thus stopped by the copying
            // limit and not by a length that does not fit.
            const quint32 rest = quint32((links - i - 1) * 12);
            chain += u16(5) + u16(8) + u32(0) + u32(rest);
        }
        // A readable group on either side shows both halves of the rule: what came before the
        // chain is kept, and what comes after it is not reached.
        const QByteArray bytes = headers() + group(waypoint(1, 1, "One")) + chain + group(waypoint(1, 1, "Two"));
        const GPIFileParser::Result result = parse(bytes);
        QCOMPARE(result.waypoints.size(), 1);
        QCOMPARE(result.waypoints[0].name, QStringLiteral("One"));
        // And the account of what was read says so.
        const QString told = GPIFileParser::shortfall(result);
        // The start and end of the sentence are checked but not the byte between them, so the test
        // does not depend on which link used up the allowance.
        QVERIFY2(told.startsWith(QStringLiteral("1 point of the file could be read. The file is damaged at byte ")),
            qPrintable(told));
        QVERIFY2(told.endsWith(QStringLiteral(", where its records overlap one another, so any points after it could "
                                              "not be read.")),
            qPrintable(told));
    }

    void positions()
    {
        // The 32-bit values are signed fractions of a turn: 0xC0000000 is -2^30, which gives -90
        // degrees, and 0x80000000 is -2^31, which gives -180. The 24-bit edges use the same scale,
        // so 0x400000 is 90 degrees, and the boxes from 0 to 90 and from -90 to 0 have their
        // middle at 45 and -45. All of these are exact in a double, so no tolerance is needed.
        const QByteArray bytes = file(record(2, u32(0xC0000000) + u32(0x80000000) + u16(1) + u8(0) + lstring("S"))
            + record(19, i24(0) + i24(0) + i24(0x400000) + i24(0x400000))
            + record(19, i24(-0x400000) + i24(-0x400000) + i24(0) + i24(0)));
        const GPIFileParser::Result result = parse(bytes);
        QCOMPARE(result.waypoints.size(), 3);
        QCOMPARE(result.waypoints[0].coordinate, (Coordinate { -90.0, -180.0 }));
        QCOMPARE(result.waypoints[1].coordinate, (Coordinate { 45.0, 45.0 }));
        // A speed camera counts as having an alert although its record holds no alert sub-record.
        QVERIFY(result.waypoints[1].hasProximityAlert);
        QCOMPARE(result.waypoints[2].coordinate, (Coordinate { -45.0, -45.0 }));
    }

    void subRecords()
    {
        // Point A has two comments, of which the later wins. It also has two records that the
        // reader does not interpret under a point: type 0x30, and type 5, which defines a bitmap
        // when it stands outside a point.
        const QByteArray subs = record(10, lstring("first")) + record(10, lstring("second"))
            + record(14, u8(7) + lstring("Text") + pstring("https://x")) + alert(0, 0, true)
            + record(5, QByteArray::fromHex("0100")) + record(0x30, "zz");
        // The first byte of a description says which texts follow. With 7 a text with languages
        // and then a plain link are read, with 6 a plain text alone.
        const QByteArray subs2 = record(14, u8(6) + pstring("Kurz")) + alert(120, 0, false);
        // A description whose text is empty counts as none. The alert names sound 3, and this file
        // has no sounds.
        const QByteArray subs3 = alert(75, 3, true) + record(14, u8(1) + lstring(""));
        const GPIFileParser::Result result
            = parse(file(group(waypoint(1, 1, "A", subs) + waypoint(1, 1, "B", subs2) + waypoint(1, 1, "C", subs3))));
        QCOMPARE(result.waypoints.size(), 3);
        const ParsedPOIWaypoint& a = result.waypoints[0];
        QCOMPARE(a.comment, QStringLiteral("second"));
        QCOMPARE(a.poiDescription(), (GPIPOIDescription { QStringLiteral("Text"), QStringLiteral("https://x") }));
        QVERIFY(a.hasProximityAlert);
        // A stored distance of 0 means that there is no distance, not an alert at zero metres; the
        // alert itself remains.
        QVERIFY(!a.proximityDistanceMeters);
        QCOMPARE(a.rawExtraRecords().size(), 2);
        // Unread records are kept in file order and with their headers, so the expected value is
        // the complete record and not just its content. The writer can then put them back
        // unchanged, as the round trip above shows.
        QCOMPARE(a.rawExtraRecords()[0], (GPIRawExtraRecord { 5, record(5, QByteArray::fromHex("0100")) }));
        QCOMPARE(a.rawExtraRecords()[1], (GPIRawExtraRecord { 0x30, record(0x30, "zz") }));
        const ParsedPOIWaypoint& b = result.waypoints[1];
        QCOMPARE(b.poiDescription(), (GPIPOIDescription { QStringLiteral("Kurz"), std::nullopt }));
        QCOMPARE(b.proximityDistanceMeters, qint64(120));
        QVERIFY(!b.audioURL());
        const ParsedPOIWaypoint& c = result.waypoints[2];
        QVERIFY(!c.poiDescription());
        QCOMPARE(c.proximityDistanceMeters, qint64(75));
        QVERIFY(!c.audioURL()); // sound 3 has no media record
    }

    void addressFieldsAfterAFailedRead()
    {
        // The city claims more bytes than the record holds: it and what follows are absent.
        const QByteArray address = record(11, u16(1 | 8) + u32(10) + "EN" + u16(40) + "Bern");
        // The leading 16 bits say which fields follow, in the order of the bits: 2 is the country,
        // with languages, and 32 the house number, plain. In the damaged record 1 is the city and
        // 8 the postal code, so a failure in the city leaves no known start for the code.
        const QByteArray fine = record(11, u16(2 | 32) + lstring("CH") + pstring("12a"));
        const GPIFileParser::Result result
            = parse(file(group(waypoint(1, 1, "A", address) + waypoint(1, 1, "B", fine))));
        QCOMPARE(result.waypoints.size(), 2);
        // The address itself is present although none of its fields could be read. Code that uses
        // it has to test each field and not just the address.
        QVERIFY(result.waypoints[0].address());
        QVERIFY(!result.waypoints[0].address()->city);
        QVERIFY(!result.waypoints[0].address()->postalCode);
        GPIPOIAddress expected;
        expected.country = QStringLiteral("CH");
        expected.houseNumber = QStringLiteral("12a");
        QCOMPARE(result.waypoints[1].address(), expected);
    }

    // Each row gives a code page, the raw bytes of a name, and the text they should become. The
    // raw bytes are spelled as escapes so that the encoding of the source file has no part in the
    // result.
    void codePages_data()
    {
        QTest::addColumn<quint16>("codePage");
        QTest::addColumn<QByteArray>("nameBytes");
        QTest::addColumn<QString>("name");
        // The header says Windows-1252, in which these two bytes would read "Ã©". The reader
        // prefers UTF-8 wherever the bytes are valid UTF-8.
        QTest::newRow("1252, valid UTF-8 stays UTF-8")
            << quint16(1252) << QByteArray("Caf\xC3\xA9") << QStringLiteral("Café");
        // 0xE9 followed by a space is not valid UTF-8, so the code page decides. 0x80 is the euro
        // sign in Windows-1252 but a control character in Latin-1, which tells the two apart.
        QTest::newRow("1252") << quint16(1252) << QByteArray("Caf\xE9 \x80") << QStringLiteral("Café €");
        // The letter d is written as \x64 because a plain d after \xF3 would be taken as a further
        // digit of that escape.
        QTest::newRow("1250") << quint16(1250) << QByteArray("\xA3\xF3\x64\x9F") << QStringLiteral("Łódź");
        QTest::newRow("1251") << quint16(1251) << QByteArray("\xCC\xEE\xF1\xEA\xE2\xE0") << QStringLiteral("Москва");
        QTest::newRow("1253") << quint16(1253) << QByteArray("\xC1\xE8\xDE\xED\xE1") << QStringLiteral("Αθήνα");
        QTest::newRow("1254") << quint16(1254) << QByteArray("\xDDzmir") << QStringLiteral("İzmir");
        // With UTF-8 as the declared encoding there is no code page to fall back on. The text
        // becomes empty, and an empty name becomes "POI".
        QTest::newRow("65001, not UTF-8: empty, then POI")
            << quint16(65001) << QByteArray("Caf\xE9") << QStringLiteral("POI");
        // In code page 437 these two bytes would be box-drawing characters. The reader has no
        // decoder for it and takes the bytes as UTF-8.
        QTest::newRow("unknown code page is UTF-8") << quint16(437) << QByteArray("\xC3\xBC") << QStringLiteral("ü");
    }

    void codePages()
    {
        QFETCH(quint16, codePage);
        QFETCH(QByteArray, nameBytes);
        QFETCH(QString, name);
        const GPIFileParser::Result result = parse(file(group(waypoint(1, 1, nameBytes)), 0, codePage));
        QCOMPARE(result.waypoints.size(), 1);
        QCOMPARE(result.waypoints[0].name, name);
    }

    // One decoder serves all texts of a file: a text it refused must not spoil the next.
    void textsOfOneFileDecodeIndependently_data()
    {
        QTest::addColumn<quint16>("codePage");
        QTest::addColumn<QList<QByteArray>>("nameBytes");
        QTest::addColumn<QStringList>("names");
        // The second name ends after the first byte of a two-byte character. A decoder that kept
        // this byte waiting would join it to the "O" of the next name, so "Oslo" is the check that
        // its state is reset.
        QTest::newRow("65001: cut UTF-8 between good texts")
            << quint16(65001) << QList<QByteArray> { "Caf\xC3\xA9", "Caf\xC3", "Oslo", "\xC3\xBC" }
            << QStringList { QStringLiteral("Café"), QStringLiteral("POI"), QStringLiteral("Oslo"),
                   QStringLiteral("ü") };
        // A lone 0xC3 is incomplete as UTF-8 but is "Ã" in Windows-1252, so here the cut text has
        // a reading. Each text is judged by itself: a UTF-8 name in the middle does not change how
        // its neighbours are decoded.
        QTest::newRow("1252: code page and UTF-8 texts mixed")
            << quint16(1252) << QList<QByteArray> { "Caf\xE9", "Caf\xC3\xA9", "\xC3", "Bern" }
            << QStringList { QStringLiteral("Café"), QStringLiteral("Café"), QStringLiteral("Ã"),
                   QStringLiteral("Bern") };
    }

    void textsOfOneFileDecodeIndependently()
    {
        QFETCH(quint16, codePage);
        QFETCH(QList<QByteArray>, nameBytes);
        QFETCH(QStringList, names);
        QByteArray points;
        for (const QByteArray& name : nameBytes)
            points += waypoint(1, 1, name);
        const GPIFileParser::Result result = parse(file(group(points), 0, codePage));
        QStringList read;
        for (const ParsedPOIWaypoint& point : result.waypoints)
            read.append(point.name);
        QCOMPARE(read, names);
    }

    // Points that share a sound, or photos of the same bytes, cost those bytes once on
    // disk: every further name is a hard link. Distinct photos are each written once.
    void sharedAssetsAreWrittenOnce_data()
    {
        // The rows cross two sizes with shared and distinct photos. The sound is shared in all of
        // them, so even the rows with distinct photos need links.
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("samePhotos");
        QTest::newRow("shared, 300 points") << 300 << true;
        QTest::newRow("shared, 3000 points") << 3000 << true;
        QTest::newRow("distinct photos, 300 points") << 300 << false;
        QTest::newRow("distinct photos, 3000 points") << 3000 << false;
    }

    void sharedAssetsAreWrittenOnce()
    {
        QFETCH(int, points);
        QFETCH(bool, samePhotos);
        const QByteArray sound = QByteArray("ID3") + QByteArray(4000, 'a');
        QByteArray records;
        for (int i = 0; i < points; ++i) {
            // The two leading bytes mark the photo as a JPEG; the reader goes by them and does not
            // decode the picture. In the distinct rows the point's index follows, which makes
            // every photo's bytes unique.
            const QByteArray photo
                = QByteArray("\xFF\xD8") + (samePhotos ? QByteArray("photo") : QByteArray::number(i));
            records += waypoint(1, 1, "P", alert(10, 1) + imageSub(photo));
        }
        const QByteArray bytes = file(group(records, media(1, sound)));
        GPIFileParser::Result result;
        // Silence is part of the test: a line here would mean that the reader had left out assets
        // because of its limit on written bytes.
        const QByteArray output = captureStandardOutput([&] { result = parse(bytes); });
        QCOMPARE(output, QByteArray());
        QCOMPARE(result.waypoints.size(), points);
        QCOMPARE(fileName(result.waypoints.last().audioURL()), QStringLiteral("poi_audio_%1.mp3").arg(points - 1));
        QCOMPARE(readFile(result.waypoints.last().audioURL()->toLocalFile()), sound);
        QCOMPARE(readFile(result.waypoints.last().images().value(0).toLocalFile()),
            QByteArray("\xFF\xD8") + (samePhotos ? QByteArray("photo") : QByteArray::number(points - 1)));

        const QDir folder(POISymbolBitmapCache::scopeDirectory(m_scope));
        const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
        // Each point has one sound name and one photo name, and no bitmap, so 300 points give 600
        // names. Hidden files are listed as well, because a temporary file may have a name that
        // starts with a dot.
        QCOMPARE(names.size(), 2 * points); // no temporary file is left behind
        QSet<ino_t> inodes;
        qint64 bytesOnDisk = 0;
        for (const QString& name : names) {
            struct stat status { };
            QCOMPARE(::stat(QFile::encodeName(folder.filePath(name)).constData(), &status), 0);
            // Hard links to one file share its inode number. Adding the size only on the first
            // sight of a number gives the bytes really stored instead of the sum over all names.
            if (!inodes.contains(status.st_ino))
                bytesOnDisk += status.st_size;
            inodes.insert(status.st_ino);
            // The link count of the sound equals the number of points, so all its names lead to
            // one file, with no second copy made along the way.
            if (name.startsWith(QLatin1String("poi_audio_")))
                QCOMPARE(qint64(status.st_nlink), qint64(points));
        }
        // Shared photos leave two files, the sound and the photo. Distinct ones leave the sound
        // and a photo for each point, so 301 for 300 points.
        QCOMPARE(inodes.size(), samePhotos ? 2 : 1 + points);
        QVERIFY2(bytesOnDisk <= bytes.size(), qPrintable(QString::number(bytesOnDisk)));
    }

    // What one read writes is bounded by the size of the file read; the files past the
    // bound are not written, and one line says so. Further names for bytes already
    // written cost nothing and are still made.
    void assetWritesStopAtTheBound_data()
    {
        // The columns are the number of photos, whether they have the same bytes, and how many of
        // them should end up with a file name on disk.
        QTest::addColumn<int>("photos");
        QTest::addColumn<bool>("samePhotos");
        QTest::addColumn<int>("written");
        QTest::newRow("3 distinct") << 3 << false << 2;
        QTest::newRow("9 distinct") << 9 << false << 2;
        QTest::newRow("9 identical") << 9 << true << 9;
    }

    void assetWritesStopAtTheBound()
    {
        QFETCH(int, photos);
        QFETCH(bool, samePhotos);
        QFETCH(int, written);
        // With a source of 1000 bytes the limit is 2 * 1000 + 1,048,576 = 1,050,576 bytes. Two
        // photos of 409,600 bytes take 819,200 and fit; a third would make 1,228,800. Nine
        // identical photos cost one write and eight links, so all of them get their name.
        const qint64 photoSize = 400 * 1024;
        const qint64 sourceSize = 1000;
        QList<ParsedPOIWaypoint> waypoints(photos);
        // The references run parallel to the points: entry i holds the assets of point i, so both
        // lists need the same length.
        std::vector<GPIFileParser::AssetReferences> references;
        references.resize(size_t(photos));
        for (int i = 0; i < photos; ++i) {
            QByteArray photo(photoSize, samePhotos ? 'x' : char('a' + i));
            // The first two bytes are set to the JPEG marker, without which the photo would be
            // passed over for its content and the limit would not be tested.
            photo[0] = char(0xFF);
            photo[1] = char(0xD8);
            references[size_t(i)].imageDataList = { photo };
        }
        // Calls the writing step directly so that the source size can be stated as 1000. A real
        // file that held these photos would be megabytes long, and its limit would grow with it.
        const QByteArray output = captureStandardOutput(
            [&] { GPIFileParser::extractAssets(waypoints, references, {}, {}, {}, m_scope, sourceSize); });
        QCOMPARE(GPIFileParser::assetByteLimit(sourceSize), 2 * sourceSize + 1024 * 1024);
        qsizetype withPhoto = 0;
        for (const ParsedPOIWaypoint& waypoint : waypoints)
            withPhoto += waypoint.images().size();
        QCOMPARE(withPhoto, qsizetype(written));
        QCOMPARE(
            QDir(POISymbolBitmapCache::scopeDirectory(m_scope)).entryList(QDir::Files | QDir::Hidden).size(), written);
        const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // In the row of identical photos nothing is left out, so no line may be printed.
        if (written == photos) {
            QCOMPARE(lines, QStringList());
            return;
        }
        // All omitted files are gathered in a single line. For nine distinct photos that is 7
        // files and 2,867,200 bytes.
        QCOMPARE(lines,
            QStringList { QStringLiteral("[GPI] Assets: %1 files (%2 bytes) not written: a read writes at most %3 "
                                         "bytes for a file of %4 bytes")
                              .arg(photos - written)
                              .arg(qint64(photos - written) * photoSize)
                              .arg(2 * sourceSize + 1024 * 1024)
                              .arg(sourceSize) });
    }

    // Records of the smallest point size: the result list gets its room once (no copy of
    // the list while it grows) and holds every point.
    void tinyPointRecordsAreBuiltInPlace_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("1,000") << 1000;
        QTest::newRow("13,000") << 13000;
    }

    void tinyPointRecordsAreBuiltInPlace()
    {
        QFETCH(int, points);
        QByteArray records;
        // The smallest record that is read as a point: an 8-byte header, two coordinates of 4
        // bytes, 2 bytes, and 1 byte, which makes the 19 checked below. It has no name, so each
        // point is called "POI".
        for (int i = 0; i < points; ++i)
            records += record(2, coordinate(1) + coordinate(2) + u16(1) + u8(0));
        QCOMPARE(records.size(), qsizetype(19) * points);
        // The speed camera stands outside the group and is the last point. The room reserved has
        // to include it as well, so counting waypoints alone would be one short.
        const GPIFileParser::Result result = parse(file(group(records) + record(19, QByteArray(12, '\0'))));
        QCOMPARE(result.waypoints.size(), points + 1);
        // Capacity equals size when the room was reserved once for the exact count. A list that
        // grew while it was filled would normally have spare room left over.
        QCOMPARE(result.waypoints.capacity(), result.waypoints.size());
        QCOMPARE(result.waypoints.first().name, QStringLiteral("POI"));
        QCOMPARE(result.waypoints.last().name, QStringLiteral("Safety Camera"));
    }

    void scrambledFilesAreRefused_data()
    {
        // The marker is a byte in the file's header. The rows state the rule by example: 0 and 1
        // are read, 3 and 5 are refused.
        QTest::addColumn<quint8>("marker");
        QTest::addColumn<bool>("refused");
        QTest::newRow("0") << quint8(0) << false;
        QTest::newRow("1") << quint8(1) << false;
        QTest::newRow("3") << quint8(3) << true;
        QTest::newRow("5") << quint8(5) << true;
    }

    void scrambledFilesAreRefused()
    {
        QFETCH(quint8, marker);
        QFETCH(bool, refused);
        const GPIFileParser::Result result = parse(file(group(waypoint(1, 1, "A")), marker));
        // A refused file gives no points and a reason, an accepted one gives points and no reason.
        // Code that uses the result can therefore tell a refusal from a file that is merely empty.
        QCOMPARE(result.waypoints.isEmpty(), refused);
        QCOMPARE(bool(result.unsupportedReason), refused);
        if (refused)
            QVERIFY(result.unsupportedReason->contains(QLatin1String("scrambled")));
    }

    void categoriesAndSymbols()
    {
        // Four cases in one group: A and B share bitmap 3 under different categories, C refers to
        // a category and a bitmap that the file does not define, and D has just a bitmap, which
        // cannot be decoded.
        const QByteArray points = waypoint(1, 1, "A", categoryRef(1) + bitmapRef(3))
            + waypoint(1, 1, "B", categoryRef(2) + bitmapRef(3)) + waypoint(1, 1, "C", categoryRef(9) + bitmapRef(4))
            + waypoint(1, 1, "D", bitmapRef(5));
        // Bytes 6 and 7 of a bitmap's body are the length of a line. A value of 1 is too short for
        // a picture two pixels wide, so the decoder has to refuse it and not read across the
        // lines.
        QByteArray broken = bitmapBody(5);
        broken[6] = 1; // line size below the width
        // Category 2 is defined twice, and the later definition wins. All definitions come after
        // the points that refer to them, so names can be resolved only once the walk is done.
        const QByteArray extra = category(1, "Symbol:Flag, Blue") + category(2, "POI") + category(2, "Later")
            + record(5, bitmapBody(3)) + record(5, broken);
        const GPIFileParser::Result result = parse(file(group(points, extra)));
        QCOMPARE(result.firstCategory, QStringLiteral("Symbol:Flag, Blue"));
        QCOMPARE(result.waypoints.size(), 4);
        // The prefix goes, but the comma and the space after it stay, so the name may not be split
        // at punctuation.
        QCOMPARE(result.waypoints[0].symbolName(), QStringLiteral("Flag, Blue"));
        QCOMPARE(result.waypoints[1].symbolName(), QStringLiteral("Later"));
        QVERIFY(!result.waypoints[2].symbolName());
        QVERIFY(!result.waypoints[3].symbolName());

        QCOMPARE(fileName(result.waypoints[0].symbolImageURL()), QStringLiteral("poi_symbol_3.png"));
        QCOMPARE(result.waypoints[1].symbolImageURL(), result.waypoints[0].symbolImageURL());
        QCOMPARE(result.waypoints[0].symbolBitmapPayload(), bitmapBody(3));
        const QImage symbol(result.waypoints[0].symbolImageURL()->toLocalFile());
        // The four pixels are all different, so swapped rows, swapped columns or exchanged red and
        // blue would each be noticed.
        QCOMPARE(symbol.pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(symbol.pixelColor(1, 0), QColor(0, 0, 255));
        QCOMPARE(symbol.pixelColor(0, 1), QColor(0, 255, 0));
        QCOMPARE(symbol.pixelColor(1, 1).alpha(), 0);
        // No bitmap record: nothing; an undecodable one: its bytes but no picture.
        QVERIFY(!result.waypoints[2].symbolImageURL() && !result.waypoints[2].symbolBitmapPayload());
        QVERIFY(!result.waypoints[3].symbolImageURL());
        QCOMPARE(result.waypoints[3].symbolBitmapPayload(), broken);
        // One file for four points: the shared bitmap is written once, and the broken one leaves
        // neither a picture nor a partial file.
        const QStringList written = QDir(POISymbolBitmapCache::scopeDirectory(m_scope)).entryList(QDir::Files);
        QCOMPARE(written, QStringList { QStringLiteral("poi_symbol_3.png") });
    }

    // Each pair of category and bitmap gets its own symbol, however many points share it
    // and in whatever order the pairs come.
    void symbolsFollowCategoryAndBitmap()
    {
        // 0 stands for no reference. The pairs repeat a category with different bitmaps and a
        // bitmap with different categories, so a reader that remembered symbols by one of the two
        // numbers would give some point the wrong one.
        const QList<std::pair<int, int>> pairs { { 1, 3 }, { 1, 5 }, { 0, 3 }, { 1, 0 }, { 2, 3 }, { 0, 0 } };
        QByteArray points;
        // The second round asks for pairs that have already been met, so the remembered symbols
        // have to be as good as the ones first made.
        for (int round = 0; round < 2; ++round) {
            for (const auto& [categoryId, bitmapId] : pairs)
                points += waypoint(1, 1, "P",
                    (categoryId ? categoryRef(quint16(categoryId)) : QByteArray())
                        + (bitmapId ? bitmapRef(quint16(bitmapId)) : QByteArray()));
        }
        const QByteArray extra
            = category(1, "One") + category(2, "Symbol:Two") + record(5, bitmapBody(3)) + record(5, bitmapBody(5));
        const GPIFileParser::Result result = parse(file(group(points, extra)));
        QCOMPARE(result.waypoints.size(), 2 * pairs.size());
        const QHash<int, QString> names { { 1, QStringLiteral("One") }, { 2, QStringLiteral("Two") } };
        for (qsizetype i = 0; i < result.waypoints.size(); ++i) {
            // Points were added pair by pair in two rounds, so the index modulo 6 leads back to
            // the pair: point 8 is pair 2, bitmap 3 without a category.
            const auto [categoryId, bitmapId] = pairs[i % pairs.size()];
            const ParsedPOIWaypoint& point = result.waypoints[i];
            QCOMPARE(point.symbolName(), categoryId ? std::optional(names[categoryId]) : std::nullopt);
            QCOMPARE(point.symbolBitmapPayload(),
                bitmapId ? std::optional(bitmapBody(quint16(bitmapId))) : std::optional<QByteArray>());
            // The file name depends on the bitmap alone. Points with different categories and the
            // same bitmap have different symbol names but share the picture.
            QCOMPARE(fileName(point.symbolImageURL()),
                bitmapId ? QStringLiteral("poi_symbol_%1.png").arg(bitmapId) : QString());
        }
    }

    // Each point of a read has an identity of its own, and a second read of the same file
    // gives fresh ones.
    void identitiesAreFreshAndDistinct()
    {
        QByteArray points;
        for (int i = 0; i < 3000; ++i)
            points += waypoint(1, 1, "P");
        const QByteArray bytes = file(group(points));
        QSet<QUuid> first;
        // The loop reads a member of the temporary result directly, which keeps that result alive
        // until the loop ends. Through a function that returned a reference to the list, it would
        // not be kept.
        for (const ParsedPOIWaypoint& point : parse(bytes).waypoints) {
            QVERIFY(!point.id.isNull());
            first.insert(point.id);
        }
        // A set drops duplicates, so a size of 3000 proves that all identities differ.
        QCOMPARE(first.size(), 3000);
        for (const ParsedPOIWaypoint& point : parse(bytes).waypoints)
            QVERIFY(!first.contains(point.id));
    }

    // Reading from the file gives what reading its bytes gives, also for a file large enough
    // that the walk lets go of its front while it reads on, with the symbols, texts and
    // sound defined far from the points that use them.
    void readsAFileAsItsBytes_data()
    {
        // The small row checks the plain path; the large one makes the file long enough for the
        // reader to release parts it has passed.
        QTest::addColumn<int>("points");
        QTest::newRow("small") << 3;
        QTest::newRow("let go of behind the walk") << 20000;
    }

    void readsAFileAsItsBytes()
    {
        QFETCH(int, points);
        const QByteArray sound = QByteArray("ID3\x04\x00", 5) + QByteArray(1000, 's');
        QByteArray records;
        for (int i = 0; i < points; ++i) {
            // The categories alternate: even indexes get 1, odd ones get 2. Every third point also
            // gets a comment, so the records differ in length and a position that was off by a few
            // bytes would soon show.
            QByteArray subRecords = categoryRef(quint16(1 + i % 2)) + bitmapRef(3);
            if (i % 3 == 0)
                subRecords += record(10, lstring("Comment " + QByteArray::number(i)));
            // Only the last point uses the sound. Its alert is met at the very end of the points,
            // and the sound itself comes after all of them.
            if (i == points - 1)
                subRecords += alert(120, 1);
            records += waypoint(45.0 + i * 1e-4, 7.5, "Point " + QByteArray::number(i), subRecords);
        }
        // Category 1 and the bitmap are defined in front of the group, category 2 and the sound at
        // its end. In the large file the early definitions are long released when the last points
        // are read, so the reader has to have kept what it needs from them.
        const QByteArray bytes = file(
            category(1, "Fuel") + record(5, bitmapBody(3)) + group(records, category(2, "Camp") + media(1, sound)));
        const QString path = m_home.filePath(QStringLiteral("read.gpi"));
        writeFile(path, bytes);

        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Both reads use the same scope, so the second writes the same names again. That is why
        // the symbol URLs can be compared for equality below.
        const std::optional<GPIFileParser::Result> fromFile = GPIFileParser::parseFile(in, m_scope);
        const GPIFileParser::Result fromBytes = parse(bytes);
        QVERIFY(fromFile);
        QCOMPARE(fromFile->waypoints.size(), qsizetype(points));
        QCOMPARE(fromBytes.waypoints.size(), qsizetype(points));
        QCOMPARE(fromFile->firstCategory, QStringLiteral("Fuel"));
        for (qsizetype i = 0; i < points; ++i) {
            const ParsedPOIWaypoint& a = fromFile->waypoints[i];
            const ParsedPOIWaypoint& b = fromBytes.waypoints[i];
            // The name is compared with its expected value and not just between the two reads,
            // which could otherwise both be wrong in the same way.
            QCOMPARE(a.name, QStringLiteral("Point %1").arg(i));
            QCOMPARE(a.name, b.name);
            QCOMPARE(a.coordinate, b.coordinate);
            QCOMPARE(a.comment, b.comment);
            QCOMPARE(a.symbolName(), b.symbolName());
            QCOMPARE(a.symbolBitmapPayload(), bitmapBody(3));
            QCOMPARE(a.symbolImageURL(), b.symbolImageURL());
        }
        const ParsedPOIWaypoint& last = fromFile->waypoints.last();
        // The last index is points - 1. For 3 points that is 2, an even index with category 1,
        // "Fuel"; for 20000 it is 19999, an odd one with category 2, "Camp".
        QCOMPARE(last.symbolName(), points % 2 ? QStringLiteral("Fuel") : QStringLiteral("Camp"));
        QCOMPARE(last.proximityDistanceMeters, quint16(120));
        QCOMPARE(readFile(last.audioURL()->toLocalFile()), sound);
    }

    // A file past the size limit is refused without being read.
    void tooLargeFileIsNotRead()
    {
        // One byte over the limit is the smallest size that is refused, so the test also fixes on
        // which side of the limit a file stops being read.
        const QString path = m_home.filePath(QStringLiteral("large.gpi"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.resize(GPIFileParser::maximumFileSize + 1)); // sparse: no bytes stored
        out.close();
        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const std::optional<GPIFileParser::Result> result = GPIFileParser::parseFile(in, m_scope);
        // The refusal arrives as a result with a reason and not as an empty optional, so the
        // caller has a text to show.
        QVERIFY(result);
        QVERIFY(result->waypoints.isEmpty());
        QCOMPARE(result->unsupportedReason,
            QStringLiteral("The POI file is too large to read (%1 bytes; at most %2 bytes are read).")
                .arg(GPIFileParser::maximumFileSize + 1)
                .arg(GPIFileParser::maximumFileSize));
        // The position is still at the start, so the decision was made from the size alone.
        QCOMPARE(in.pos(), 0);
        // Removed at once, because the file claims its full size to anything that copies or adds
        // up the folder while the remaining tests run.
        QFile::remove(path);
    }

    // A link planted under an asset's name never leads a write outside the cache.
    void plantedLinksAreNotFollowed()
    {
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral("victim.txt"));
        writeFile(target, "keep");
        // The folder has to exist before links can be placed in it; normally the reader makes it
        // on its first write.
        const QString folder = POISymbolBitmapCache::scopeDirectory(m_scope);
        QVERIFY(QDir().mkpath(folder));
        // The names are the ones this read will use: 3 is the bitmap's number, and 0 in the next
        // line is the index of the single point.
        QVERIFY(QFile::link(target, folder + QStringLiteral("/poi_symbol_3.png")));
        QVERIFY(QFile::link(target, folder + QStringLiteral("/poi_audio_0.mp3")));
        const GPIFileParser::Result result = parse(
            file(group(waypoint(1, 1, "A", bitmapRef(3) + alert(5, 1)), record(5, bitmapBody(3)) + media(1, "ID3 x"))));
        QCOMPARE(result.waypoints.size(), 1);
        // Writing through either link would have replaced this text with a picture or a sound.
        QCOMPARE(readFile(target), QByteArray("keep"));
    }

    void imagesAndSounds()
    {
        const QByteArray jpeg = jpegBytes();
        const QByteArray mp3 = QByteArray("ID3\x03\x00 tag", 9);
        // The speed camera in front takes index 0, so "A" is point 1 and its files are numbered
        // from there. That shows the index to run over all points and not over the waypoints
        // alone.
        const QByteArray points = record(19, QByteArray(12, '\0'))
            + waypoint(1, 1, "A", imageSub(test::pngBytes()) + imageSub(jpeg) + alert(50, 1))
            + waypoint(1, 1, "B", alert(50, 2) + record(13, u8(0) + u32(1000) + "\xFF\xD8"))
            + waypoint(1, 1, "C", alert(50, 3));
        // A sound is judged by its first bytes: "ID3" or a frame start such as FF E2 is taken,
        // other content is not written. Point B thus has an alert with a sound number but no audio
        // URL.
        const QByteArray extra = media(1, mp3) + media(2, "not an mp3") + media(3, "\xFF\xE2\x00");
        const GPIFileParser::Result result = parse(file(group(points, extra)));
        QCOMPARE(result.waypoints.size(), 4);
        const ParsedPOIWaypoint& a = result.waypoints[1];
        QCOMPARE(a.images().size(), 1);
        QCOMPARE(QFileInfo(a.images()[0].toLocalFile()).fileName(), QStringLiteral("poi_image_1_1.jpg"));
        QCOMPARE(readFile(a.images()[0].toLocalFile()), jpeg);
        QCOMPARE(fileName(a.audioURL()), QStringLiteral("poi_audio_1.mp3"));
        QCOMPARE(readFile(a.audioURL()->toLocalFile()), mp3);
        QVERIFY(result.waypoints[2].images().isEmpty());
        QVERIFY(!result.waypoints[2].audioURL());
        QCOMPARE(fileName(result.waypoints[3].audioURL()), QStringLiteral("poi_audio_3.mp3"));

        // The same file again: the same files, replaced in place.
        const GPIFileParser::Result again = parse(file(group(points, extra)));
        QCOMPARE(again.waypoints[1].audioURL(), a.audioURL());
        QCOMPARE(again.waypoints[1].images(), a.images());
        QVERIFY(again.waypoints[1].id != a.id);
    }

    void soundTruncatedInsideItsData()
    {
        const QByteArray points = waypoint(1, 1, "A", alert(50, 1)) + waypoint(1, 1, "B");
        // There is no end record here, so the last bytes of the file belong to the sound, and
        // taking off 100 leaves it incomplete. The points lie in the group's main part in front of
        // it and are not touched.
        const QByteArray whole = headers() + group(points, media(1, QByteArray(400, '\xFF')));
        const GPIFileParser::Result result = parse(whole.left(whole.size() - 100));
        QCOMPARE(result.waypoints.size(), 2);
        QVERIFY(result.waypoints[0].hasProximityAlert);
        // An incomplete sound is left out altogether instead of being written as far as it goes;
        // the alert that refers to it stays.
        QVERIFY(!result.waypoints[0].audioURL());
    }

    void scopesKeepTheirFilesApart()
    {
        const QByteArray bytes = file(group(waypoint(1, 1, "A", bitmapRef(3)), record(5, bitmapBody(3))));
        // The scope differs in its category alone and has the same file URL. Any difference
        // between the folders therefore comes from the category.
        const POISymbolBitmapCache::Scope library { POISymbolBitmapCache::Category::library, m_scope.fileURL };
        const GPIFileParser::Result inSession = parse(bytes);
        const GPIFileParser::Result inLibrary = GPIFileParser::parseWaypoints(bytes, library);
        QVERIFY(inSession.waypoints[0].symbolImageURL() && inLibrary.waypoints[0].symbolImageURL());
        QVERIFY(inSession.waypoints[0].symbolImageURL() != inLibrary.waypoints[0].symbolImageURL());
        QVERIFY(inLibrary.waypoints[0].symbolImageURL()->toLocalFile().contains(QLatin1String("/library/")));
        // Reading into the library scope must not remove or move what the session scope already
        // holds, as its URLs may still be in use.
        QVERIFY(QFile::exists(inSession.waypoints[0].symbolImageURL()->toLocalFile()));
    }

    void logOnlyWhenAskedFor_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("logs");
        // The value 1 is what switches the log on. "true" is in the list to show that merely
        // setting the variable is not enough.
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("true") << QByteArray("true") << false;
        QTest::newRow("unset") << QByteArray() << false;
    }

    void logOnlyWhenAskedFor()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, logs);
        // A null array means that the variable is to be absent, which is a different state from
        // being set to an empty value.
        if (value.isNull())
            qunsetenv("GPIParserLog");
        else
            qputenv("GPIParserLog", value);
        const QByteArray bytes = readFile(fixturePath(QStringLiteral("gpi/two-waypoints~hand.gpi")));
        const QByteArray output = captureStandardOutput([&] { parse(bytes); });
        // Unset before the checks, because a failing check leaves the function at once and would
        // leave logging on for the tests after it.
        qunsetenv("GPIParserLog");
        if (!logs) {
            QCOMPARE(output, QByteArray());
            return;
        }
        const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines)
            QVERIFY2(line.startsWith(QLatin1String("[GPI] ")), qPrintable(line));
        QCOMPARE(lines.first(), QStringLiteral("[GPI] ========== parse start data.count=%1").arg(bytes.size()));
        QVERIFY(lines.contains(QStringLiteral("[GPI]     Category id=1 name='Two'")));
        QVERIFY(lines.contains(QStringLiteral("[GPI] Header2: codePage=65001 (0xfde9)")));
        QVERIFY(lines.contains(QStringLiteral("[GPI]     Audio (type 18) soundNbr=1 mp3Bytes=5")));
        // Only the beginning of the last line is compared, up to the final offset, whose value is
        // left open.
        QVERIFY(lines.last().startsWith(QStringLiteral(
            "[GPI] ========== parse done waypoints.count=2 areaAlertByte=0x05 firstCategory=Two finalOffset=")));
    }

    void helpers()
    {
        // Six bytes, read low byte first: at 0 the 16-bit value is 0x0201, and at 2 the 32-bit one
        // is 0xAB807FFF. At 5 and 3 too few bytes are left for the respective width, and the
        // result is 0 instead of a partial value.
        const QByteArray b = QByteArray::fromHex("0102FF7F80AB");
        QCOMPARE(GPIFileParser::readUInt16LE(b, 0), quint16(0x0201));
        QCOMPARE(GPIFileParser::readUInt16LE(b, 5), quint16(0));
        QCOMPARE(GPIFileParser::readUInt32LE(b, 2), quint32(0xAB807FFF));
        QCOMPARE(GPIFileParser::readUInt32LE(b, 3), quint32(0));
        // The bytes 7F 80 AB make 0xAB807F, whose top bit is set, so subtracting 2^24 gives the
        // negative number meant. From offset 4 there are just two bytes left, which gives 0 as in
        // the other readers.
        QCOMPARE(GPIFileParser::readInt24LE(b, 3), qint32(0xAB807F) - 0x1000000);
        QCOMPARE(GPIFileParser::readInt24LE(b, 0), qint32(0xFF0201) - 0x1000000);
        QCOMPARE(GPIFileParser::readInt24LE(b, 4), 0);
        // Asking for more bytes than there are gives the ones that exist; starting at the end
        // gives an empty text.
        QCOMPARE(GPIFileParser::hexPreview(b, 4, 10), QStringLiteral("80 ab"));
        QCOMPARE(GPIFileParser::hexPreview(b, 6, 10), QString());
        QCOMPARE(GPIFileParser::textEncoding(1251), QStringLiteral("windows-1251"));
        QCOMPARE(GPIFileParser::textEncoding(65001), QStringLiteral("utf-8"));
    }

    // Random, truncated and flipped inputs never crash the reader or make it read out of
    // bounds (the sanitizers watch every read); the seed is fixed.
    void survivesRandomAndDamagedInput()
    {
        // With a fixed seed a failing input comes up again in the next run and can be examined.
        QRandomGenerator random(20261213);
        QList<QByteArray> seeds { readFile(fixturePath(QStringLiteral("gpi/one-waypoint~hand.gpi"))),
            readFile(fixturePath(QStringLiteral("gpi/two-waypoints~hand.gpi"))),
            readFile(fixturePath(QStringLiteral("gpi/cafes-cp1252~gpsbabel.gpi"))),
            file(group(waypoint(1, 1, "A", imageSub(jpegBytes()) + alert(5, 1) + bitmapRef(3)),
                record(5, bitmapBody(3)) + media(1, "ID3xx"))) };
        qsizetype parsed = 0;
        for (const QByteArray& seed : seeds) {
            // Covers every possible cut of the file, from no bytes to all of them, so each length
            // and each field is interrupted once at every place.
            for (qsizetype n = 0; n <= seed.size(); ++n) {
                parse(seed.left(n));
                ++parsed;
            }
            for (int round = 0; round < 300; ++round) {
                QByteArray damaged = seed;
                // One to eight bytes are replaced. The limit of bounded() is exclusive, so the
                // position is a valid index as long as the seed is not empty.
                const int flips = 1 + int(random.bounded(8));
                for (int f = 0; f < flips; ++f)
                    damaged[random.bounded(int(damaged.size()))] = char(random.bounded(256));
                const GPIFileParser::Result result = parse(damaged);
                // Every point takes up bytes of its own, so more points than bytes would mean that
                // some record was read again and again.
                QVERIFY(result.waypoints.size() <= damaged.size());
                ++parsed;
            }
        }
        for (int round = 0; round < 500; ++round) {
            QByteArray noise(qsizetype(random.bounded(600)), '\0');
            for (char& c : noise)
                c = char(random.bounded(256));
            // Half of them behind valid headers, so the record walk sees the noise.
            parse(round % 2 ? headers() + noise : noise);
            ++parsed;
        }
        // The rounds with damage and noise make 4 * 300 + 500 = 1700. The rest has to come from
        // the cuts, so fixtures that were missing or read as empty would make this check fail
        // instead of quietly testing less.
        QVERIFY(parsed > 2000);
    }
};

// Supplies the program's main function. The class is declared in this source file and not in a
// header, so the moc output that makes its slots known to QtTest has to be included after it.
WL_TEST_GUI_MAIN(GPIFileParserTest)
#include "tst_GPIFileParser.moc"
