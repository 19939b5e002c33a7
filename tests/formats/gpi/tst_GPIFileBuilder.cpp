/*
 * Builds GPI files from small lists of entries and checks the bytes that come out. Most tests set
 * up a GPITestEnvironment, call buildNow() and pass the result to GPIWalker::walk(), so the whole
 * layout is checked on the way to the few values that a test compares. Two worked files are
 * compared byte for byte instead, and the refusal tests expect a GPIBuildError of a given kind and
 * no file. Each test has an environment of its own, so numbering, folders and log start afresh.
 */
#include "GPITestEnvironment.h"
#include "GPITestWalk.h"
#include "OrientedJPEG.h"
#include "tests/support/WarningGuard.h"

#include "formats/gpi/GPIFileBuilder.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include <cmath>
#include <limits>

using namespace wl;
using namespace wl::test;

// Declared before the first data table that uses it.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The main part of sub-record 3. Empty means that the waypoint has no alert record.
QByteArray alertOf(const GPIWalkedWaypoint& w)
{
    const auto alert = w.sub(3);
    return alert ? alert->main : QByteArray();
}

// The identifier at the start of a reference sub-record: type 4 points to a bitmap, type 6 to a
// category. Identifiers in these files start at 1, so 0 stands for a missing reference.
quint16 refOf(const GPIWalkedWaypoint& w, quint16 type)
{
    const auto ref = w.sub(type);
    return ref ? GPIWalker::u16(ref->main, 0) : 0;
}

QList<quint16> subTypes(const GPIWalkedWaypoint& w)
{
    QList<quint16> types;
    for (const GPIRecord& r : w.subRecords)
        types.append(r.type);
    return types;
}

} // namespace

class GPIFileBuilderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // The worked files: every byte and both lengths.
    void goldenFiles_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("one waypoint") << QStringLiteral("one-waypoint~hand.gpi");
        QTest::newRow("two waypoints") << QStringLiteral("two-waypoints~hand.gpi");
    }

    // The fixtures are compared as a whole, so any change to the order, padding or numbering of
    // records shows up here, even one that the walker would accept.
    void goldenFiles()
    {
        QFETCH(QString, fixture);
        GPITestEnvironment env;
        QString name;
        QList<POIImportEntry> entries;
        if (fixture.startsWith(QLatin1String("one"))) {
            name = QStringLiteral("POI");
            entries = { poi(QStringLiteral("A"), 45, -0.5, customSymbolA) };
        } else {
            name = QStringLiteral("Two");
            POIImportEntry fuel = poi(QStringLiteral("Fuel stop"), 46.5, 7.25, customSymbolA);
            fuel.proximityAlertEnabled = true;
            fuel.proximityAlertDistanceMeters = 250;
            fuel.comment = QStringLiteral("Diesel");
            fuel.address = GPIPOIAddress {};
            fuel.address->city = QStringLiteral("Bern");
            fuel.address->postalCode = QStringLiteral("3011");
            // Set to a null string, not left alone, as is the description below and the comment of
            // the second point. The fixture pins down what the builder makes of such fields.
            fuel.address->street = QString();
            fuel.contact = GPIPOIContact {};
            fuel.contact->phone = QStringLiteral("+41 31");
            fuel.contact->link = QStringLiteral("https://x.ch");
            fuel.description = QString();
            // The leading blank has to be trimmed for the custom symbol to be found.
            POIImportEntry pass = poi(QStringLiteral("Pass"), -33.9, -70.125, QStringLiteral(" ") + customSymbolB);
            // The length is given because the clip ends in a zero byte, at which a plain C string
            // would stop.
            pass.audioData = QByteArray("ID3\x04\x00", 5);
            pass.description = QStringLiteral("Open late");
            pass.comment = QString();
            entries = { fuel, pass };
        }
        const QByteArray built = env.builder().buildNow(name, entries, false);
        const QByteArray expected = readFile(fixturePath(QStringLiteral("gpi/") + fixture));
        // Sizes come first, so a missing or extra record is reported as a difference in length
        // before the long hex strings are compared.
        QCOMPARE(built.size(), expected.size());
        QCOMPARE(built.toHex(' '), expected.toHex(' '));
    }

    // Blanks and tabs around a name are trimmed, line breaks are not. A catalogue name must then
    // match exactly, and a name with the Custom: prefix passes without a look at what follows it.
    // Everything else falls back to the blue flag.
    void normalizeSymbol_data()
    {
        QTest::addColumn<std::optional<QString>>("symbol");
        QTest::addColumn<QString>("expected");
        const QString flag = QStringLiteral("Flag, Blue");
        QTest::newRow("absent") << std::optional<QString>() << flag;
        QTest::newRow("empty") << std::optional<QString>(QString()) << flag;
        QTest::newRow("blanks and tabs") << std::optional<QString>(QStringLiteral(" \t ")) << flag;
        QTest::newRow("catalogue, padded")
            << std::optional<QString>(QStringLiteral("\t Anchor ")) << QStringLiteral("Anchor");
        QTest::newRow("line breaks are not trimmed") << std::optional<QString>(QStringLiteral("Anchor\n")) << flag;
        QTest::newRow("case matters") << std::optional<QString>(QStringLiteral("anchor")) << flag;
        QTest::newRow("custom kept") << std::optional<QString>(QStringLiteral(" Custom:xyz"))
                                     << QStringLiteral("Custom:xyz");
        QTest::newRow("package") << std::optional<QString>(QStringLiteral("Package:a.png")) << flag;
        QTest::newRow("unknown") << std::optional<QString>(QStringLiteral("Rocket")) << flag;
    }

    void normalizeSymbol()
    {
        QFETCH(std::optional<QString>, symbol);
        QFETCH(QString, expected);
        QCOMPARE(GPIFileBuilder::normalizeSymbol(symbol), expected);
    }

    // Points share a bitmap if they resolve to the same symbol, or if their picture files have the
    // same bytes. Numbers are given in order of first use.
    void bitmapsAreShared()
    {
        GPITestEnvironment env;
        writeFile(env.filePath(QStringLiteral("one.png")),
            readFile(env.artDirectory() + QStringLiteral("/IOP_SYM_KNIFE.png")));
        writeFile(env.filePath(QStringLiteral("same-bytes.png")),
            readFile(env.artDirectory() + QStringLiteral("/IOP_SYM_KNIFE.png")));
        writeFile(env.filePath(QStringLiteral("other.png")),
            readFile(env.artDirectory() + QStringLiteral("/IOP_SYM_ANCHOR.png")));

        QList<POIImportEntry> entries = {
            poi(QStringLiteral("a"), 1, 1, QStringLiteral("Flag, Blue")),
            poi(QStringLiteral("b"), 1, 1, QStringLiteral(" Flag, Blue ")),
            poi(QStringLiteral("c"), 1, 1, QStringLiteral("Package:missing.png")),
            poi(QStringLiteral("d"), 1, 1, QStringLiteral("Anchor")),
            poi(QStringLiteral("e"), 1, 1),
            poi(QStringLiteral("f"), 1, 1),
            poi(QStringLiteral("g"), 1, 1, QStringLiteral("Anchor")),
        };
        // This file does not exist, and the point then takes the flag instead of failing the
        // build. A file that exists but is no picture is an error, as missingSymbols() shows.
        entries[2].bitmapPayloadURL = QUrl::fromLocalFile(env.filePath(QStringLiteral("missing.png")));
        entries[4].bitmapPayloadURL = QUrl::fromLocalFile(env.filePath(QStringLiteral("one.png")));
        entries[5].bitmapPayloadURL = QUrl::fromLocalFile(env.filePath(QStringLiteral("same-bytes.png")));
        entries[6].bitmapPayloadURL = QUrl::fromLocalFile(env.filePath(QStringLiteral("other.png")));

        const GPIWalkedFile file = GPIWalker::walk(env.builder().buildNow(QStringLiteral("Shared"), entries, false));
        QList<quint16> refs;
        for (const auto& w : file.waypoints)
            refs.append(refOf(w, 4));
        // "a", "b" and "c" all come down to the flag, number 1, and "d" is the catalogue anchor,
        // 2. "e" and "f" have different paths but equal bytes and share 3. "g" gets a 4 of its
        // own: its picture comes from a file, so it is not merged with the anchor of "d", although
        // that file is a copy of the same drawing.
        QCOMPARE(refs, (QList<quint16> { 1, 1, 1, 2, 3, 3, 4 }));
        QCOMPARE(file.bitmaps.keys(), (QList<int> { 1, 2, 3, 4 }));
        // The file picture drawn for "e" and "f" is the red one, not the flag.
        const QByteArray knife = file.bitmaps[3];
        // Offset 20 of the bitmap's main part holds the number of palette entries.
        const quint32 colours = GPIWalker::u32(knife, 20);
        QVERIFY(colours >= 2 && colours <= 4); // smoothing may add a shade at the square's edge
        // Stops before the last entry, which is the transparent colour and not a shade of the
        // picture.
        for (quint32 i = 0; i + 1 < colours; ++i) {
            // The palette follows the 36 bytes of fields and the 80 * 80 = 6400 pixel bytes.
            // Entries are in red, green, blue order, so a picture drawn in red 200 leaves green
            // and blue at zero.
            const QByteArray entry = knife.mid(36 + 6400 + 4 * i, 4);
            QVERIFY(uchar(entry[0]) > 180 && entry[1] == 0 && entry[2] == 0);
        }
    }

    // With a category for each symbol, the numbers do not follow the points: Restaurant is used
    // first, but Anchor gets 1. The trailing blank of the third symbol must not make a third
    // category.
    void categoriesPerSymbol()
    {
        GPITestEnvironment env;
        const QList<POIImportEntry> entries = {
            poi(QStringLiteral("eat"), 1, 1, QStringLiteral("Restaurant")),
            poi(QStringLiteral("moor"), 1, 1, QStringLiteral("Anchor")),
            poi(QStringLiteral("eat again"), 1, 1, QStringLiteral("Restaurant ")),
        };
        const GPIWalkedFile file = GPIWalker::walk(env.builder().buildNow(QStringLiteral("  "), entries, true));
        QCOMPARE(file.categories,
            (QMap<int, QString> {
                { 1, QStringLiteral("Symbol:Anchor") }, { 2, QStringLiteral("Symbol:Restaurant") } }));
        QCOMPARE(refOf(file.waypoints[0], 6), quint16(2));
        QCOMPARE(refOf(file.waypoints[1], 6), quint16(1));
        QCOMPARE(refOf(file.waypoints[2], 6), quint16(2));
        // Per-symbol mode keeps the name as given, blanks and all.
        QCOMPARE(file.groupName, QStringLiteral("  "));
    }

    // Only the group and its single category fall back to "POI"; the name in the file header stays
    // as it was given.
    void blankNameInNamedMode()
    {
        GPITestEnvironment env;
        const GPIWalkedFile file = GPIWalker::walk(env.builder().buildNow(
            QStringLiteral("  "), { poi(QStringLiteral("x"), 1, 1, QStringLiteral("Anchor")) }, false));
        QCOMPARE(file.fileName, QStringLiteral("  "));
        QCOMPARE(file.groupName, QStringLiteral("POI"));
        QCOMPARE(file.categories, (QMap<int, QString> { { 1, QStringLiteral("POI") } }));
        QCOMPARE(refOf(file.waypoints[0], 6), quint16(1));
    }

    // Every waypoint lies inside its area's bounds as written, also where a longitude
    // rounds to +180 and is stored as -180.
    void areaBoundsHoldEveryPoint_data()
    {
        QTest::addColumn<QList<double>>("longitudes");
        QTest::addColumn<qint32>("maxLongitude");
        QTest::addColumn<qint32>("minLongitude");
        // Coordinates are stored as 32-bit fractions of a half turn, degrees * 2^31 / 180, so the
        // smallest value is -180 degrees. The largest is one step short of +180, which itself does
        // not fit.
        constexpr qint32 west = std::numeric_limits<qint32>::min();
        // 7.25 * 2^31 / 180 = 86495869.2 and -0.5 gives -5965232.4, each rounded to the nearest
        // whole number.
        QTest::newRow("inland") << QList<double> { 7.25, -0.5 } << qint32(86495869) << qint32(-5965232);
        // 179.99999996 lies 0.48 of a step below 2^31 and rounds up to it, so it is stored as the
        // western edge. That makes it the minimum here, and 10 degrees the maximum.
        QTest::newRow("rounds to +180") << QList<double> { 10.0, 179.99999996 } << qint32(119304647) << west;
        QTest::newRow("only the edge") << QList<double> { 179.99999996 } << west << west;
        // 179.9999999 is 1.19 steps below 2^31 and rounds to 2147483647, which still fits. The
        // other two both end up at the western edge, so the bounds span the full range.
        QTest::newRow("both edges") << QList<double> { -179.99999996, 179.99999996, 179.9999999 } << qint32(2147483647)
                                    << west;
    }
    void areaBoundsHoldEveryPoint()
    {
        QFETCH(QList<double>, longitudes);
        QFETCH(qint32, maxLongitude);
        QFETCH(qint32, minLongitude);
        GPITestEnvironment env;
        QList<POIImportEntry> entries;
        for (const double longitude : longitudes)
            entries.append(poi(QStringLiteral("P"), 45, longitude));
        const GPIWalkedFile file = GPIWalker::walk(env.builder().buildNow(QStringLiteral("A"), entries, false));
        // The area begins with four bounds of 4 bytes each: greatest latitude, greatest longitude,
        // least latitude, least longitude.
        const auto bound = [&](int index) { return qint32(GPIWalker::u32(file.areaMain, index * 4)); };
        QCOMPARE(bound(1), maxLongitude);
        QCOMPARE(bound(3), minLongitude);
        for (const GPIWalkedWaypoint& waypoint : file.waypoints) {
            QVERIFY(waypoint.latitude <= bound(0) && waypoint.latitude >= bound(2));
            QVERIFY2(waypoint.longitude <= bound(1) && waypoint.longitude >= bound(3),
                qPrintable(QString::number(waypoint.longitude)));
        }
    }

    // In a file without audio, a point gets an alert only if it is enabled and its distance is
    // above zero. "zero" fails the second condition and "none" the first, and both then have a
    // marker of 0 and no alert record.
    void alertsWithoutAudio()
    {
        GPITestEnvironment env;
        QList<POIImportEntry> entries = { poi(QStringLiteral("zero"), 1, 1), poi(QStringLiteral("far"), 2, 2),
            poi(QStringLiteral("none"), 3, 3), poi(QStringLiteral("near"), 4, 4) };
        entries[0].proximityAlertEnabled = true;
        entries[0].proximityAlertDistanceMeters = 0;
        entries[1].proximityAlertEnabled = true;
        entries[1].proximityAlertDistanceMeters = 100000;
        entries[2].proximityAlertDistanceMeters = 300; // not enabled
        entries[3].proximityAlertEnabled = true;
        entries[3].proximityAlertDistanceMeters = 1;
        const GPIWalkedFile file = GPIWalker::walk(env.builder().buildNow(QStringLiteral("A"), entries, false));
        QCOMPARE(file.waypoints[0].alertMarker, quint8(0));
        QVERIFY(!file.waypoints[0].sub(3));
        QCOMPARE(file.waypoints[2].alertMarker, quint8(0));
        QVERIFY(!file.waypoints[2].sub(3));
        QCOMPARE(file.waypoints[1].alertMarker, quint8(1));
        // The distance is a 16-bit number at the start of the record, so 100000 is held at 65535,
        // FF FF, and does not wrap around.
        QCOMPARE(alertOf(file.waypoints[1]),
            QByteArray::fromHex("FFFF0000000100010101"
                                "0410"));
        QCOMPARE(alertOf(file.waypoints[3]),
            QByteArray::fromHex("01000000000100010101"
                                "0410"));
        // The last byte of the area's main part: 1 for alerts by distance, 4 for audio, and 5 when
        // a file has both.
        QCOMPARE(uchar(file.areaMain[22]), uchar(1));
        QVERIFY(file.sounds.isEmpty());
    }

    // As soon as one point has audio, every point gets an alert record and a marker of 1, even
    // "plain", which asked for neither. Equal clips are stored once and numbered in order of first
    // use.
    void alertsWithAudio()
    {
        GPITestEnvironment env;
        // The clip has a zero byte in the middle, so its length is spelled out: four bytes and
        // then the four characters of " one".
        const QByteArray clip("\xFF\xFB\x90\x00 one", 8);
        QList<POIImportEntry> entries = { poi(QStringLiteral("plain"), 1, 1), poi(QStringLiteral("voice"), 2, 2),
            poi(QStringLiteral("same voice"), 3, 3), poi(QStringLiteral("other"), 4, 4),
            poi(QStringLiteral("empty clip"), 5, 5) };
        entries[1].audioData = clip;
        entries[2].audioData = clip;
        entries[2].proximityAlertEnabled = true;
        entries[2].proximityAlertDistanceMeters = 500;
        entries[3].audioData = QByteArray("ID3 two");
        entries[4].audioData = QByteArray();
        const GPIWalkedFile file = GPIWalker::walk(env.builder().buildNow(QStringLiteral("A"), entries, false));
        for (const auto& w : file.waypoints)
            QCOMPARE(w.alertMarker, quint8(1));
        // Distance 0 and no sound: the tenth byte is 01 and the last two are zero. In a file
        // without any audio those last two are 04 10 instead.
        QCOMPARE(alertOf(file.waypoints[0]),
            QByteArray::fromHex("00000000000100010101"
                                "0000"));
        // With a clip the tenth byte is 02, followed by the sound number and 0x20, the same two
        // bytes with which the media record begins.
        QCOMPARE(alertOf(file.waypoints[1]),
            QByteArray::fromHex("00000000000100010102"
                                "0120"));
        // The second use of the clip still refers to sound 1. Its own distance is kept as well:
        // 500 is 0x01F4, written F4 01.
        QCOMPARE(alertOf(file.waypoints[2]),
            QByteArray::fromHex("F4010000000100010102"
                                "0120"));
        QCOMPARE(alertOf(file.waypoints[3]),
            QByteArray::fromHex("00000000000100010102"
                                "0220"));
        // An empty clip gets no sound number and no media record, so this alert is the same as
        // that of "plain".
        QCOMPARE(alertOf(file.waypoints[4]),
            QByteArray::fromHex("00000000000100010101"
                                "0000"));
        QCOMPARE(file.sounds, (QMap<int, QByteArray> { { 1, clip }, { 2, QByteArray("ID3 two") } }));
        QCOMPARE(uchar(file.areaMain[22]), uchar(5));
    }

    // A file whose only audio is an empty clip still counts as a file with audio.
    void emptyClipMarksAudio()
    {
        GPITestEnvironment env;
        POIImportEntry entry = poi(QStringLiteral("x"), 1, 1);
        // Setting the field is what counts here, even to an empty clip; a field never set would
        // leave the file without audio.
        entry.audioData = QByteArray();
        const GPIWalkedFile file = GPIWalker::walk(env.builder().buildNow(QStringLiteral("A"), { entry }, false));
        QCOMPARE(uchar(file.areaMain[22]), uchar(4));
        QCOMPARE(alertOf(file.waypoints[0]),
            QByteArray::fromHex("00000000000100010101"
                                "0000"));
        QVERIFY(file.sounds.isEmpty());
    }

    // Fills in every optional part of a point to pin down the order of its sub-records. Records
    // carried over from an earlier file come last and are copied byte for byte.
    void subRecordOrderAndKeptRecords()
    {
        GPITestEnvironment env;
        writeFile(env.filePath(QStringLiteral("photo.png")), [] {
            // The photo is twice as wide as high, while the frame is 4:3, so plain scaling to fit
            // would leave bars that the corner checks below would notice.
            QImage photo(64, 32, QImage::Format_RGB32);
            photo.fill(QColor(10, 200, 30));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            photo.save(&buffer, "PNG");
            return png;
        }());
        POIImportEntry full = poi(QStringLiteral("full"), 1, 1);
        full.proximityAlertEnabled = true;
        full.proximityAlertDistanceMeters = 80;
        full.comment = QStringLiteral("c");
        full.address = GPIPOIAddress { QStringLiteral("city"), {}, {}, {}, {}, {} };
        full.contact = GPIPOIContact { {}, {}, {}, QStringLiteral("a@b.c"), {} };
        full.imageURL = QUrl::fromLocalFile(env.filePath(QStringLiteral("photo.png")));
        full.description = QStringLiteral("d");
        // A complete record with its header: type 0x15, no flags, length 3 and three bytes of
        // payload.
        const QByteArray kept = QByteArray::fromHex("1500000003000000ABCDEF");
        full.rawExtraRecords = { GPIRawExtraRecord { 0x15, kept } };
        POIImportEntry samePhoto = poi(QStringLiteral("same photo"), 1, 1);
        samePhoto.imageURL = full.imageURL;

        const GPIWalkedFile file
            = GPIWalker::walk(env.builder().buildNow(QStringLiteral("A"), { full, samePhoto }, false));
        QCOMPARE(subTypes(file.waypoints[0]), (QList<quint16> { 6, 4, 3, 10, 11, 12, 13, 14, 0x15 }));
        QCOMPARE(file.waypoints[0].subRecords.last().whole, kept);
        // One leading byte of 1, then the text as an LString: total 5, "EN", length 1 and the
        // letter itself.
        QCOMPARE(file.waypoints[0].sub(14)->main, QByteArray::fromHex("0105000000454E0100") + "d");

        // The photo record is a zero byte, the 32-bit length of the JPEG and then the JPEG, which
        // therefore starts at offset 5.
        const QByteArray image = file.waypoints[0].sub(13)->main;
        QCOMPARE(image.at(0), char(0));
        const QByteArray jpeg = image.mid(5);
        QCOMPARE(qsizetype(GPIWalker::u32(image, 1)), jpeg.size());
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        QBuffer jpegBuffer;
        jpegBuffer.setData(jpeg);
        QImageReader reader(&jpegBuffer, "jpeg");
        const QImage decoded = reader.read();
        QCOMPARE(decoded.size(), QSize(480, 360));
        // The picture fills the frame: no border left uncovered.
        for (const QPoint& p : { QPoint(0, 0), QPoint(479, 0), QPoint(0, 359), QPoint(479, 359), QPoint(240, 180) }) {
            const QColor c = decoded.pixelColor(p);
            // JPEG is lossy, so the colour may be off by a little; black or white bars would miss
            // these limits by far.
            QVERIFY2(std::abs(c.green() - 200) < 12 && c.red() < 30, qPrintable(c.name()));
        }
        // Photos are not shared by reference as bitmaps and sounds are: each point carries its own
        // full copy, here with equal bytes.
        QCOMPARE(file.waypoints[1].sub(13)->main, image);
        QVERIFY(env.logLines().isEmpty());
    }

    // A portrait stored as landscape pixels with an EXIF orientation arrives upright.
    void photoHonoursItsOrientation()
    {
        GPITestEnvironment env;
        const QByteArray oriented = orientedJPEG();
        QVERIFY(!oriented.isEmpty());
        writeFile(env.filePath(QStringLiteral("portrait.jpg")), oriented);
        POIImportEntry entry = poi(QStringLiteral("x"), 1, 1);
        entry.imageURL = QUrl::fromLocalFile(env.filePath(QStringLiteral("portrait.jpg")));
        const GPIWalkedFile file = GPIWalker::walk(env.builder().buildNow(QStringLiteral("A"), { entry }, false));
        const auto image = file.waypoints[0].sub(13);
        QVERIFY(image);
        const QImage decoded = QImage::fromData(image->main.mid(5), "JPEG");
        QCOMPARE(decoded.size(), QSize(480, 360));
        // Both points lie in the left half of the frame. If the orientation were ignored, the left
        // half would be red from top to bottom, so the blue at the lower point proves the turn.
        QVERIFY(isRed(decoded.pixel(120, 60)));
        QVERIFY(isBlue(decoded.pixel(120, 300)));
    }

    // Builders made for the application share its one registry: the catalogue pictures
    // are decoded by the first build and not read again by later ones.
    void buildsShareTheCatalogue()
    {
        GPITestEnvironment env;
        const QList<POIImportEntry> entries = { poi(QStringLiteral("a"), 1, 1, QStringLiteral("Anchor")),
            poi(QStringLiteral("b"), 2, 2, QStringLiteral("Flag, Blue")) };
        // A build through the environment's own builder gives the bytes that the two application
        // builders below have to match.
        const QByteArray expected = env.builder().buildNow(QStringLiteral("A"), entries, false);
        const GPIFileBuilder first(GPIFileBuilder::defaultEnvironment(env.symbols()));
        QByteArray firstFile;
        const QByteArray log
            = captureStandardOutput([&] { firstFile = first.buildNow(QStringLiteral("A"), entries, false); });
        // The default environment must not print anything for a build in which nothing is left
        // out.
        QCOMPARE(log, QByteArray());
        QCOMPARE(firstFile, expected);
        // With the pictures gone from disk, the second builder can succeed only on what the shared
        // registry still holds; reading them again would end in a missing symbol error.
        QVERIFY(QDir(env.artDirectory()).removeRecursively());

        const GPIFileBuilder second(GPIFileBuilder::defaultEnvironment(env.symbols()));
        QCOMPARE(second.buildNow(QStringLiteral("A"), entries, false), firstFile);
        const GPIWalkedFile walked = GPIWalker::walk(firstFile);
        QCOMPARE(walked.bitmaps.size(), 2);
    }

    // Unlike a missing symbol, a missing photo does not stop the build: the point is written
    // without record 13 and one line goes to the log. The wording of that line is part of what is
    // checked.
    void unreadablePhotoIsSkipped()
    {
        GPITestEnvironment env;
        POIImportEntry entry = poi(QStringLiteral("x"), 1, 1);
        const QString missing = env.filePath(QStringLiteral("gone.jpg"));
        entry.imageURL = QUrl::fromLocalFile(missing);
        const GPIWalkedFile file = GPIWalker::walk(env.builder().buildNow(QStringLiteral("A"), { entry }, false));
        QVERIFY(!file.waypoints[0].sub(13));
        QCOMPARE(env.logLines(),
            QStringList { QStringLiteral("[GPIFileBuilder] NSImage load failed for ") + missing
                + QStringLiteral(" \u2014 image record will be skipped.") });
    }

    // A photo link that names no regular file is left out without being opened (a FIFO
    // would hold the build for good, a link to /dev/zero fill the memory); the point stays
    // and the other point keeps its photo.
    void hostilePhotoIsLeftOutUnopened_data() { wl::test::addHostileEntryRows(); }
    void hostilePhotoIsLeftOutUnopened()
    {
        QFETCH(wl::test::HostileEntry, entry);
        GPITestEnvironment env;
        const QString hostile = env.filePath(QStringLiteral("hostile.jpg"));
        WL_MAKE_HOSTILE_ENTRY(entry, hostile);
        // Set up after the entry exists and before the build starts, so that an opening during the
        // build is noticed.
        const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, hostile);
        const QString fine = env.filePath(QStringLiteral("fine.png"));
        // A proper photo on the second point shows that only the bad link is left out and that
        // photos as such still work.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(fine));
        POIImportEntry first = poi(QStringLiteral("x"), 1, 1);
        first.imageURL = QUrl::fromLocalFile(hostile);
        POIImportEntry second = poi(QStringLiteral("y"), 2, 2);
        second.imageURL = QUrl::fromLocalFile(fine);
        const GPIFileBuilder::Built built = env.builder().buildNowReporting(QStringLiteral("A"), { first, second }, false);
        // Points left without their photo are reported by their position in the list of entries,
        // counted from 0.
        QCOMPARE(built.imagesLeftOut, QList<qsizetype> { 0 });
        const GPIWalkedFile file = GPIWalker::walk(built.bytes);
        QCOMPARE(file.waypoints.size(), 2);
        QVERIFY(!file.waypoints[0].sub(13));
        QVERIFY(file.waypoints[1].sub(13));
        // Not every kind of entry comes with a watch, so this check is made only where there is
        // one.
        if (watch)
            QVERIFY(!watch->wasOpened());
    }

    // The last column is the name expected in the error message. For a symbol it is the symbol
    // itself; for a picture file it is "PNG " and the file name, also when the file is a BMP.
    void missingSymbols_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("bitmapFile");
        QTest::addColumn<QString>("named");
        QTest::newRow("catalogue symbol without a picture")
            << QStringLiteral("Restroom") << QString() << QStringLiteral("Restroom");
        QTest::newRow("custom reference without a UUID")
            << QStringLiteral("Custom:nope") << QString() << QStringLiteral("Custom:nope");
        QTest::newRow("custom symbol without its bitmap")
            << QStringLiteral("Custom:C0FFEE00-0000-4000-8000-0000000000FF") << QString()
            << QStringLiteral("Custom:C0FFEE00-0000-4000-8000-0000000000FF");
        QTest::newRow("symbol file that is no picture")
            << QStringLiteral("Anchor") << QStringLiteral("noise.png") << QStringLiteral("PNG noise.png");
        QTest::newRow("BMP file that is no picture")
            << QStringLiteral("Anchor") << QStringLiteral("noise.bmp") << QStringLiteral("PNG noise.bmp");
    }

    void missingSymbols()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, bitmapFile);
        QFETCH(QString, named);
        GPITestEnvironment env;
        // The first point has a good symbol, so the test also shows that a single missing one
        // fails the whole build.
        QList<POIImportEntry> entries = { poi(QStringLiteral("fine"), 1, 1, QStringLiteral("Anchor")),
            poi(QStringLiteral("broken"), 2, 2, symbol) };
        if (!bitmapFile.isEmpty()) {
            writeFile(env.filePath(bitmapFile), QByteArray("not a picture at all"));
            // The Anchor named by this point does have a picture, but an existing file takes
            // precedence, and the builder does not fall back to the symbol when the file cannot be
            // decoded.
            entries[1].bitmapPayloadURL = QUrl::fromLocalFile(env.filePath(bitmapFile));
        }
        try {
            env.builder().buildNow(QStringLiteral("A"), entries, false);
            QFAIL("a file was built without its symbol");
        } catch (const GPIBuildError& error) {
            QCOMPARE(error.kind(), GPIBuildError::Kind::missingSymbolAsset);
            QCOMPARE(error.errorDescription(),
                QStringLiteral("Symbol '") + named + QStringLiteral("' is not available in WaypointSymbolRegistry."));
        }
    }

    void refusals_data()
    {
        QTest::addColumn<QList<POIImportEntry>>("entries");
        QTest::addColumn<bool>("perSymbolType");
        QTest::addColumn<int>("kind");

        QTest::newRow("no entries") << QList<POIImportEntry> {} << false << int(GPIBuildError::Kind::noEntries);
        QTest::newRow("no entries, per symbol")
            << QList<POIImportEntry> {} << true << int(GPIBuildError::Kind::noEntries);

        // The first point is valid, so the check has to go through the whole list, and the error
        // has to name the second point.
        QList<POIImportEntry> nan = { poi(QStringLiteral("ok"), 1, 1), poi(QStringLiteral("nan"), std::nan(""), 1) };
        QTest::newRow("NaN latitude") << nan << false << int(GPIBuildError::Kind::invalidCoordinate);
        QList<POIImportEntry> inf = { poi(QStringLiteral("inf"), 1, std::numeric_limits<double>::infinity()) };
        QTest::newRow("infinite longitude") << inf << false << int(GPIBuildError::Kind::invalidCoordinate);

        QList<POIImportEntry> clips;
        // One more than the 255 that mostClips() writes; the number of a sound is a single byte
        // and counting starts at 1. The number at the end makes each clip different, as equal ones
        // would be merged.
        for (int i = 0; i < 256; ++i) {
            clips.append(poi(QStringLiteral("p"), 1, 1));
            clips.last().audioData = QByteArray("ID3") + QByteArray::number(i);
        }
        QTest::newRow("256 different clips") << clips << false << int(GPIBuildError::Kind::tooManySounds);

        QList<POIImportEntry> symbols;
        // One more than a 16-bit identifier counted from 1 can reach. The same list runs into the
        // category limit with a category for each symbol and into the bitmap limit without. None
        // of these references has a bitmap, so the count has to be refused before a missing
        // picture is reported.
        for (int i = 0; i < 65536; ++i)
            symbols.append(poi(QStringLiteral("p"), 1, 1, QStringLiteral("Custom:") + QString::number(i)));
        QTest::newRow("65536 category symbols") << symbols << true << int(GPIBuildError::Kind::tooManyCategories);
        QTest::newRow("65536 bitmaps") << symbols << false << int(GPIBuildError::Kind::tooManyBitmaps);

        QTest::newRow("name past 65535 bytes") << QList<POIImportEntry> { poi(QString(70000, QLatin1Char('n')), 1, 1) }
                                               << false << int(GPIBuildError::Kind::textTooLong);
        POIImportEntry longComment = poi(QStringLiteral("c"), 1, 1);
        // 40000 characters are below the limit, but each takes two bytes in UTF-8, which makes
        // 80000. The limit therefore has to be applied to the encoded text.
        longComment.comment = QString(40000, QChar(0x00FC));
        QTest::newRow("comment past 65535 bytes")
            << QList<POIImportEntry> { longComment } << false << int(GPIBuildError::Kind::textTooLong);
    }

    void refusals()
    {
        QFETCH(QList<POIImportEntry>, entries);
        QFETCH(bool, perSymbolType);
        QFETCH(int, kind);
        GPITestEnvironment env;
        try {
            env.builder().buildNow(QStringLiteral("A"), entries, perSymbolType);
            QFAIL("the file was built");
        } catch (const GPIBuildError& error) {
            QCOMPARE(int(error.kind()), kind);
            QVERIFY(!error.errorDescription().isEmpty());
            // The rows with a bad coordinate put it in the last entry, and the error has to carry
            // that entry's name.
            if (error.kind() == GPIBuildError::Kind::invalidCoordinate)
                QCOMPARE(error.subject(), entries.last().name);
        }
    }

    // 255 different clips is the most a file holds, and it is written.
    void mostClips()
    {
        GPITestEnvironment env;
        QList<POIImportEntry> clips;
        for (int i = 0; i < 255; ++i) {
            clips.append(poi(QStringLiteral("p"), 1, 1));
            clips.last().audioData = QByteArray("ID3") + QByteArray::number(i);
        }
        const GPIWalkedFile file = GPIWalker::walk(env.builder().buildNow(QStringLiteral("A"), clips, false));
        QCOMPARE(file.sounds.size(), 255);
        QCOMPARE(file.sounds.lastKey(), 255);
        // Clips are numbered from 1 in the order of the points, so the point at index 254 refers
        // to sound 255, the largest value that this byte can hold.
        QCOMPARE(uchar(alertOf(file.waypoints[254]).at(10)), uchar(255));
    }

    void buildRunsOffTheCallingThread()
    {
        GPITestEnvironment env;
        const QList<POIImportEntry> entries = { poi(QStringLiteral("a"), 10, 20, QStringLiteral("Anchor")) };
        const GPIFileBuilder builder = env.builder();
        // The awaited task must give the same bytes as the direct call. The check below does the
        // same for failure: an error raised inside the task has to reach whoever waits for it.
        QCOMPARE(awaitTask(builder.build(QStringLiteral("N"), entries, true)),
            builder.buildNow(QStringLiteral("N"), entries, true));
        QVERIFY_THROWS_EXCEPTION(GPIBuildError, awaitTask(builder.build(QStringLiteral("N"), {}, true)));
    }

    // The application's own catalogue pictures make a bitmap for every default symbol.
    void builtInCatalogue()
    {
        // Uses a registry with its default sources and not the drawn pictures, so this is the one
        // test here that depends on the real artwork.
        GPIFileBuilder builder(GPIFileBuilder::Environment {
            std::make_shared<const WaypointSymbolRegistry>(), QString(), [](const QString&) {} });
        const GPIWalkedFile file
            = GPIWalker::walk(builder.buildNow(QStringLiteral("Built in"), { poi(QStringLiteral("x"), 1, 1) }, false));
        const QByteArray bitmap = file.bitmaps.value(1);
        QCOMPARE(GPIWalker::u16(bitmap, 2), quint16(80));
        QCOMPARE(GPIWalker::u16(bitmap, 4), quint16(80));
        const quint32 colours = GPIWalker::u32(bitmap, 20);
        // At least one colour of the picture and the transparent one, and no more than 255 in all.
        QVERIFY(colours >= 2 && colours <= 255);
        QCOMPARE(bitmap.size(), qsizetype(36 + 6400 + 4 * colours));
        // The palette ends with magenta as the transparent colour, which is why bitmapsAreShared()
        // leaves the last entry out of its colour check.
        QCOMPARE(bitmap.right(4), QByteArray("\xFF\x00\xFF\x00", 4));
    }
};

WL_TEST_GUI_MAIN(GPIFileBuilderTest)
#include "tst_GPIFileBuilder.moc"
