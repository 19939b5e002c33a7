/*
 * Feeds small GPX texts, and some very large ones, to GPXImportParser and compares the resulting
 * GPXImportDocument with values worked out by hand. The short tests wrap a body in a shared gpx
 * root through read() or readRoutePoint(), so the import defaults and the namespace bindings are
 * the same across them. The tests with large tracks number their points: the elevation carries the
 * number and the latitude is derived from it, so a lost, repeated, moved or altered point shows
 * up. The same bytes are also parsed from a QIODevice and from memory, and both results must
 * agree. Bad input is expected to throw GPXImportParserError, while bad single values only drop a
 * point or a field.
 */
#include "formats/gpx/GPXImportParser.h"
#include "formats/gpx/GPXImportParserError.h"
#include "platform/CLocale.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

using namespace wl;

namespace {

// These values are what the expected columns mean by "default": level 2, scenic roads on, popular
// paths off, hills and curves on, mode shorterDistance. Changing one here changes the expected
// results in routePointPreferences_data(), routes() and waypoints().
ImportDefaults defaults()
{
    return ImportDefaults { QStringLiteral("Flag, Blue"), RoutingMode::shorterDistance, 2, true, false, true,
        GPXTransportationMode::automotive };
}

// Leaves the root element open; read() or the test itself has to close it. Only the prefixes bound
// here are declared, and tests rely on others, such as t, ns3 and u, staying undeclared. Binding
// one of those here would change what these tests prove.
const QByteArray gpxStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<gpx version=\"1.1\" creator=\"Planner\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                            "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
                            "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\" "
                            "xmlns:gpxwl=\"https://www.wanderloom.app/wanderloom/gpx-extensions/v1\">\n";

// The body must be well formed by itself, since the closing tag is added after it. Each call uses
// a new parser, so nothing carries over from one read to the next through a parser object.
GPXImportDocument read(const QByteArray& body)
{
    return GPXImportParser(defaults()).parse(gpxStart + body + "\n</gpx>\n");
}

// One route point inside one route.
GPXImportRoutePoint readRoutePoint(const QByteArray& rtept)
{
    // A dropped point or an extra route would make the index below meaningless, so the counts are
    // checked first. The check uses qFatal, which ends the whole run, because the QTest macros
    // leave with a plain return and this function has to return a point.
    const GPXImportDocument doc = read("<rte><name>R</name>" + rtept + "</rte>");
    if (doc.routes.size() != 1 || doc.routes[0].points.size() != 1)
        qFatal("expected one route point");
    return doc.routes[0].points[0];
}

// Track points `first` to `first + count - 1`, each with its number as elevation.
QByteArray numberedPoints(int first, int count)
{
    // One step in the number is 1e-5 degrees and six decimals are written, so no two numbers share
    // a latitude: point 50000 gets "40.500000" and point 50001 gets "40.500010". Numbers up to
    // 200,000 stay near latitude 42, well inside the valid range.
    QByteArray xml;
    for (int i = first; i < first + count; ++i)
        xml += cformat("<trkpt lat=\"%.6f\" lon=\"8\"><ele>%d</ele></trkpt>\n", 40.0 + i * 1e-5, i).toUtf8();
    return xml;
}

// The latitude numberedPoints() writes for point `number`, as read back.
double numberedLatitude(int number)
{
    // The expected value goes through the same text as the input, since 40.0 + i * 1e-5 computed
    // directly may differ from the parsed decimal in its last bits and the comparison is exact.
    // The table is kept between calls and grows up to the highest number asked for. The number
    // must not be negative: as std::size_t it would become huge and the loop would run on.
    static std::vector<double> known;
    while (known.size() <= std::size_t(number))
        known.push_back(cformat("%.6f", 40.0 + double(known.size()) * 1e-5).toDouble());
    return known[std::size_t(number)];
}

// The tracks of a document as text, checking every point on the way: each segment is
// listed as the runs of the point numbers (see numberedPoints) it holds, "Name[0-9|12-15]
// [20-29]"; a point that is not exactly as numberedPoints() wrote it shows as "bad point".
QString describeTracks(const GPXImportDocument& doc)
{
    // Tracks are joined by a blank, and the segments of one track follow each other without one. A
    // segment without points shows as "[]", and a track without segments as its name alone.
    QStringList tracks;
    for (const GPXImportTrack& track : doc.tracks) {
        QString text = track.name.value_or(QStringLiteral("(unnamed)"));
        for (const GPXTrackSegment& segment : track.segments) {
            QStringList runs;
            // The start values make the first point open a run whatever its number is. With last
            // at -1, point 0 would look like the next in line, first would stay -1 and the run
            // would never be listed.
            int first = -1;
            int last = -2;
            for (const GPXTrackPoint& point : segment.points) {
                // The cast cuts off decimals, so the comparison with the whole number that follows
                // rejects an elevation such as 12.5. The test for a negative number has to come
                // first, because numberedLatitude() cannot take one. A time or extra XML also
                // makes a point bad, as numberedPoints() writes neither.
                const int number = point.elevation ? int(*point.elevation) : -1;
                if (number < 0 || point.elevation != std::optional<double>(number)
                    || point.coordinate != (Coordinate { numberedLatitude(number), 8 }) || point.time
                    || point.extraFieldsXML)
                    return QStringLiteral("bad point in %1").arg(text);
                // A gap or a step back closes the current run and starts another. Points 0 to 9
                // followed by 40 to 49 give "0-9|40-49", and a point read twice would give two
                // runs that share that number.
                if (number != last + 1) {
                    if (first >= 0)
                        runs.append(QStringLiteral("%1-%2").arg(first).arg(last));
                    first = number;
                }
                last = number;
            }
            // The last run has no following point to close it, so it is added here. An empty
            // segment leaves first at -1 and adds nothing.
            if (first >= 0)
                runs.append(QStringLiteral("%1-%2").arg(first).arg(last));
            text += u'[' + runs.join(u'|') + u']';
        }
        tracks.append(text);
    }
    return tracks.join(u' ');
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a partner ending
// in _data once for each row that partner adds. The object has no fields, so the tests share no
// state through it and each builds its own parser and input.
class GPXImportParserTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot before the first test function, so the setting is in place before
    // anything is parsed.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Each row gives the content of the extensions element and the seven preferences expected from
    // it. Enum values are kept as int, which spares registering the enums as column types. A row
    // should differ from the defaults in what it tests, or a parser that ignored the element would
    // pass as well.
    void routePointPreferences_data()
    {
        QTest::addColumn<QByteArray>("extensions");
        QTest::addColumn<bool>("via");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("scenic");
        QTest::addColumn<bool>("popular");
        QTest::addColumn<bool>("hills");
        const int shorter = int(RoutingMode::shorterDistance);
        QTest::newRow("no extensions: via point, all defaults")
            << QByteArray() << true << false << shorter << 2 << true << false << true;
        // ShapingPoint is the one element here that turns isViaPoint off. It also sets the hint,
        // as ViaPoint does in the rows below, while the routing preferences stay at their
        // defaults.
        QTest::newRow("shaping point") << QByteArray("<trp:ShapingPoint/>") << false << true << shorter << 2 << true
                                       << false << true;
        // The text matches whatever its case. The expected mode differs from the default, so the
        // row shows that the value was really read.
        QTest::newRow("via point with mode in capitals")
            << QByteArray("<trp:ViaPoint><trp:CalculationMode>FASTERTIME</trp:CalculationMode></trp:ViaPoint>") << true
            << true << int(RoutingMode::fasterTime) << 2 << true << false << true;
        QTest::newRow("direct") << QByteArray(
            "<trp:ViaPoint><trp:CalculationMode>Direct</trp:CalculationMode></trp:ViaPoint>")
                                << true << true << int(RoutingMode::direct) << 2 << true << false << true;
        // Mode text that is empty or not known falls back to the default, but the ViaPoint element
        // around it still counts as a hint.
        QTest::newRow("empty mode gives default") << QByteArray("<trp:ViaPoint><trp:CalculationMode/></trp:ViaPoint>")
                                                  << true << true << shorter << 2 << true << false << true;
        QTest::newRow("unknown mode gives default")
            << QByteArray("<trp:ViaPoint><trp:CalculationMode>Curvy</trp:CalculationMode></trp:ViaPoint>") << true
            << true << shorter << 2 << true << false << true;
        // Level names map to values from 0: "Faster" is 0 in a later row and "ExtraAdventurous" is
        // 3 here.
        QTest::newRow("adventurous, ExtraAdventurous")
            << QByteArray("<trp:ViaPoint><trp:CalculationMode>Adventurous</trp:CalculationMode>"
                          "<trp:AdventurousLevel>ExtraAdventurous</trp:AdventurousLevel></trp:ViaPoint>")
            << true << true << int(RoutingMode::adventurous) << 3 << true << false << true;
        // Digits count from 1 while the stored level counts from 0, so "2" becomes 1. The result
        // also differs from the default of 2, which a plain copy of the digit would not.
        QTest::newRow("level digit 2") << QByteArray("<trp:ViaPoint><trp:AdventurousLevel>2</trp:AdventurousLevel>"
                                                     "</trp:ViaPoint>")
                                       << true << true << shorter << 1 << true << false << true;
        // 0 lies below the one-based digits, so the default level stays. Subtracting one without a
        // range check would give -1.
        QTest::newRow("level digit 0 keeps default")
            << QByteArray("<trp:ViaPoint><trp:AdventurousLevel>0</trp:AdventurousLevel></trp:ViaPoint>") << true << true
            << shorter << 2 << true << false << true;
        QTest::newRow("level digit 7 keeps default")
            << QByteArray("<trp:ViaPoint><trp:AdventurousLevel>7</trp:AdventurousLevel></trp:ViaPoint>") << true << true
            << shorter << 2 << true << false << true;
        // The level is read directly under extensions too, and "Faster" gives 0. Without a
        // ViaPoint or ShapingPoint there is no hint, so the hint does not simply mean that some
        // trip element was found.
        QTest::newRow("level outside the via point")
            << QByteArray("<trp:AdventurousLevel>Faster</trp:AdventurousLevel>") << true << false << shorter << 0
            << true << false << true;
        // All three values are the opposite of the defaults. "TRUE" is read as true in any case,
        // and "no" is read as false.
        QTest::newRow("all three options")
            << QByteArray("<trp:ViaPoint/><gpxwl:AdventurousOptions><gpxwl:ScenicRoads>false</gpxwl:ScenicRoads>"
                          "<gpxwl:PopularPaths>TRUE</gpxwl:PopularPaths><gpxwl:HillsCurves>no</gpxwl:HillsCurves>"
                          "</gpxwl:AdventurousOptions>")
            << true << true << shorter << 2 << false << true << false;
        // An options element with one child does not reset the others: popular paths turns on,
        // while scenic roads and hills stay true from the defaults.
        QTest::newRow("one option, others from defaults")
            << QByteArray("<gpxwl:AdventurousOptions><gpxwl:PopularPaths>True</gpxwl:PopularPaths>"
                          "</gpxwl:AdventurousOptions>")
            << true << false << shorter << 2 << true << true << true;
        // Text other than "true" counts as false and does not fall back to the default. Scenic
        // roads is true by default, so the false expected here can only come from reading "1".
        QTest::newRow("digit is not true") << QByteArray("<gpxwl:AdventurousOptions><gpxwl:ScenicRoads>1"
                                                         "</gpxwl:ScenicRoads></gpxwl:AdventurousOptions>")
                                           << true << false << shorter << 2 << false << false << true;
        // The option counts only inside AdventurousOptions. Directly under extensions its "false"
        // changes nothing, and scenic roads keeps its default of true.
        QTest::newRow("option outside its container is ignored")
            << QByteArray("<gpxwl:ScenicRoads>false</gpxwl:ScenicRoads>") << true << false << shorter << 2 << true
            << false << true;
        // The prefix t is declared nowhere, so neither a namespace nor a known prefix ties these
        // elements to the trip extensions. The point stays a via point without a hint, and Direct
        // is not taken as its mode.
        QTest::newRow("other prefixes are not the dialect's")
            << QByteArray("<t:ShapingPoint/><t:ViaPoint><t:CalculationMode>Direct</t:CalculationMode></t:ViaPoint>")
            << true << false << shorter << 2 << true << false << true;
    }
    void routePointPreferences()
    {
        QFETCH(QByteArray, extensions);
        QFETCH(bool, via);
        QFETCH(bool, hint);
        QFETCH(int, mode);
        QFETCH(int, level);
        QFETCH(bool, scenic);
        QFETCH(bool, popular);
        QFETCH(bool, hills);
        // The row with no extensions leaves the element out altogether instead of writing an empty
        // one.
        const QByteArray ext = extensions.isEmpty() ? QByteArray() : "<extensions>" + extensions + "</extensions>";
        const auto p = readRoutePoint("<rtept lat=\"47.1\" lon=\"8.2\">" + ext + "</rtept>");
        QCOMPARE(p.isViaPoint, via);
        QCOMPARE(p.hasTripExtensionHint, hint);
        QCOMPARE(int(p.routingMode), mode);
        QCOMPARE(int(p.adventurousLevel), level);
        QCOMPARE(p.scenicRoads, scenic);
        QCOMPARE(p.popularPaths, popular);
        QCOMPARE(p.hillsAndCurves, hills);
        QCOMPARE(p.coordinate, (Coordinate { 47.1, 8.2 }));
    }

    void roadSnappingPoints()
    {
        // Five points, each with another form of the extension. In the first, the second rpt has a
        // longitude that is no number and the fourth has no position at all; both are skipped,
        // which leaves 1.1/2.1 and 1.3/2.3 in file order.
        const GPXImportDocument doc = read(
            "<rte><rtept lat=\"1\" lon=\"2\"><name> Start </name><sym>Flag</sym><extensions>"
            "<gpxx:RoutePointExtension><gpxx:Subclass>AQID/w==</gpxx:Subclass>"
            "<gpxx:rpt lat=\"1.1\" lon=\"2.1\"/><gpxx:rpt lat=\"1.2\" lon=\"east\"/><gpxx:rpt lat=\"1.3\" lon=\"2.3\"/>"
            "<gpxx:rpt/></gpxx:RoutePointExtension></extensions></rtept>"
            "<rtept lat=\"3\" lon=\"4\"><extensions><gpxx:RoutePointExtension>"
            "<gpxx:Subclass>AQID/w==</gpxx:Subclass></gpxx:RoutePointExtension></extensions></rtept>"
            "<rtept lat=\"5\" lon=\"6\"><extensions><gpxx:RoutePointExtension>"
            "<gpxx:Subclass>AQ\nID/w==</gpxx:Subclass><gpxx:rpt lat=\"5.5\" lon=\"6.5\"/></gpxx:RoutePointExtension>"
            "</extensions></rtept>"
            "<rtept lat=\"7\" lon=\"8\"><extensions><ns3:RoutePointExtension><ns3:rpt lat=\"7.5\" lon=\"8.5\"/>"
            "</ns3:RoutePointExtension></extensions></rtept>"
            "<rtept lat=\"9\" lon=\"10\"/></rte>");
        QCOMPARE(doc.routes.size(), 1);
        const auto& points = doc.routes[0].points;
        QCOMPARE(points.size(), 5);
        QCOMPARE(points[0].name, std::optional<QString>(QStringLiteral("Start")));
        QCOMPARE(points[0].symbol, std::optional<QString>(QStringLiteral("Flag")));
        QVERIFY(points[0].routePointExtension);
        QCOMPARE(points[0].routePointExtension->subPoints, (QList<Coordinate> { { 1.1, 2.1 }, { 1.3, 2.3 } }));
        // "AQID/w==" decodes to the four bytes 01 02 03 ff. The slash belongs to the standard
        // Base64 alphabet, and the last byte shows that the value is kept as bytes and not as
        // text.
        QCOMPARE(points[0].routePointExtension->subclass, std::optional<QByteArray>(QByteArray("\x01\x02\x03\xff")));
        QCOMPARE(points[0].extensionStatus, RoutePointExtensionStatus::available);
        // A subclass alone is no road shape.
        QVERIFY(!points[1].routePointExtension);
        QCOMPARE(points[1].extensionStatus, RoutePointExtensionStatus::missing);
        // A line break inside the Base64 text makes it unreadable; the points stay.
        QVERIFY(points[2].routePointExtension);
        QCOMPARE(points[2].routePointExtension->subclass, std::nullopt);
        QCOMPARE(points[2].routePointExtension->subPoints.size(), 1);
        // Garmin's namespace under another prefix is not recognised by name.
        QVERIFY(!points[3].routePointExtension);
        QCOMPARE(points[3].extensionStatus, RoutePointExtensionStatus::missing);
        // This point has no extension either, yet its status is available, while points 1 and 3
        // are missing. It is the last point of the route and has no extensions element at all.
        QCOMPARE(points[4].extensionStatus, RoutePointExtensionStatus::available);
    }

    // The application's own elements are known by their namespace: its prefixes bound to
    // another namespace stand for nothing of the application's.
    void theOwnPrefixesBoundElsewhereAreNoHints()
    {
        // Prefixes are bound on the elements themselves here, which overrides the root's bindings
        // for that element only. So the first rpt is foreign while its sibling, with the same
        // prefix, still belongs to the extension.
        const GPXImportDocument doc = read(
            "<rte><rtept lat=\"1\" lon=\"2\"><extensions><trp:ShapingPoint xmlns:trp=\"urn:other\"/>"
            "<gpxx:RoutePointExtension><gpxx:rpt xmlns:gpxx=\"urn:other\" lat=\"1.1\" lon=\"2.1\"/><gpxx:rpt "
            "lat=\"1.2\" lon=\"2.2\"/></gpxx:RoutePointExtension></extensions></rtept><rtept lat=\"3\" lon=\"4\">"
            "<extensions><t:ShapingPoint xmlns:t=\"http://www.garmin.com/xmlschemas/TripExtensions/v2\"/>"
            "</extensions></rtept></rte>");
        QCOMPARE(doc.routes.size(), 1);
        const auto& points = doc.routes[0].points;
        QCOMPARE(points.size(), 2);
        // The foreign ShapingPoint has no effect, so the point keeps the default of being a via
        // point.
        QVERIFY(points[0].isViaPoint);
        QVERIFY(!points[0].hasTripExtensionHint);
        QVERIFY(points[0].routePointExtension);
        QCOMPARE(points[0].routePointExtension->subPoints, (QList<Coordinate> { { 1.2, 2.2 } }));
        // The reverse case: prefix t is not one of the root's, but it is bound to a trip
        // extensions namespace, so the element is recognised. The root binds trp to the v1 name
        // and this is the v2 name, so both are accepted.
        QVERIFY(!points[1].isViaPoint);
        QVERIFY(points[1].hasTripExtensionHint);
    }

    // A child kept as written declares the prefixes it uses that only the elements around
    // it declare, so that it means the same wherever a writer puts it.
    void aKeptChildDeclaresItsPrefixes()
    {
        // The prefixes are declared in different places: f on the root, h on the waypoint, g
        // inside the kept child, and u nowhere. Only f and h have to be added when the child is
        // taken out of its surroundings.
        const QByteArray body = "<wpt lat=\"1\" lon=\"2\" xmlns:h=\"urn:h\"><name>W</name><f:a f:k=\"1\"><f:b/>"
                                "<g:c xmlns:g=\"urn:g\"><h:d/><g:e/></g:c></f:a><u:x/><f:z/></wpt>"
                                "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><f:hr>90</f:hr></trkpt></trkseg></trk>";
        // The root is edited in a copy, since gpxStart is shared by the other tests. The blank
        // after "<gpx" limits the match to the root's own tag.
        const GPXImportDocument doc
            = GPXImportParser(defaults())
                  .parse(QByteArray(gpxStart).replace("<gpx ", "<gpx xmlns:f=\"urn:f\" ") + body + "</gpx>");
        QCOMPARE(doc.waypoints.size(), 1);
        // The added declarations stand on the outermost kept element, before its attributes.
        // Siblings do not share them, so f:z declares f again. The binding of g stays on g:c where
        // it was written, and u:x is kept without a declaration as there is none to copy. Empty
        // elements are written as a start and an end tag.
        QCOMPARE(doc.waypoints[0].extraFieldsXML,
            std::optional<QString>(QStringLiteral(
                "<f:a xmlns:f=\"urn:f\" xmlns:h=\"urn:h\" f:k=\"1\"><f:b></f:b><g:c xmlns:g=\"urn:g\"><h:d></h:d>"
                "<g:e></g:e></g:c></f:a><u:x></u:x><f:z xmlns:f=\"urn:f\"></f:z>")));
        QCOMPARE(doc.tracks.size(), 1);
        QCOMPARE(doc.tracks[0].segments[0].points[0].extraFieldsXML,
            std::optional<QString>(QStringLiteral("<f:hr xmlns:f=\"urn:f\">90</f:hr>")));
    }

    void subclassBase64_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("padded") << QByteArray("AQI=") << QByteArray("\x01\x02") << true;
        // The length is given because the first byte is zero; without it QByteArray would stop
        // there and the expected value would be empty.
        QTest::newRow("surrounding blanks trimmed")
            << QByteArray("\n  AAEC  \n") << QByteArray("\x00\x01\x02", 3) << true;
        // Decoding is strict. Three characters without the closing "=" are refused, though a
        // lenient decoder would still get two bytes from them.
        QTest::newRow("missing padding") << QByteArray("AQI") << QByteArray() << false;
        // Four characters, so the length is right and only the "-" and "_" of the URL alphabet can
        // be the cause of the refusal.
        QTest::newRow("url alphabet") << QByteArray("AQ-_") << QByteArray() << false;
        QTest::newRow("padding inside") << QByteArray("AQ==AQ==") << QByteArray() << false;
    }
    void subclassBase64()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        // The rpt is needed in each row: a Subclass alone yields no extension, and the rows with
        // unreadable text could then not be told from a missing extension.
        const auto p = readRoutePoint("<rtept lat=\"1\" lon=\"2\"><extensions><gpxx:RoutePointExtension><gpxx:Subclass>"
            + text + "</gpxx:Subclass><gpxx:rpt lat=\"1\" lon=\"2\"/>"
            + "</gpxx:RoutePointExtension></extensions></rtept>");
        QVERIFY(p.routePointExtension);
        QCOMPARE(p.routePointExtension->subclass.has_value(), valid);
        if (valid)
            QCOMPARE(*p.routePointExtension->subclass, bytes);
    }

    void routes()
    {
        // Four routes: a complete one, one with neither name nor mode, one with a blank name and
        // another mode text, and one whose six points all fail. These have a latitude that is no
        // number, none at all, 95 degrees, "nan", an infinite longitude, and a leading blank in "
        // 1".
        const GPXImportDocument doc = read(
            "<rte><name>Alps &amp; Dolomites</name><extensions><trp:Trip><trp:TransportationMode>OFFROAD"
            "</trp:TransportationMode></trp:Trip></extensions><rtept lat=\"1\" "
            "lon=\"2\"><name>Pass</name></rtept></rte>"
            "<rte><rtept lat=\"1\" lon=\"2\"/></rte>"
            "<rte><name>  </name><extensions><trp:Trip><trp:TransportationMode>Bicycle</trp:TransportationMode>"
            "</trp:Trip></extensions></rte>"
            "<rte><name>Bad points</name><rtept lat=\"x\" lon=\"2\"/><rtept lon=\"2\"/><rtept lat=\"95\" lon=\"2\"/>"
            "<rtept lat=\"nan\" lon=\"2\"/><rtept lat=\"1\" lon=\"inf\"/><rtept lat=\" 1\" lon=\"2\"/></rte>");
        QCOMPARE(doc.routes.size(), 4);
        const GPXImportRoute& first = doc.routes[0];
        // The route point inside has a name of its own, "Pass"; it must not replace the name of
        // the route. The entity is resolved, so the name holds a plain "&".
        QCOMPARE(first.name, QStringLiteral("Alps & Dolomites"));
        QCOMPARE(first.disambiguatedName, first.name);
        QCOMPARE(first.resolvedName, first.name);
        QCOMPARE(first.transportationMode, GPXTransportationMode::offroad);
        QCOMPARE(first.points[0].name, std::optional<QString>(QStringLiteral("Pass")));
        // These are the values a freshly parsed route starts with. generateRoutePointExtensions is
        // already true while canGenerateRoutePointExtensions is false, so the first alone does not
        // tell that generating is possible.
        QCOMPARE(first.hasNameConflict, false);
        QCOMPARE(first.shouldImport, true);
        QCOMPARE(first.hasRoutePointExtensions, false);
        QCOMPARE(first.canGenerateRoutePointExtensions, false);
        QCOMPARE(first.matchedTrackName, std::nullopt);
        QCOMPARE(first.generateRoutePointExtensions, true);
        QCOMPARE(first.exportAsGPXRoute, true);
        QCOMPARE(first.exportAsTripFile, false);
        QCOMPARE(first.selectedVehicleProfileName, std::nullopt);
        // No name and no transport mode: the fixed name and the default mode.
        QCOMPARE(doc.routes[1].name, QStringLiteral("Unnamed Route"));
        QCOMPARE(doc.routes[1].transportationMode, GPXTransportationMode::automotive);
        // A blank name is kept as read (trimmed); any other mode text is motorcycling.
        QCOMPARE(doc.routes[2].name, QString());
        QCOMPARE(doc.routes[2].transportationMode, GPXTransportationMode::motorcycling);
        QVERIFY(doc.routes[2].points.isEmpty());
        // Points without a valid position are dropped; the route stays.
        QCOMPARE(doc.routes[3].name, QStringLiteral("Bad points"));
        QVERIFY(doc.routes[3].points.isEmpty());
        // Identity does not come from the content alone being present: two routes of one document
        // must be told apart by id.
        QVERIFY(first.id != doc.routes[1].id);
    }

    void waypoints()
    {
        // Six waypoints, of which four are read: latitude 91 is out of range and the last has no
        // latitude. The others are one with many fields, one bare, one with blank fields and one
        // with a CDATA name.
        const GPXImportDocument doc = read(
            "<wpt lat=\"46.5\" lon=\"7.25\"><ele>1200.5</ele><time>2024-05-01T08:30:00Z</time><name>Caf&#233; "
            "&lt;Berg&gt;</name><cmt> Fish &amp; chips </cmt><desc>View</desc><link href=\"a.jpg\"><type>image/jpeg"
            "</type></link><sym>Restaurant</sym><type>Food</type><sat/><extensions><gpxx:WaypointExtension>"
            "<gpxx:Proximity>50</gpxx:Proximity></gpxx:WaypointExtension><gpxwl:PoiSymbol>Custom:1234</gpxwl:PoiSymbol>"
            "</extensions></wpt>"
            "<wpt lat=\"46\" lon=\"7\"/>"
            "<wpt lat=\"46\" lon=\"7\"><name></name><cmt>  </cmt><gpxwl:PoiSymbol>Outside</gpxwl:PoiSymbol>"
            "<extensions><gpxwl:PoiSymbol/></extensions></wpt>"
            "<wpt lat=\"46\" lon=\"7\"><name><![CDATA[Fuel & Food]]></name></wpt>"
            "<wpt lat=\"91\" lon=\"7\"><name>Beyond the pole</name></wpt>"
            "<wpt lon=\"7\"><name>No latitude</name></wpt>");
        QCOMPARE(doc.waypoints.size(), 4);
        const GPXImportWaypoint& w = doc.waypoints[0];
        QCOMPARE(w.name, QStringLiteral("Café <Berg>"));
        QCOMPARE(w.editedName, w.name);
        QCOMPARE(w.coordinate, (Coordinate { 46.5, 7.25 }));
        QCOMPARE(w.symbol, std::optional<QString>(QStringLiteral("Restaurant")));
        QCOMPARE(w.resolvedSymbol, QStringLiteral("Restaurant"));
        QCOMPARE(w.poiSymbol, std::optional<QString>(QStringLiteral("Custom:1234")));
        QCOMPARE(w.comment, std::optional<QString>(QStringLiteral("Fish & chips")));
        QCOMPARE(w.description, std::optional<QString>(QStringLiteral("View")));
        // The comment field above is trimmed, but the kept XML has the blanks as written and "&"
        // escaped again. Name and symbol have fields of their own and are left out, as is the
        // extensions element; cmt and desc appear both here and in their fields.
        QCOMPARE(w.extraFieldsXML,
            std::optional<QString>(
                QStringLiteral("<ele>1200.5</ele><time>2024-05-01T08:30:00Z</time><cmt> Fish &amp; chips </cmt>"
                               "<desc>View</desc><link href=\"a.jpg\"><type>image/jpeg</type></link><type>Food</type>"
                               "<sat></sat>")));
        QCOMPARE(w.sourceType, WaypointSourceType::standalone);
        QCOMPARE(w.conflictResolution.has_value(), false);
        QCOMPARE(w.shouldImport, true);
        // The Proximity of 50 in the file does not reach these fields; the alert stays off with
        // its distance at 100.
        QCOMPARE(w.proximityAlertEnabled, false);
        QCOMPARE(w.proximityAlertDistance, 100);
        QCOMPARE(w.duplicateStatus, WaypointDuplicateStatus::none);

        const GPXImportWaypoint& bare = doc.waypoints[1];
        // No name element gives the fixed name, whereas an empty one, as in the next waypoint,
        // gives an empty name. The symbol follows the same idea in two fields: symbol stays unset
        // to show the file had none, and resolvedSymbol takes the default.
        QCOMPARE(bare.name, QStringLiteral("Waypoint"));
        QCOMPARE(bare.symbol, std::nullopt);
        QCOMPARE(bare.resolvedSymbol, QStringLiteral("Flag, Blue"));
        QCOMPARE(bare.extraFieldsXML, std::nullopt);
        QCOMPARE(bare.comment, std::nullopt);

        const GPXImportWaypoint& empty = doc.waypoints[2];
        QCOMPARE(empty.name, QString());
        QCOMPARE(empty.comment, std::nullopt); // blank text fills no comment
        QCOMPARE(empty.poiSymbol, std::nullopt); // the one outside extensions is captured, the empty one is none
        QCOMPARE(empty.extraFieldsXML,
            std::optional<QString>(QStringLiteral("<cmt>  </cmt><gpxwl:PoiSymbol>Outside</gpxwl:PoiSymbol>")));

        // CDATA is character data like any other.
        QCOMPARE(doc.waypoints[3].name, QStringLiteral("Fuel & Food"));
    }

    void tracks()
    {
        // Three tracks that keep their places even when they hold little: the second has neither
        // name nor segments. Only the point at latitude -91 is dropped, which leaves three in the
        // first segment.
        const GPXImportDocument doc = read(
            "<trk><name>Ride</name><trkseg>"
            "<trkpt lat=\"47\" lon=\"8\"><ele> 512.25 </ele><time>2024-05-01T08:30:00.125Z</time><sat>7</sat>"
            "<hdop>1.2</hdop><name>p1</name><extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>3</gpxtpx:speed>"
            "</gpxtpx:TrackPointExtension></extensions></trkpt>"
            "<trkpt lat=\"47.001\" lon=\"8.001\"><ele>high</ele><time>2024-05-01T08:30:01</time></trkpt>"
            "<trkpt lat=\"47.002\" lon=\"8.002\"><ele>nan</ele><time>2024-05-01 08:30:02Z</time></trkpt>"
            "<trkpt lat=\"-91\" lon=\"8\"/>"
            "</trkseg><trkseg/></trk>"
            "<trk/>"
            "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>");
        QCOMPARE(doc.tracks.size(), 3);
        const GPXImportTrack& ride = doc.tracks[0];
        QCOMPARE(ride.name, std::optional<QString>(QStringLiteral("Ride")));
        QCOMPARE(ride.shouldImport, true);
        QCOMPARE(ride.disambiguatedName, QString());
        QCOMPARE(ride.rpxSourceForRouteName, std::nullopt);
        // The empty trkseg is kept as a segment without points, so segment positions match the
        // file.
        QCOMPARE(ride.segments.size(), 2);
        QCOMPARE(ride.segments[1].points.size(), 0);
        const auto& pts = ride.segments[0].points;
        QCOMPARE(pts.size(), 3);
        QCOMPARE(pts[0].coordinate, (Coordinate { 47, 8 }));
        // The blanks around the number are trimmed here, unlike those in a lat or lon attribute,
        // where " 1" makes routes() drop the point.
        QCOMPARE(pts[0].elevation, std::optional<double>(512.25));
        QVERIFY(pts[0].time);
        // 08:30:00.125 UTC on that day; the last three digits show that the fraction of a second
        // is kept.
        QCOMPARE(pts[0].time->toMSecsSinceEpoch(), Q_INT64_C(1714552200125));
        // The elements without a field of their own are kept in file order. The extensions element
        // is not among them, and a point's name is kept here as XML.
        QCOMPARE(pts[0].extraFieldsXML,
            std::optional<QString>(QStringLiteral("<sat>7</sat><hdop>1.2</hdop><name>p1</name>")));
        // "high" is no number, and "nan" in the next point is refused too. An unreadable value
        // leaves its field empty, the point stays, and the text is not moved to the extra XML.
        QCOMPARE(pts[1].elevation, std::nullopt);
        QCOMPARE(pts[1].time, std::nullopt); // no zone designator
        QCOMPARE(pts[1].extraFieldsXML, std::nullopt);
        QCOMPARE(pts[2].elevation, std::nullopt);
        // This time has its zone, but a blank stands where the "T" belongs, so it is not accepted.
        QCOMPARE(pts[2].time, std::nullopt);
        QCOMPARE(doc.tracks[1].name, std::nullopt);
        QCOMPARE(doc.tracks[1].segments.size(), 0);
        QCOMPARE(doc.tracks[2].segments[0].points.size(), 1);
    }

    // From a device the file is read in pieces; a track of many points crosses many of
    // them and the growth of the point list, and every point must come out as from memory.
    void deviceReadMatchesMemoryRead()
    {
        // Enough points for tens of values to repeat in different rhythms: elevation every 1,000,
        // seconds every 60, and an extra element at every 9,999th point. A point that took a
        // neighbour's optional field would therefore differ.
        constexpr int count = 70'000;
        QByteArray body = "<trk><name>Long</name><trkseg>";
        for (int i = 0; i < count; ++i) {
            body += cformat("<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%d.5</ele><time>2024-05-01T%02d:%02d:%02dZ</time>%s"
                            "</trkpt>",
                47.0 + i * 1e-6, 8.0 - i * 1e-6, i % 1000, (i / 3600) % 24, (i / 60) % 60, i % 60,
                i % 9999 == 0 ? "<sat>4</sat>" : "")
                        .toUtf8();
        }
        body += "</trkseg></trk>";
        const QByteArray xml = gpxStart + body + "\n</gpx>\n";
        QBuffer device;
        device.setData(xml);
        QVERIFY(device.open(QIODevice::ReadOnly));
        // Both reads get the same bytes, as read() adds the same start and end as xml has.
        const GPXImportDocument fromDevice = GPXImportParser(defaults()).parse(device);
        const GPXImportDocument fromMemory = read(body);
        QCOMPARE(fromDevice.tracks.size(), 1);
        QCOMPARE(fromDevice.gpxOpenTag, fromMemory.gpxOpenTag);
        const QList<GPXTrackPoint>& a = fromDevice.tracks[0].segments[0].points;
        const QList<GPXTrackPoint>& b = fromMemory.tracks[0].segments[0].points;
        QCOMPARE(a.size(), count);
        QCOMPARE(b.size(), count);
        // Differences are counted first and compared once, so 70,000 points lead to a single
        // check.
        qsizetype different = 0;
        for (qsizetype i = 0; i < count; ++i) {
            if (a[i].coordinate != b[i].coordinate || a[i].elevation != b[i].elevation || a[i].time != b[i].time
                || a[i].extraFieldsXML != b[i].extraFieldsXML)
                ++different;
        }
        QCOMPARE(different, 0);
        // The expected position is formatted and parsed again like the input, because the
        // comparison is exact.
        QCOMPARE(a[69'999].coordinate,
            (Coordinate {
                cformat("%.7f", 47.0 + 69'999 * 1e-6).toDouble(), cformat("%.7f", 8.0 - 69'999 * 1e-6).toDouble() }));
        // 69,999 % 1,000 is 999, and the text adds ".5". The time below counts the point number in
        // seconds from midnight: 69,998 is less than a day of 86,400, so it is added unchanged.
        QCOMPARE(a[69'999].elevation, std::optional<double>(999.5));
        QCOMPARE(a[69'998].time->toSecsSinceEpoch(), Q_INT64_C(1714521600) + (69'998 % 86'400));
        QCOMPARE(a[9999].extraFieldsXML, std::optional<QString>(QStringLiteral("<sat>4</sat>")));

        QBuffer cut;
        // The last 40 bytes take the closing tags and reach into the time of the last point. The
        // input ends inside an open element, so even after 69,999 complete points the read must
        // throw instead of returning what it has.
        cut.setData(xml.left(xml.size() - 40));
        QVERIFY(cut.open(QIODevice::ReadOnly));
        QVERIFY_THROWS_EXCEPTION(GPXImportParserError, GPXImportParser(defaults()).parse(cut));
    }

    // Track tags inside comments are no tracks, and a point without a position is dropped:
    // the points still come out as written, from a file as from memory.
    void miscountedSegmentsReadAsWritten()
    {
        // A count of tags in the raw text would go wrong here: 50,000 track points stand in one
        // comment inside a segment that has five real ones.
        QByteArray fakes = "<!--";
        for (int i = 0; i < 50'000; ++i)
            fakes += "<trkpt lat=\"1\" lon=\"1\"/>";
        fakes += "-->";
        // The numbers run on across the three tracks: 0 to 29,999, then 30,000 to 69,999, then
        // 70,000 to 70,004. The point with only a longitude has no number and is the one to be
        // dropped.
        const QByteArray body = "<!-- <trkseg> --><trk><trkseg>" + numberedPoints(0, 30'000) + "</trkseg></trk>"
            + "<trk><trkseg>" + numberedPoints(30'000, 40'000) + "<trkpt lon=\"8\"/></trkseg></trk>" + "<trk><trkseg>"
            + numberedPoints(70'000, 5) + fakes + "</trkseg></trk>";
        const QByteArray xml = gpxStart + body + "\n</gpx>\n";
        // The folder is declared before the file, so the file is closed by its destructor before
        // the folder is removed.
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("ride.gpx")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(xml), xml.size());
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        const GPXImportDocument fromFile = GPXImportParser(defaults()).parse(file);
        const GPXImportDocument fromMemory = read(body);
        for (const GPXImportDocument* doc : { &fromFile, &fromMemory }) {
            QCOMPARE(doc->tracks.size(), 3);
            const QList<int> expected { 30'000, 40'000, 5 };
            // Starts again for each document but not for each track, which also proves that no
            // point moved into a neighbouring track.
            int index = 0;
            for (qsizetype t = 0; t < 3; ++t) {
                QCOMPARE(doc->tracks[t].segments.size(), 1);
                // Within this loop the name read means the point list and hides the helper
                // function.
                const QList<GPXTrackPoint>& read = doc->tracks[t].segments[0].points;
                QCOMPARE(read.size(), expected[t]);
                for (const GPXTrackPoint& point : read) {
                    if (point.elevation != std::optional<double>(index)
                        || point.coordinate != (Coordinate { cformat("%.6f", 40.0 + index * 1e-5).toDouble(), 8 }))
                        QFAIL(qPrintable(QStringLiteral("point %1 of track %2 differs").arg(index).arg(t)));
                    ++index;
                }
            }
        }
    }

    // Points outside any segment are dropped; the segments around them still come out as
    // written.
    void pointsOutsideSegmentsAreDropped()
    {
        // Points 0 to 19,999 and 110,000 to 139,999 stand directly in the track. The segments hold
        // 20,000 to 109,999 and 140,000 to 140,002, so the first and last elevations show a point
        // that slipped in or was lost at either end.
        for (int round = 0; round < 3; ++round) {
            const GPXImportDocument doc
                = read("<trk>" + numberedPoints(0, 20'000) + "<trkseg>" + numberedPoints(20'000, 90'000) + "</trkseg>"
                    + numberedPoints(110'000, 30'000) + "<trkseg>" + numberedPoints(140'000, 3) + "</trkseg></trk>");
            QCOMPARE(doc.tracks.size(), 1);
            QCOMPARE(doc.tracks[0].segments.size(), 2);
            const QList<GPXTrackPoint>& first = doc.tracks[0].segments[0].points;
            QCOMPARE(first.size(), 90'000);
            QCOMPARE(first.front().elevation, std::optional<double>(20'000));
            QCOMPARE(first.back().elevation, std::optional<double>(109'999));
            const QList<GPXTrackPoint>& second = doc.tracks[0].segments[1].points;
            QCOMPARE(second.size(), 3);
            QCOMPARE(second.front().elevation, std::optional<double>(140'000));
        }
    }

    // A track that opens inside another (a hand-joined or damaged file) stands where GPX
    // allows no track: it is left out with its points, and the outer one keeps its name and
    // every point of its own. Read
    // again and again after a large file, from memory and from a file, the tracks and the
    // waypoints after them come out the same each time.
    void trackInsideATrack_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("tracks");
        // The inner track takes 100,000 to 102,999 with it. The outer segments before and after it
        // remain two, hence two brackets.
        QTest::newRow("between segments") << "<trk><name>Outer</name><trkseg>" + numberedPoints(0, 100'000)
                + "</trkseg><trk><name>Inner</name><trkseg>" + numberedPoints(100'000, 3000) + "</trkseg></trk><trkseg>"
                + numberedPoints(103'000, 2000)
                + "</trkseg></trk>" << QStringLiteral("Outer[0-99999][103000-104999]");
        // The segment goes on after the inner track, so the two runs share one bracket. Two
        // brackets would mean that the inner closing tags had ended the outer segment.
        QTest::newRow("inside a segment")
            << "<trk><name>Outer</name><trkseg>" + numberedPoints(0, 60'000) + "<trk><name>Inner</name><trkseg>"
                + numberedPoints(60'000, 3000) + "</trkseg></trk>" + numberedPoints(63'000, 40'000) + "</trkseg></trk>"
            << QStringLiteral("Outer[0-59999|63000-102999]");
        // Point 50,000 is written by hand to hold the inner track. Its latitude must be the one
        // numberedLatitude() gives, 40.0 + 50,000 * 1e-5 = 40.5, or it would show as a bad point.
        // It has to survive although its extensions contain a whole track.
        QTest::newRow("inside a point's extensions") << "<trk><name>Outer</name><trkseg>" + numberedPoints(0, 50'000)
                + "<trkpt lat=\"40.500000\" lon=\"8\"><ele>50000</ele><extensions><trk><name>Inner</name><trkseg>"
                + numberedPoints(50'001, 3000) + "</trkseg></trk></extensions></trkpt>" + numberedPoints(53'001, 1000)
                + "</trkseg></trk>" << QStringLiteral("Outer[0-50000|53001-54000]");
        // Needs a true count of nesting: the end of the innermost track must not bring back 30 to
        // 39, which belong to the middle one. The outer track also stays unnamed and does not take
        // the name found inside.
        QTest::newRow("unnamed inside unnamed, twice over") << "<trk><trkseg>" + numberedPoints(0, 10) + "<trk><trkseg>"
                + numberedPoints(10, 10) + "<trk><name>Innermost</name><trkseg>" + numberedPoints(20, 10)
                + "</trkseg></trk>" + numberedPoints(30, 10) + "</trkseg></trk>" + numberedPoints(40, 10)
                + "</trkseg></trk>" << QStringLiteral("(unnamed)[0-9|40-49]");
    }
    void trackInsideATrack()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, tracks);
        // The latitude repeats after 80 waypoints to stay within range, so Stop 85 is at 5.5. The
        // names are unique, which makes a shifted list visible. They follow the track, so they
        // also show that reading went back to the document level after the inner track closed.
        QByteArray waypoints;
        for (int i = 0; i < 1200; ++i)
            waypoints += cformat("<wpt lat=\"%d.5\" lon=\"7\"><name>Stop %d</name></wpt>\n", i % 80, i).toUtf8();
        const QByteArray xml = gpxStart + body + waypoints + "\n</gpx>\n";
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("joined.gpx")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(xml), xml.size());
        file.close();

        // A large file first, whose memory the later reads find free.
        static const QByteArray large = "<trk><trkseg>" + numberedPoints(0, 200'000) + "</trkseg></trk>";
        QCOMPARE(read(large).tracks[0].segments[0].points.size(), 200'000);
        // Even rounds read from memory and odd ones from the file. The file is closed each time,
        // so the next open starts at its beginning again.
        for (int round = 0; round < 6; ++round) {
            GPXImportDocument doc;
            if (round % 2 == 0) {
                doc = GPXImportParser(defaults()).parse(xml);
            } else {
                QVERIFY(file.open(QIODevice::ReadOnly));
                doc = GPXImportParser(defaults()).parse(file);
                file.close();
            }
            QCOMPARE(describeTracks(doc), tracks);
            QCOMPARE(doc.waypoints.size(), 1200);
            for (int i = 0; i < 1200; ++i) {
                const GPXImportWaypoint& waypoint = doc.waypoints[i];
                if (waypoint.name != QStringLiteral("Stop %1").arg(i)
                    || waypoint.coordinate != (Coordinate { i % 80 + 0.5, 7 }))
                    QFAIL(qPrintable(QStringLiteral("waypoint %1 of round %2 differs").arg(i).arg(round)));
            }
        }
    }

    void metadata()
    {
        // The name inside author comes after the name of the metadata and must not replace it.
        const GPXImportDocument doc = read(
            "<metadata><name>Summer tour</name><desc>Five days</desc><author><name>Ann</name></author>"
            "<time>2024-06-01T10:00:00+02:00</time><link href=\"https://example.org/?a=1&amp;b=2\"/></metadata>");
        QVERIFY(doc.metadata);
        QCOMPARE(doc.metadata->name, std::optional<QString>(QStringLiteral("Summer tour")));
        QCOMPARE(doc.metadata->description, std::optional<QString>(QStringLiteral("Five days")));
        // The author is a person; its name names the author, as the import writes it.
        QCOMPARE(doc.metadata->author, std::optional<QString>(QStringLiteral("Ann")));
        // 10:00 at an offset of +02:00 is 08:00 UTC, and that is the instant compared here.
        QCOMPARE(doc.metadata->time->toMSecsSinceEpoch(), Q_INT64_C(1717228800000));
        // Unlike the extra XML of a waypoint, the raw text keeps every child, including those with
        // a field of their own.
        QCOMPARE(doc.metadata->rawXML,
            std::optional<QString>(QStringLiteral(
                "<name>Summer tour</name><desc>Five days</desc><author><name>Ann</name></author>"
                "<time>2024-06-01T10:00:00+02:00</time><link href=\"https://example.org/?a=1&amp;b=2\"></link>")));
        QCOMPARE(read("<wpt lat=\"1\" lon=\"2\"/>").metadata, std::nullopt);
        // An empty element still gives a metadata value, only without raw XML. That tells it from
        // a file with no metadata element.
        QCOMPARE(read("<metadata/>").metadata->rawXML, std::nullopt);
    }

    void gpxOpenTag()
    {
        // The tag is written anew from the parsed attributes: entities are escaped again, the
        // apostrophe stays plain, the attributes and the namespace declaration keep their order,
        // and the self-closing root becomes an opening tag.
        const GPXImportDocument doc = GPXImportParser(defaults())
                                          .parse("<gpx creator=\"A &amp; B &quot;Tours&quot; &lt;x&gt; it's\" "
                                                 "version=\"1.1\" xmlns:ns3=\"urn:x\"/>");
        QCOMPARE(doc.gpxOpenTag,
            std::optional<QString>(QStringLiteral(
                "<gpx creator=\"A &amp; B &quot;Tours&quot; &lt;x&gt; it's\" version=\"1.1\" xmlns:ns3=\"urn:x\">")));
        // Only a gpx root has its tag kept.
        QCOMPARE(
            GPXImportParser(defaults()).parse("<other><wpt lat=\"1\" lon=\"2\"/></other>").gpxOpenTag, std::nullopt);
    }

    void emptyAndForeignDocuments()
    {
        // Well-formed XML with another root is no error: the result is an empty document, so a
        // caller has to look at its content to notice a foreign file.
        const GPXImportDocument doc = GPXImportParser(defaults()).parse("<kml><Placemark/></kml>");
        QVERIFY(doc.waypoints.isEmpty() && doc.routes.isEmpty() && doc.tracks.isEmpty());
        QCOMPARE(doc.metadata, std::nullopt);
    }

    void undeclaredPrefixesAreRead()
    {
        // With no binding for trp at all, the prefix itself is enough. Together with the test of
        // prefixes bound elsewhere this gives the rule: a declared namespace decides, and the
        // prefix counts only when none is declared.
        const auto doc = GPXImportParser(defaults())
                             .parse("<gpx><rte><rtept lat=\"1\" "
                                    "lon=\"2\"><extensions><trp:ShapingPoint/></extensions></rtept></rte></gpx>");
        QCOMPARE(doc.routes[0].points[0].isViaPoint, false);
    }

    void malformedFiles_data()
    {
        // Each row must fail as XML. Values that are merely wrong do not belong here, since the
        // parser drops those and goes on.
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("unclosed") << gpxStart + "<wpt lat=\"1\" lon=\"2\">";
        QTest::newRow("crossed tags") << gpxStart + "<wpt><name></wpt></name></gpx>";
        QTest::newRow("not xml") << QByteArray("lat,lon\n1,2\n");
        QTest::newRow("empty") << QByteArray();
        // XML itself defines only amp, lt, gt, apos and quot. "&uuml;" is known from HTML and has
        // no declaration here, so the document is not well formed.
        QTest::newRow("bad entity") << gpxStart + "<wpt lat=\"1\" lon=\"2\"><name>&uuml;</name></wpt></gpx>";
    }
    void malformedFiles()
    {
        QFETCH(QByteArray, xml);
        try {
            GPXImportParser(defaults()).parse(xml);
            // Reached only if nothing was thrown. An exception of another type is not caught below
            // and does not count as the expected failure.
            QFAIL("parsed");
        } catch (const GPXImportParserError& e) {
            QCOMPARE(e.kind(), GPXImportParserError::Kind::parsingFailed);
            QVERIFY(e.errorDescription().startsWith(QStringLiteral("Failed to parse GPX file: ")));
            // Only checks that some explanation is there; the exact wording is left open.
            QVERIFY(e.reason().size() > 10);
        }
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included at the end, after the class is complete.
WL_TEST_MAIN(GPXImportParserTest)
#include "tst_GPXImportParser.moc"
