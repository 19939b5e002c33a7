/*
 * Checks the XML that CurrentGPXWriter builds from imported waypoints and a route, and the test it
 * applies to a finished document before that may be written. Small helpers build the input; the
 * output is compared as exact text, read back with CurrentGPXParser::entries, or handed to the
 * external program gpsbabel as a second reader. For the refusal tests a good document is made
 * once, damaged differently for each row, and passed to checkWritten with the content it ought to
 * hold. Tests that expect success turn a thrown GPXWriterError into a failure showing its text.
 */
#include "formats/gpx/CurrentGPXWriter.h"
#include "formats/gpx/GPXImportParser.h"
#include "formats/gpx/GPXWriterError.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace wl;
using wl::test::fixturePath;

namespace {

const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

QByteArray fixture(const QString& name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture missing");
    return file.readAll();
}

// The conflict resolution and the import flag keep their defaults; tests that need others set them
// afterwards. With the default position and symbol, waypoints differ by name alone, which the
// naming tests use.
GPXImportWaypoint importWaypoint(const QString& name, Coordinate at = { 1, 2 }, const QString& symbol = "Flag")
{
    GPXImportWaypoint waypoint;
    waypoint.name = name;
    waypoint.coordinate = at;
    waypoint.resolvedSymbol = symbol;
    return waypoint;
}

// The position is fixed and the point has no name; routePointText spells out the matching start
// tag, so the two must change together.
GPXRoutePointEntry newPoint(bool via, RoutingMode mode, QList<Coordinate> roadPoints = {})
{
    return GPXRoutePointEntry { { 1.5, -2.25 }, std::nullopt, via, mode, std::move(roadPoints) };
}

QStringList names(const QList<GPXWaypointEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.name;
    return out;
}

// What a read of the document finds (as the writer's own check reads it).
CurrentGPXParser::ParsedContent entriesOf(QByteArray document)
{
    QBuffer device(&document);
    device.open(QIODevice::ReadOnly);
    return CurrentGPXParser::entries(device);
}

// "name,lat,lon" lines of what gpsbabel reads from a GPX file, waypoints or route points.
QStringList gpsbabelPoints(const QString& path, bool routes)
{
    // Without -r gpsbabel converts waypoints. The output file "-" stands for standard output,
    // which is read below. Each failure is returned as a one-line list, so the comparison in the
    // calling test shows the reason.
    QStringList arguments;
    if (routes)
        arguments << QStringLiteral("-r");
    arguments << QStringLiteral("-i") << QStringLiteral("gpx") << QStringLiteral("-f") << path << QStringLiteral("-o")
              << QStringLiteral("unicsv") << QStringLiteral("-F") << QStringLiteral("-");
    QProcess process;
    // findExecutable gives an empty path when the program is not installed, so the caller checks
    // for it first.
    process.start(QStandardPaths::findExecutable(QStringLiteral("gpsbabel")), arguments);
    // The limit is 30 seconds. waitForFinished also returns false if the process never started.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return { QStringLiteral("gpsbabel failed: ") + QString::fromUtf8(process.readAllStandardError()) };
    // An exit code of 0 is not enough: text on standard error counts as a complaint about the
    // file.
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty())
        return { QStringLiteral("gpsbabel complained: ") + QString::fromUtf8(errors) };
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QStringList out;
    // Starts at 1 because the first line holds the column titles.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // No,Latitude,Longitude,"Name",...
        const QStringList fields = lines[i].trimmed().split(u',');
        // The line is split at every comma, quoted or not, so names sent through this helper must
        // not contain one.
        QString name = fields.value(3);
        // Undoes CSV quoting by cutting the outer quotes and then halving the doubled ones: "A
        // ""b""" becomes A "b".
        if (name.startsWith(u'"'))
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        out << name + u',' + fields.value(1) + u',' + fields.value(2);
    }
    return out;
}

// Builds the same "name,lat,lon" form as gpsbabelPoints, with six decimals. The writer's seven are
// rounded: 179.9999999 is expected as 180.000000.
QString point(const QString& name, const Coordinate& at)
{
    return name + u',' + QString::asprintf("%.6f", at.latitude) + u',' + QString::asprintf("%.6f", at.longitude);
}

