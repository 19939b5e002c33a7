/*
 * Checks how GPX bytes become waypoint, route and track results, how the fragment reader writes
 * extension children back, and which fields decide whether two waypoint values are equal. A test
 * wraps a short body in a shared root tag or passes a whole document. The bytes then go through an
 * in-memory device to CurrentGPXParser::entries, and the result is compared field by field or
 * flattened to short text lines. Table tests come in pairs: the slot ending in _data fills the
 * rows, and Qt Test runs its partner once per row. The tests share only constants and the fixture
 * file, so none depends on another having run.
 */
#include "formats/gpx/CurrentGPXParser.h"
#include "formats/gpx/CurrentGPXWaypoint.h"
#include "formats/gpx/GPXWriterError.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>

using namespace wl;
using wl::test::fixturePath;

namespace {

// The root tag is left open on purpose: read() closes it, and rows that use this text directly
// must end with their own closing tag. Test bodies can use the gpxx and trp prefixes without
// declaring them, since both are bound here, trp to version 1 of its namespace.
const QByteArray gpxStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                            "<gpx version=\"1.1\" creator=\"zumo XT2\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                            "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
                            "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\">";

// Takes the document by value because QBuffer works on a pointer to a non-const array. The local
// copy outlives the device reading it.
CurrentGPXParser::ParsedContent entriesOf(QByteArray document)
{
    QBuffer device(&document);
    device.open(QIODevice::ReadOnly);
    return CurrentGPXParser::entries(device);
}

// A body that breaks the XML makes the parser throw, and the exception passes through to the
// caller, which malformedFileIsAParseError relies on.
CurrentGPXParser::ParsedContent read(const QByteArray& body)
{
    return entriesOf(gpxStart + body + "</gpx>");
}

QByteArray navigatorFile()
{
    QFile file(fixturePath(QStringLiteral("gpx/current-navigator~hand.gpx")));
    // qFatal ends the whole test program, so a missing fixture cannot pass for an empty document.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture missing");
    return file.readAll();
}

QStringList names(const QList<GPXWaypointEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.name;
    return out;
}

// What the reader gives the waypoints list and the writer, one line per item: a waypoint's
// name and position; a route's name, transportation mode and its points (v: via point,
// s: shaping point).
QStringList items(const CurrentGPXParser::ParsedContent& content)
{
    // Waypoints come before routes whatever their order in the document; unnamed entries and
    // tracks do not appear. The mode is printed as its enum number. A route R set to Automotive
    // with one shaping point gives "R:R/0/s", and one that states no mode is expected as 1.
    QStringList out;
    for (const auto& w : content.waypoints)
        out << QStringLiteral("W:%1@%2,%3").arg(w.name).arg(w.coordinate.latitude).arg(w.coordinate.longitude);
    for (const auto& r : content.routes) {
        QString points;
        for (const auto& p : r.points)
            points += p.isViaPoint ? u'v' : u's';
        out << QStringLiteral("R:%1/%2/%3").arg(r.name).arg(int(r.transportationMode)).arg(points);
    }
    return out;
}

} // namespace