// The Current.gpx of an import of two waypoints, the first with a note of another
// namespace among its extra fields, and of a route.
QByteArray importedDocument()
{
    GPXImportWaypoint grimsel = importWaypoint(QStringLiteral("Grimsel Hospiz"), { 46.56789, 8.123456 });
    // The ext prefix is declared on Notes, so it also covers whatever the refusal rows put in
    // place of Rating. Those rows search for the Rating element literally, and its text has to
    // stay the same in both places.
    grimsel.extraFieldsXML = QStringLiteral("<extensions><ext:Notes xmlns:ext=\"https://example.org/rider-notes/v1\">"
                                            "<ext:Rating scale=\"5\">4</ext:Rating></ext:Notes></extensions>");
    GPXImportRoute route;
    route.name = QStringLiteral("Pass Loop");
    GPXImportRoutePoint start;
    start.coordinate = { 46.5, 8.0 };
    route.points = { start };
    // The second waypoint's latitude of 46.1 is written as 46.1000000, by which a later row finds
    // the element to cut out.
    return CurrentGPXWriter::write(
        { grimsel, importWaypoint(QStringLiteral("alpha Camp"), { 46.1, 7.9 }) }, route, GarminDeviceType::zumoXT2);
}

} // namespace

// Slots ending in _data fill the table for the slot named before the suffix, which Qt Test then
// runs once per row; initTestCase comes before them all.
class CurrentGPXWriterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // The second column holds two parts separated by a blank: the end of the trip namespace and
    // its schema location. XT is expected with version 1, XT2 and XT3 with version 2.
    void emptyDocument_data()
    {
        QTest::addColumn<GarminDeviceType>("device");
        QTest::addColumn<QString>("trp");
        QTest::newRow("XT") << GarminDeviceType::zumoXT
                            << "TripExtensions/v1 http://www.garmin.com/xmlschemas/TripExtensionsv1.xsd";
        QTest::newRow("XT2") << GarminDeviceType::zumoXT2
                             << "TripExtensions/v2 http://www.garmin.com/xmlschemas/TripExtensionsv2.xsd";
        QTest::newRow("XT3") << GarminDeviceType::zumoXT3
                             << "TripExtensions/v2 http://www.garmin.com/xmlschemas/TripExtensionsv2.xsd";
    }

    void emptyDocument()
    {
        QFETCH(GarminDeviceType, device);
        QFETCH(QString, trp);
        // "TripExtensions/v1" is 17 characters long and the version starts at index 15, so this
        // yields "v1". It holds only for versions of two characters.
        const QString version = trp.left(17).mid(15);
        const QByteArray expected = (declaration
            + "<gpx version=\"1.1\" creator=\"Wanderloom\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
              "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
              "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/"
            + version
            + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\""
              "http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd "
              "http://www.garmin.com/xmlschemas/GpxExtensions/v3 http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd "
              "http://www.garmin.com/xmlschemas/"
            + trp + "\"></gpx>")
                                        .toUtf8();
        // The comparison is byte for byte, so the order of the attributes counts, and an empty
        // document still has separate start and end tags.
        QCOMPARE(CurrentGPXWriter::write({}, std::nullopt, device), expected);
    }

    // The last two values of an entry are XML fragments: first the content for extensions, then
    // the extra fields, which the writer has to sort into place.
    void waypointText_data()
    {
        QTest::addColumn<GPXWaypointEntry>("entry");
        QTest::addColumn<QString>("xml");

        QTest::newRow("fixed decimals") << GPXWaypointEntry { "Camp", { 48.1, -0.5 }, "Flag", std::nullopt,
            std::nullopt } << "<wpt lat=\"48.1000000\" lon=\"-0.5000000\"><name>Camp</name><sym>Flag</sym></wpt>";
        // At seven decimals both values round to zero, and the negative one keeps its sign. The
        // empty symbol still gets its element.
        QTest::newRow("tiny values not in exponent form") << GPXWaypointEntry { "E", { 1e-9, -1e-12 }, "", std::nullopt,
            std::nullopt } << "<wpt lat=\"0.0000000\" lon=\"-0.0000000\"><name>E</name><sym></sym></wpt>";
        QTest::newRow("escaped") << GPXWaypointEntry { "Fish & Chips <1>", { 0, 0 }, "Pete's \"Bar\"", std::nullopt,
            std::nullopt }
                                 << "<wpt lat=\"0.0000000\" lon=\"0.0000000\"><name>Fish &amp; Chips &lt;1&gt;</name>"
                                    "<sym>Pete&apos;s &quot;Bar&quot;</sym></wpt>";
        // XML 1.0 has no way to hold U+0007, not even as a reference, so it is dropped; the tab is
        // allowed and stays.
        QTest::newRow("forbidden characters dropped")
            << GPXWaypointEntry { QStringLiteral("Bell\u0007Tab\t"), { 0, 0 }, "S", std::nullopt, std::nullopt }
            << "<wpt lat=\"0.0000000\" lon=\"0.0000000\"><name>BellTab\t</name><sym>S</sym></wpt>";
        // The GPX schema fixes the order of a waypoint's children: ele and time go before the
        // name, cmt and link between name and sym, type after sym. Elements with a foreign prefix
        // are not GPX fields and join the extensions, behind the entry's own content.
        QTest::newRow("extra fields in schema order")
            << GPXWaypointEntry { "W", { 0, 0 }, "S", "<x:k>1</x:k>",
                   "<ele>12.5</ele><cmt>note</cmt><link "
                   "href=\"a\"></link><type>t</type><time>2026-01-01T00:00:00Z</time>"
                   "<ext:rating>5</ext:rating>" }
            << "<wpt lat=\"0.0000000\" lon=\"0.0000000\"><ele>12.5</ele><time>2026-01-01T00:00:00Z</time>"
               "<name>W</name><cmt>note</cmt><link href=\"a\"></link><sym>S</sym><type>t</type>"
               "<extensions><x:k>1</x:k><ext:rating>5</ext:rating></extensions></wpt>";
        // A wpt may have only one extensions element, so the one among the extra fields is
        // unwrapped and its content appended.
        QTest::newRow("extensions among extra fields joined")
            << GPXWaypointEntry { "W", { 0, 0 }, "S", "<x:k>1</x:k>", "<extensions><y:j>2</y:j></extensions>" }
            << "<wpt lat=\"0.0000000\" lon=\"0.0000000\"><name>W</name><sym>S</sym>"
               "<extensions><x:k>1</x:k><y:j>2</y:j></extensions></wpt>";
    }

    void waypointText()
    {
        QFETCH(GPXWaypointEntry, entry);
        QFETCH(QString, xml);
        QCOMPARE(QString::fromUtf8(CurrentGPXWriter::waypointXML(entry)), xml);
    }

    // The last column is only what stands inside extensions; the test adds the surrounding rtept.
    void routePointText_data()
    {
        QTest::addColumn<GPXRoutePointEntry>("entry");
        QTest::addColumn<GarminDeviceType>("device");
        QTest::addColumn<QString>("extensions");

        QTest::newRow("faster") << newPoint(true, RoutingMode::fasterTime) << GarminDeviceType::zumoXT
                                << "<trp:ViaPoint><trp:CalculationMode>FasterTime</trp:CalculationMode></trp:ViaPoint>";
        QTest::newRow("shorter") << newPoint(true, RoutingMode::shorterDistance) << GarminDeviceType::zumoXT3
                                 << "<trp:ViaPoint><trp:CalculationMode>ShorterDistance</trp:CalculationMode>"
                                    "</trp:ViaPoint>";
        QTest::newRow("direct") << newPoint(true, RoutingMode::direct) << GarminDeviceType::zumoXT2
                                << "<trp:ViaPoint><trp:CalculationMode>Direct</trp:CalculationMode></trp:ViaPoint>";
        QTest::newRow("adventurous XT2") << newPoint(true, RoutingMode::adventurous) << GarminDeviceType::zumoXT2
                                         << "<trp:ViaPoint><trp:CalculationMode>Adventurous</trp:CalculationMode>"
                                            "</trp:ViaPoint>";
        // For XT the adventurous mode is written as an empty element, whereas XT2 above gets the
        // word.
        QTest::newRow("adventurous XT") << newPoint(true, RoutingMode::adventurous) << GarminDeviceType::zumoXT
                                        << "<trp:ViaPoint><trp:CalculationMode/></trp:ViaPoint>";
        // A shaping point gets no calculation mode even though one is set. The last longitude,
        // 179.99999999, rounds to 180.0000000 at seven decimals and is written as -180.0000000,
        // the same meridian.
        QTest::newRow("shaping with road points")
            << newPoint(false, RoutingMode::fasterTime, { { 1, 2 }, { 3, 4 }, { -5, 179.99999999 } })
            << GarminDeviceType::zumoXT3
            << "<trp:ShapingPoint/><gpxx:RoutePointExtension><gpxx:rpt lat=\"1.0000000\" lon=\"2.0000000\"/>"
               "<gpxx:rpt lat=\"3.0000000\" lon=\"4.0000000\"/><gpxx:rpt lat=\"-5.0000000\" lon=\"-180.0000000\"/>"
               "</gpxx:RoutePointExtension>";
    }

    void routePointText()
    {
        QFETCH(GPXRoutePointEntry, entry);
        QFETCH(GarminDeviceType, device);
        QFETCH(QString, extensions);
        QCOMPARE(QString::fromUtf8(CurrentGPXWriter::routePointXML(entry, device)),
            "<rtept lat=\"1.5000000\" lon=\"-2.2500000\"><extensions>" + extensions + "</extensions></rtept>");
    }

    void newRouteText()
    {
        GPXImportRoute route;
        route.name = QStringLiteral("Alps");
        // An unknown mode is not left out: the document states Motorcycling.
        route.transportationMode = GPXTransportationMode::unknown;
        GPXImportRoutePoint start;
        start.coordinate = { 46, 8 };
        start.name = QStringLiteral("A&B");
        GPXImportRoutePoint shaping;
        shaping.coordinate = { 46.5, 8.5 };
        shaping.isViaPoint = false;
        // The positions become the rpt elements; the bytes "x" beside them do not appear in the
        // expected text.
        shaping.routePointExtension = GPXRoutePointExtension { { { 46.1, 8.1 } }, QByteArray("x") };
        route.points = { start, shaping };
        const QByteArray document = CurrentGPXWriter::write({}, route, GarminDeviceType::zumoXT3);
        // Only the end is compared, as emptyDocument covers the root tag. The start point sets
        // neither kind nor mode, so ViaPoint and FasterTime show the defaults of an import point.
        QVERIFY(document.endsWith(
            "<rte><name>Alps</name><extensions><trp:Trip><trp:TransportationMode>Motorcycling</trp:TransportationMode>"
            "</trp:Trip></extensions><rtept lat=\"46.0000000\" lon=\"8.0000000\"><name>A&amp;B</name><extensions>"
            "<trp:ViaPoint><trp:CalculationMode>FasterTime</trp:CalculationMode></trp:ViaPoint></extensions></rtept>"
            "<rtept lat=\"46.5000000\" lon=\"8.5000000\"><extensions><trp:ShapingPoint/><gpxx:RoutePointExtension>"
            "<gpxx:rpt lat=\"46.1000000\" lon=\"8.1000000\"/></gpxx:RoutePointExtension></extensions></rtept>"
            "</rte></gpx>"));
    }

    // The import's waypoints are named apart (letter case ignored) and written sorted by
    // name, in the import's order where names tie.
    void waypointNames_data()
    {
        QTest::addColumn<QList<GPXImportWaypoint>>("added");
        QTest::addColumn<QStringList>("written");

        // Its own name is Home, but the rename asks for "home", which clashes with another Home
        // once letter case is ignored.
        GPXImportWaypoint renamed = importWaypoint("Home");
        renamed.conflictResolution = WaypointConflictResolution::rename(QStringLiteral("home"));
        GPXImportWaypoint skipped = importWaypoint("Skip me");
        skipped.conflictResolution = WaypointConflictResolution::skip();
        GPXImportWaypoint unwanted = importWaypoint("Unwanted");
        unwanted.shouldImport = false;

        // The later waypoint gives way: it gets a number and keeps its own spelling.
        QTest::newRow("clash") << QList { importWaypoint("Cafe"), importWaypoint("cafe") }
                               << QStringList { "Cafe", "cafe 2" };
        // The number 2 is already taken by "home 2", so HOME moves on to 3.
        QTest::newRow("second clash") << QList { importWaypoint("Home"), importWaypoint("home 2"),
            importWaypoint("HOME") } << QStringList { "Home", "home 2", "HOME 3" };
        // A name chosen by renaming is not numbered although it clashes. Home and home then tie in
        // the sort, and the import's order decides.
        QTest::newRow("rename kept as given, import order on ties")
            << QList { importWaypoint("Home"), renamed } << QStringList { "Home", "home" };
        // Either reason is enough to leave a waypoint out: a skip resolution or a cleared import
        // flag.
        QTest::newRow("skipped and unwanted") << QList { skipped, unwanted } << QStringList {};
        // Alpha sorts before "alpha 2" and that before beta; nothing clashes, so no name changes.
        QTest::newRow("sorted") << QList { importWaypoint("beta"), importWaypoint("alpha 2"), importWaypoint("Alpha") }
                                << QStringList { "Alpha", "alpha 2", "beta" };
    }

    void waypointNames()
    {
        QFETCH(QList<GPXImportWaypoint>, added);
        QFETCH(QStringList, written);
        const QByteArray document = CurrentGPXWriter::write(added, std::nullopt, GarminDeviceType::zumoXT2);
        QCOMPARE(names(entriesOf(document).waypoints), written);
        // waypointEntries must drop and keep the same waypoints as the written document.
        QCOMPARE(CurrentGPXWriter::waypointEntries(added).size(), written.size());
    }

    // Names a reader gives back otherwise than they were given (line ends, characters XML
    // cannot hold) are no reason to refuse the document; a waypoint's links come as the
    // import read them.
    void awkwardNamesAndLinksReadBack()
    {
        GPXImportWaypoint linked = importWaypoint(QStringLiteral("Ascona"), { 46.15, 8.77 });
        linked.extraFieldsXML = QStringLiteral("<link href=\"https://example.org/a\"><text>A</text></link>"
                                               "<link href=\"https://example.org/b\"><text>B</text></link>");
        // The list is given unsorted: Ascona comes last here and first in the result.
        const QList<GPXImportWaypoint> added { importWaypoint(QStringLiteral("Two\r\nlines\r")),
            importWaypoint(QStringLiteral("Bell\u0007")), linked };
        QByteArray document;
        // An escaping exception would not name the document's fault in the test report, so it is
        // caught and its description becomes the failure message.
        try {
            document = CurrentGPXWriter::write(added, std::nullopt, GarminDeviceType::zumoXT2);
        } catch (const GPXWriterError& e) {
            QFAIL(qPrintable(e.errorDescription()));
        }
        // The inner line end comes back as a single line feed, while the carriage return at the
        // end and the bell character are gone.
        QCOMPARE(names(entriesOf(document).waypoints), (QStringList { "Ascona", "Bell", "Two\nlines" }));
        // Both links must follow each other directly in the order given, with their text children
        // intact.
        QVERIFY2(document.contains("<link href=\"https://example.org/a\"><text>A</text></link>"
                                   "<link href=\"https://example.org/b\"><text>B</text></link>"),
            document.constData());
    }

    void gpsbabelReadsTheWrittenFile()
    {
        // A missing program fails the test instead of skipping it.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gpsbabel")).isEmpty(),
            "gpsbabel is not installed (scripts/install-deps.sh installs it)");
        // Joins the hard cases in one waypoint: a letter beyond ASCII, quotes, markup characters,
        // a control character, and a longitude that seven decimals still keep below 180.
        GPXImportWaypoint awkward
            = importWaypoint(QStringLiteral("Caf\u00e9 \"Zur Post\" & <Bar>\u0001"), { -33.5, 179.9999999 });
        // Given in the wrong order on purpose, since the schema wants ele before cmt.
        awkward.extraFieldsXML = QStringLiteral("<cmt>x</cmt><ele>3</ele>");
        GPXImportRoute route;
        route.name = QStringLiteral("Pass Loop");
        GPXImportRoutePoint a;
        a.coordinate = { 10.25, -20.125 };
        a.name = QStringLiteral("A'1");
        GPXImportRoutePoint b;
        b.coordinate = { 10.5, -20.25 };
        b.isViaPoint = false;
        route.points = { a, b };
        const QByteArray document = CurrentGPXWriter::write(
            { awkward, importWaypoint("alpha camp", { 0.1, 0.2 }) }, route, GarminDeviceType::zumoXT3);
        // The expected values come from this project's own reader and not from the input, so
        // dropped characters and rounding are already in them. What is compared is two readers of
        // the same bytes.
        const auto written = entriesOf(document);
        QCOMPARE(written.waypoints.size(), 2);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Current.gpx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document);
        // Closing flushes the data to disk before the other process opens the file. The directory
        // is removed when dir goes out of scope, so it has to live until the last gpsbabel call.
        file.close();

        QStringList expectedWaypoints;
        for (const GPXWaypointEntry& w : written.waypoints)
            expectedWaypoints << point(w.name, w.coordinate);
        QCOMPARE(gpsbabelPoints(path, false), expectedWaypoints);

        QStringList expectedRoutePoints;
        // A point without a name becomes a line starting with a comma, by which the loop below
        // recognises it.
        for (const GPXRouteEntry& r : written.routes)
            for (const GPXRoutePointEntry& p : r.points)
                expectedRoutePoints << point(p.name.value_or(QString()), p.coordinate);
        const QStringList read = gpsbabelPoints(path, true);
        // Has to come before the loop, which indexes both lists with the same i. It also stops the
        // test if gpsbabel returned an error line in place of the points.
        QCOMPARE(read.size(), expectedRoutePoints.size());
        // For unnamed points only the part after the first comma is compared, that is latitude and
        // longitude.
        for (qsizetype i = 0; i < expectedRoutePoints.size(); ++i) {
            // gpsbabel names an unnamed point itself.
            if (expectedRoutePoints[i].startsWith(u','))
                QCOMPARE(read[i].section(u',', 1), expectedRoutePoints[i].section(u',', 1));
            else
                QCOMPARE(read[i], expectedRoutePoints[i]);
        }
    }

    // A written document that a reader with namespaces would not take, or that reads back
    // with fewer items than were meant to be written, is refused before it is written: also
    // when the fault stands deep in a long text the import brought.
    void aWrittenDocumentThatWouldNotReadBackIsRefused_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("refusal"); // empty: taken

        const QByteArray good = importedDocument();
        const QByteArray rating = "<ext:Rating scale=\"5\">4</ext:Rating>";
        // Guards the rows below: replace would leave the document as it is if this text were
        // absent, and every damaged row would then be a good one.
        QVERIFY(good.contains(rating));
        // Each call starts from a fresh copy of the good document. The lambda returns by value, so
        // the reference that replace gives back to the local copy does not escape.
        const auto with = [&](const QByteArray& replacement) {
            QByteArray document = good;
            return document.replace(rating, replacement);
        };
        // Longer than the text the parser hands over at once.
        const QByteArray longText = QByteArray(200 * 1024, ' ');
        // Part of the message is enough, because the test looks for it within the whole
        // description.
        const QString unreadable = QStringLiteral("would not be readable");

        QTest::newRow("as written") << good << QString();
        QTest::newRow("a long kept text") << with(rating + "<ext:Note>" + longText + "</ext:Note>") << QString();
        // The xml prefix is bound by the XML namespaces standard itself, so using it without a
        // declaration is correct.
        QTest::newRow("the xml prefix, never declared") << with("<ext:Rating xml:lang=\"en\" scale=\"5\">4</ext:Rating>")
                                                       << QString();
        // A declaration also covers the attributes of the element it stands on, whatever their
        // order.
        QTest::newRow("a prefix declared on its element")
            << with("<o:Rating xmlns:o=\"urn:o\" o:scale=\"5\">4</o:Rating>") << QString();

        QTest::newRow("a control character deep in a long kept text")
            << with(rating + "<ext:Note>" + longText + '\x01' + longText + "</ext:Note>") << unreadable;
        // In XML 1.0 a reference cannot bring in a character that is forbidden as such, so this is
        // no better than the raw byte above.
        QTest::newRow("a reference to a control character deep in a long kept text")
            << with(rating + "<ext:Note>" + longText + "&#1;</ext:Note>") << unreadable;
        // The byte C3 opens a two-byte UTF-8 sequence, and the blank after it cannot be its second
        // byte. The blank also ends the hex escape in the C++ literal.
        QTest::newRow("a cut character deep in a long kept text")
            << with(rating + "<ext:Note>" + longText + "\xc3 </ext:Note>") << unreadable;
        QTest::newRow("an undeclared prefix after a long kept text")
            << with(rating + "<ext:Note>" + longText + "</ext:Note><undeclared:Note/>") << unreadable;
        QTest::newRow("an undeclared element prefix") << with("<undeclared:Rating>4</undeclared:Rating>")
                                                      << unreadable;
        QTest::newRow("an undeclared attribute prefix") << with("<ext:Rating undeclared:scale=\"5\">4</ext:Rating>")
                                                        << unreadable;
        // Namespaces 1.0 allows an empty value for the default namespace only, not for a prefix.
        QTest::newRow("a prefix taken back") << with("<ext:Rating>4<o:x xmlns:o=\"\"/></ext:Rating>") << unreadable;
        QTest::newRow("the xml prefix bound elsewhere")
            << with("<ext:Rating xmlns:xml=\"urn:o\">4</ext:Rating>") << unreadable;
        // Here o and ext stand for the same namespace, so ext:scale and o:scale are one attribute
        // given twice, though their written names differ.
        QTest::newRow("an attribute twice once prefixes are resolved")
            << with("<ext:Rating xmlns:o=\"https://example.org/rider-notes/v1\" ext:scale=\"5\" o:scale=\"4\">4"
                    "</ext:Rating>")
            << unreadable;
        // A qualified name has at most one colon, between prefix and local part.
        QTest::newRow("a name of two colons") << with("<ext:Rating:x>4</ext:Rating:x>") << unreadable;
        // Cuts the last 6 bytes, the closing tag of the root.
        QTest::newRow("left open") << good.chopped(QByteArrayView("</gpx>").size()) << unreadable;

        QByteArray fewer = good;
        const qsizetype camp = fewer.indexOf("<wpt lat=\"46.1000000\"");
        QVERIFY(camp >= 0);
        // Removes everything from the start tag to the end of its closing tag, whose 6 characters
        // are added to the position found. What remains is well formed, so only the comparison of
        // the content can refuse it, with a message of its own.
        fewer.remove(camp, fewer.indexOf("</wpt>", camp) + 6 - camp);
        QTest::newRow("a waypoint left out") << fewer << QStringLiteral("would not hold every waypoint");
    }

    void aWrittenDocumentThatWouldNotReadBackIsRefused()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, refusal);
        // The good document, read back, serves as the content that was meant to be written,
        // whatever was done to the row's document.
        const auto content = entriesOf(importedDocument());
        QCOMPARE(content.waypoints.size(), 2);
        QCOMPARE(content.routes.size(), 1);
        QString error;
        try {
            CurrentGPXWriter::checkWritten(document, content);
        } catch (const GPXWriterError& e) {
            // A refusal while writing has the kind writeError, which sets it apart from the
            // parseError of a failed read.
            QCOMPARE(e.kind(), GPXWriterError::Kind::writeError);
            QVERIFY2(
                e.errorDescription().contains(QStringLiteral("it was not written")), qPrintable(e.errorDescription()));
            error = e.errorDescription();
        }
        // An empty refusal means the document must be accepted, so no error may have been caught;
        // otherwise the message has to contain the expected part.
        QVERIFY2(refusal.isEmpty() ? error.isEmpty() : error.contains(refusal), qPrintable(error));
    }

    // The single-sheet import writes a Current.gpx of its own from what the import kept: a
    // GPX 1.0 waypoint's child of another namespace arrives declared, into the waypoint's
    // extensions.
    void anImportedChildOfAnotherNamespaceKeepsItsNamespace()
    {
        const GPXImportDocument source
            = GPXImportParser(ImportDefaults {}).parse(fixture(QStringLiteral("gpx/gpx10-foreign-child~hand.gpx")));
        QCOMPARE(source.waypoints.size(), 1);
        QByteArray written;
        try {
            written = CurrentGPXWriter::write(source.waypoints, std::nullopt, GarminDeviceType::zumoXT2);
        } catch (const GPXWriterError& e) {
            QFAIL(qPrintable(e.errorDescription()));
        }
        // The declaration stands on the outermost foreign element, so its child can use the prefix
        // without repeating it. Nothing else in the document needs to know the prefix.
        QVERIFY2(written.contains("<extensions><foreign:something kind=\"pass\" "
                                  "xmlns:foreign=\"https://example.org/foreign/v1\"><foreign:height>2429"
                                  "</foreign:height></foreign:something></extensions>"),
            written.constData());
        // The written text must also be readable again, with the waypoint still in it.
        QCOMPARE(entriesOf(written).waypoints.size(), 1);
    }
};

// Needs no display, only a QCoreApplication, which the event handling of QProcess also builds on.
QTEST_GUILESS_MAIN(CurrentGPXWriterTest)
#include "tst_CurrentGPXWriter.moc"