// Qt Test calls each private slot by itself, and initTestCase once before the others, so its setup
// holds for every test below.
class CurrentGPXParserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void readsTheNavigatorsFile()
    {
        const auto content = entriesOf(navigatorFile());

        // The two waypoints whose coordinates are no positions are not read at all.
        QCOMPARE(names(content.waypoints), (QStringList { "Grimsel Hospiz", "alpha Camp" }));
        // A waypoint with a valid position but no name is kept apart from the named ones instead
        // of being dropped.
        QCOMPARE(content.unnamedWaypoints.size(), 1);
        QCOMPARE(content.unnamedWaypoints[0].coordinate, (Coordinate { 47.000001, -0.5 }));
        QCOMPARE(content.unnamedWaypoints[0].symbol, QStringLiteral("Flag, Blue"));

        const GPXWaypointEntry& grimsel = content.waypoints[0];
        QCOMPARE(grimsel.coordinate, (Coordinate { 46.56789, 8.123456 }));
        QCOMPARE(grimsel.symbol, QStringLiteral("Restaurant"));
        QCOMPARE(content.waypoints[1].symbol, QStringLiteral("Waypoint"));

        QCOMPARE(content.routes.size(), 2);
        const GPXRouteEntry& loop = content.routes[0];
        QCOMPARE(loop.name, QStringLiteral("Pass Loop"));
        QCOMPARE(loop.transportationMode, GPXTransportationMode::motorcycling);
        QCOMPARE(loop.deviceType, GarminDeviceType::zumoXT2);
        QCOMPARE(loop.points.size(), 3);
        // Hints inside extensions are not read; the fields keep their defaults.
        for (const GPXRoutePointEntry& point : loop.points) {
            QVERIFY(point.isViaPoint);
            QCOMPARE(point.routingMode, RoutingMode::adventurous);
            QVERIFY(point.extensionPoints.isEmpty());
        }
        // A point without a name reads as nullopt, which differs from an empty name.
        QCOMPARE(loop.points[1].name, std::nullopt);
        QCOMPARE(loop.points[2].name, QStringLiteral("Furka"));

        const GPXRouteEntry& coast = content.routes[1];
        QCOMPARE(coast.name, QStringLiteral("Coast & Hills"));
        QCOMPARE(coast.transportationMode, GPXTransportationMode::automotive);
        QCOMPARE(coast.points.size(), 2);
        QCOMPARE(coast.points[1].name, QStringLiteral("Sospel"));

        // Unnamed routes have a list of their own too, so the two named routes above are not the
        // file's total. Tracks are compared as a bare number.
        QCOMPARE(content.unnamedRoutes.size(), 1);
        QCOMPARE(content.unnamedRoutes[0].points.size(), 1);
        QCOMPARE(content.tracks, 1);
    }

    // The first column is put inside a single rtept; the others say what its entry must hold. The
    // rows separate hints standing directly in the rtept, which count, from the same elements
    // inside extensions, which do not.
    void routePointHints_data()
    {
        QTest::addColumn<QByteArray>("rtept");
        QTest::addColumn<bool>("via");
        QTest::addColumn<RoutingMode>("mode");
        QTest::addColumn<int>("roadPoints");

        // The text says FasterTime but adventurous is expected: the value is the default and not
        // something read from the extensions.
        QTest::newRow("in extensions") << QByteArray("<extensions><trp:ViaPoint><trp:CalculationMode>FasterTime"
                                                     "</trp:CalculationMode></trp:ViaPoint></extensions>")
                                       << true << RoutingMode::adventurous << 0;
        // Of the three road points the middle one has "x" for its latitude and is dropped alone,
        // which leaves 2.
        QTest::newRow("directly in rtept")
            << QByteArray("<trp:ShapingPoint/><gpxx:rpt lat=\"1\" lon=\"2\"/><gpxx:rpt lat=\"x\" lon=\"2\"/>"
                          "<gpxx:rpt lat=\"3\" lon=\"4\"/>")
            << false << RoutingMode::adventurous << 2;
        // The mode is written in lower case here and still matches, so the comparison does not
        // depend on the usual capital.
        QTest::newRow("mode directly") << QByteArray("<trp:ViaPoint><trp:CalculationMode>direct</trp:CalculationMode>"
                                                     "</trp:ViaPoint>")
                                       << true << RoutingMode::direct << 0;
        // Rebinding trp and gpxx on the elements themselves takes them out of the known
        // namespaces. The shaping mark and the road point are then ignored, so the point stays a
        // via point with 0 road points.
        QTest::newRow("the own prefixes bound to other namespaces")
            << QByteArray("<trp:ShapingPoint xmlns:trp=\"urn:other\"/><gpxx:rpt xmlns:gpxx=\"urn:other\" lat=\"1\" "
                          "lon=\"2\"/><extensions xmlns:trp=\"urn:other\"><trp:ViaPoint><trp:CalculationMode>Direct"
                          "</trp:CalculationMode></trp:ViaPoint></extensions>")
            << true << RoutingMode::adventurous << 0;
        // The reverse of the row above: unfamiliar prefixes on known namespaces count. The shaping
        // point uses version 2 of the trip namespace although the root binds version 1, so both
        // must be accepted.
        QTest::newRow("the own namespaces under other prefixes")
            << QByteArray("<t:ShapingPoint xmlns:t=\"http://www.garmin.com/xmlschemas/TripExtensions/v2\"/><g:rpt "
                          "xmlns:g=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" lat=\"1\" lon=\"2\"/>")
            << false << RoutingMode::adventurous << 1;
        // The inner closing tag must not end the skipping of the outer element. The prefix a is
        // declared nowhere, yet this read still has to deliver the route; refusing such documents
        // is left to the writer's check.
        QTest::newRow("nested extensions")
            << QByteArray("<extensions><a:x><extensions>1</extensions></a:x></extensions>") << true
            << RoutingMode::adventurous << 0;
    }

    void routePointHints()
    {
        QFETCH(QByteArray, rtept);
        QFETCH(bool, via);
        QFETCH(RoutingMode, mode);
        QFETCH(int, roadPoints);
        const auto content = read("<rte><name>R</name><rtept lat=\"1\" lon=\"2\">" + rtept + "</rtept></rte>");
        QCOMPARE(content.routes.size(), 1);
        // value(0) yields a default entry when the list is empty, where an index would be out of
        // range. Binding it to a const reference keeps the temporary alive to the end of the test.
        const GPXRoutePointEntry& point = content.routes[0].points.value(0);
        QCOMPARE(point.isViaPoint, via);
        QCOMPARE(point.routingMode, mode);
        QCOMPARE(point.extensionPoints.size(), roadPoints);
    }

    // Each row pairs what stands between the extensions tags with the text expected back. The
    // result is a normal form, not a copy of the source bytes.
    void keptTextAndTags_data()
    {
        QTest::addColumn<QByteArray>("extensions");
        QTest::addColumn<QString>("kept");

        // Attributes come back ordered by name, lat before lon, and a self-closing tag becomes a
        // start and an end tag.
        QTest::newRow("attributes sorted")
            << QByteArray("<x:p lon=\"2\" lat=\"1\"/>") << "<x:p lat=\"1\" lon=\"2\"></x:p>";
        // Values are rewritten in double quotes. The inner double quote must therefore be escaped,
        // while the apostrophe, escaped in the source, can stand plain.
        QTest::newRow("quote in value") << QByteArray("<x:p v='a\"b&apos;c'/>") << "<x:p v=\"a&quot;b'c\"></x:p>";
        // Unlike in attribute values, an apostrophe in element text is escaped.
        QTest::newRow("text escaped") << QByteArray("<x:t>Fish &amp; 'Chips' &gt;</x:t>")
                                      << "<x:t>Fish &amp; &apos;Chips&apos; &gt;</x:t>";
        QTest::newRow("cdata") << QByteArray("<x:t><![CDATA[a<b]]></x:t>") << "<x:t>a&lt;b</x:t>";
        // Blanks and line ends between elements survive, including those before the first child
        // and after the last.
        QTest::newRow("layout kept") << QByteArray("\n  <x:a>\n    <x:b/>\n  </x:a>\n")
                                     << "\n  <x:a>\n    <x:b></x:b>\n  </x:a>\n";
    }

    // The extra fields of an imported waypoint are written as the fragment reader keeps them.
    void keptTextAndTags()
    {
        QFETCH(QByteArray, extensions);
        QFETCH(QString, kept);
        // The fragment has two top-level elements and no common root, which a plain XML document
        // could not have. The result must be checked before it is dereferenced, as a broken
        // fragment yields none.
        const auto children = CurrentGPXParser::fragmentChildren(QStringLiteral("<name>W</name><extensions>")
            + QString::fromUtf8(extensions) + QStringLiteral("</extensions>"));
        QVERIFY(children);
        QCOMPARE(children->size(), 2);
        QCOMPARE((*children)[1].name, QStringLiteral("extensions"));
        QCOMPARE(QString::fromUtf8((*children)[1].xml),
            QStringLiteral("<extensions>") + kept + QStringLiteral("</extensions>"));
    }

    // The result is all or nothing: in the second case the first element is complete, but the
    // wrong end tag after it voids that one as well.
    void aFragmentThatIsNotWellFormedGivesNothing()
    {
        QVERIFY(!CurrentGPXParser::fragmentChildren(QStringLiteral("<cmt>open")));
        QVERIFY(!CurrentGPXParser::fragmentChildren(QStringLiteral("<x:y>1</x:y><cmt></ele>")));
    }

    void coordinatesThatAreNoPositions_data()
    {
        QTest::addColumn<QByteArray>("lat");
        QTest::addColumn<QByteArray>("lon");
        QTest::newRow("text") << QByteArray("north") << QByteArray("2");
        // A null array means the attribute is left out altogether, which an empty value would not
        // express.
        QTest::newRow("missing lat") << QByteArray() << QByteArray("2");
        QTest::newRow("latitude beyond pole") << QByteArray("90.5") << QByteArray("2");
        QTest::newRow("longitude out of range") << QByteArray("1") << QByteArray("-180.5");
        QTest::newRow("nan") << QByteArray("nan") << QByteArray("2");
        QTest::newRow("infinity") << QByteArray("1") << QByteArray("inf");
        QTest::newRow("leading blank") << QByteArray(" 1") << QByteArray("2");
    }

    void coordinatesThatAreNoPositions()
    {
        QFETCH(QByteArray, lat);
        QFETCH(QByteArray, lon);
        // The same attributes go on a waypoint and on a route point, so one row covers both
        // readers. A latitude of 90.5 gives lat="90.5" lon="2" on each.
        const QByteArray attributes = (lat.isNull() ? QByteArray() : " lat=\"" + lat + "\"") + " lon=\"" + lon + "\"";
        const auto content = read("<wpt" + attributes + "><name>W</name></wpt><rte><name>R</name><rtept" + attributes
            + "/><rtept lat=\"1\" lon=\"1\"/></rte>");
        QVERIFY(content.waypoints.isEmpty());
        // A rejected waypoint must not turn up among the unnamed ones either. In the route only
        // the second point, at 1,1, is left, so one bad point does not cost the route its good
        // ones.
        QVERIFY(content.unnamedWaypoints.isEmpty());
        QCOMPARE(content.routes.value(0).points.size(), 1);
    }

    // GPX elements are known by their namespace and local name, whatever their prefix; one
    // where GPX does not allow it is read as if it were not there, with all it holds.
    void elementsByNamespaceAndPlace_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");

        // This sets the mode that items() prints as 0. Placed inside a nested rte or trk, it would
        // turn the outer route's expected 1 into 0 if the reader let it through.
        const QByteArray mode = "<extensions><trp:Trip><trp:TransportationMode>Automotive</trp:TransportationMode>"
                                "</trp:Trip></extensions>";
        // If the inner point were read, a second letter would appear; if its hint leaked outwards,
        // the v would become an s.
        QTest::newRow("rtept inside rtept")
            << gpxStart + "<rte><name>R</name><rtept lat=\"1\" lon=\"1\"><rtept lat=\"2\" lon=\"2\">"
                          "<trp:ShapingPoint/></rtept></rtept></rte></gpx>"
            << QStringList { "R:R/1/v" };
        QTest::newRow("rte inside rte")
            << gpxStart + "<rte><name>Outer</name><rtept lat=\"1\" lon=\"1\"/><rte><name>Inner</name>" + mode
                + "<rtept lat=\"2\" lon=\"2\"/></rte></rte></gpx>"
            << QStringList { "R:Outer/1/v" };
        // The route's own point follows the nested track, so reading has to resume in the right
        // place after the skipped element.
        QTest::newRow("trk inside rte") << gpxStart + "<rte><name>R</name><trk><name>T</name>" + mode
                + "</trk><rtept lat=\"1\" lon=\"1\"/></rte></gpx>"
                                        << QStringList { "R:R/1/v" };
        QTest::newRow("wpt inside wpt") << gpxStart + "<wpt lat=\"1\" lon=\"1\"><name>Outer</name>"
                                                      "<wpt lat=\"2\" lon=\"2\"><name>Inner</name></wpt></wpt></gpx>"
                                        << QStringList { "W:Outer@1,1" };
        // The default namespace set on wpt covers its unprefixed name child as well, so neither of
        // the two is a GPX element.
        QTest::newRow("wpt of another namespace")
            << gpxStart + "<wpt xmlns=\"urn:other\" lat=\"1\" lon=\"1\"><name>Other</name></wpt></gpx>"
            << QStringList();
        // With no default namespace the mode text needs the prefix too. The replacement hits the
        // end of both tags, turning the opening and closing extensions into g:extensions, and
        // works on a copy because replace changes the array in place.
        QTest::newRow("prefixed gpx 1.1")
            << QByteArray("<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"x\" "
                          "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\">"
                          "<g:wpt lat=\"1\" lon=\"2\"><g:name>W</g:name></g:wpt>"
                          "<g:rte><g:name>R</g:name>"
                + QByteArray(mode).replace("extensions>", "g:extensions>")
                + "<g:rtept lat=\"3\" lon=\"4\"><trp:ShapingPoint/></g:rtept></g:rte></g:gpx>")
            << QStringList { "W:W@1,2", "R:R/0/s" };
        QTest::newRow("prefixed gpx 1.0")
            << QByteArray("<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/0\" version=\"1.0\" creator=\"x\">"
                          "<g:wpt lat=\"1\" lon=\"2\"><g:name>W</g:name></g:wpt>"
                          "<g:rte><g:name>R</g:name><g:rtept lat=\"3\" lon=\"4\"/></g:rte></g:gpx>")
            << QStringList { "W:W@1,2", "R:R/1/v" };
        QTest::newRow("gpx 1.1 in its namespace written with https") << QByteArray(
            "<gpx xmlns=\"https://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"x\">"
            "<wpt lat=\"1\" lon=\"2\"><name>W</name></wpt><rte><name>R</name><rtept lat=\"3\" "
            "lon=\"4\"/></rte></gpx>") << QStringList { "W:W@1,2", "R:R/1/v" };
        // A foreign root is no error: the read succeeds and finds nothing.
        QTest::newRow("root of another namespace")
            << QByteArray("<gpx xmlns=\"urn:other\"><wpt lat=\"1\" lon=\"2\"><name>W</name></wpt></gpx>")
            << QStringList();
    }

    void elementsByNamespaceAndPlace()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        QCOMPARE(items(entriesOf(file)), expected);
    }

    // A read keeps no text but the entries', however long the document's others run.
    void anEntriesReadKeepsNoText()
    {
        QByteArray file = navigatorFile();
        const QByteArray longText = QByteArray(200 * 1024, ' ');
        // The searched text must match the fixture byte for byte, since replace leaves the array
        // unchanged when it finds nothing. The added note is 204800 blanks long.
        file.replace("<ext:Rating scale=\"5\">4</ext:Rating>",
            "<ext:Rating scale=\"5\">4</ext:Rating><ext:Note>" + longText + "</ext:Note>");
        const auto entries = entriesOf(file);

        QCOMPARE(items(entries), items(entriesOf(navigatorFile())));
        QCOMPARE(entries.waypoints[0].symbol, QStringLiteral("Restaurant"));
        // Without a kept fragment the optional stays unset, even for waypoints that have
        // extensions in the file.
        for (const GPXWaypointEntry& waypoint : entries.waypoints)
            QVERIFY(!waypoint.extensionsXML);
    }

    void malformedFileIsAParseError()
    {
        try {
            // The end tag of wpt arrives while name is still open. QFAIL on the next line is
            // reached only if the parser accepts that.
            read("<wpt lat=\"1\" lon=\"2\"><name>W</wpt>");
            QFAIL("no error");
        } catch (const GPXWriterError& e) {
            QCOMPARE(e.kind(), GPXWriterError::Kind::parseError);
            QVERIFY(!e.detail().isEmpty());
            QCOMPARE(e.errorDescription(), QStringLiteral("Failed to read GPX: ") + e.detail());
        }
    }

    void waypointValueEquality()
    {
        const QUuid id = QUuid::fromString(QStringLiteral("{6f1c2b4e-0000-4000-8000-000000000001}"));
        const CurrentGPXWaypoint a { id, "Home", { 1, 2 }, "Flag", "Home", { 1, 2 }, "Flag" };
        CurrentGPXWaypoint b = a;
        // The original values take no part in equality. Equal values must hash alike for QHash and
        // QSet to work, so qHash has to ignore these fields as well.
        b.originalName = QStringLiteral("Old home");
        b.originalCoordinate = { 3, 4 };
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.coordinate.longitude = 2.5;
        QVERIFY(!(a == b));
        CurrentGPXWaypoint c = a;
        // Same name, position and symbol but another id: the two are different waypoints.
        c.id = QUuid::fromString(QStringLiteral("{6f1c2b4e-0000-4000-8000-000000000002}"));
        QVERIFY(!(a == c));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(CurrentGPXParserTest)
#include "tst_CurrentGPXParser.moc"
