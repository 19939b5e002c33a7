#include "formats/gpx/GPXAnalysisParser.h"
#include "formats/gpx/GPXImportParserError.h"
#include "formats/gpx/GeodesicDistance.h"
#include "formats/gpx/TrackProximityIndex.h"
#include "platform/CLocale.h"
#include "platform/FinderOrder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

using namespace wl;

namespace {

using Points = QList<Coordinate>;

// A point `metres` from 46 N 7 E on the bearing (radians; flat-earth steps, fine at these
// distances).
Coordinate near(double metres, double bearing)
{
    const double metresPerDegree = 6371008.8 * M_PI / 180.0;
    const double eastScale = std::cos(46.0 * M_PI / 180.0);
    return Coordinate { 46.0 + metres * std::cos(bearing) / metresPerDegree,
        7.0 + metres * std::sin(bearing) / (metresPerDegree * eastScale) };
}

QByteArray pointsXml(const char* element, const Points& points)
{
    QByteArray out;
    for (const Coordinate& p : points)
        out += cformat("<%s lat=\"%.9f\" lon=\"%.9f\"/>", element, p.latitude, p.longitude).toUtf8();
    return out;
}

QByteArray rte(const QByteArray& name, const Points& points)
{
    return "<rte><name>" + name + "</name>" + pointsXml("rtept", points) + "</rte>";
}

QByteArray trk(const QByteArray& name, const QList<Points>& segments)
{
    QByteArray out = "<trk>";
    if (!name.isNull())
        out += "<name>" + name + "</name>";
    for (const Points& s : segments)
        out += "<trkseg>" + pointsXml("trkpt", s) + "</trkseg>";
    return out + "</trk>";
}

GPXAnalysisResult analyse(const QByteArray& body, double tolerance = 10)
{
    return GPXAnalysisParser(QStringLiteral("tour.gpx"), tolerance).parse("<gpx>" + body + "</gpx>");
}

// Points about every 5 m northwards from (47, 8): close enough for a 10 m tolerance.
Points line(double startLat, int count, double stepDegrees = 0.000045)
{
    Points out;
    for (int i = 0; i < count; ++i)
        out << Coordinate { startLat + i * stepDegrees, 8.0 };
    return out;
}

// Routes through five spots 1 km apart and tracks that each pass four of them (track i leaves
// out spot i mod 5), the points of both within `jitter` metres of the spots; with `whole`, one
// more track at the end passes all five.
QByteArray routesThroughSpotsTracksPassInParts(int count, double jitter, bool whole)
{
    const auto spot = [jitter](int s, int i) {
        const Coordinate centre = near(1000.0 * s, M_PI / 2);
        const Coordinate offset = near(jitter * std::abs(std::sin(i * 7.0 + s)), i * 1.3 + s);
        return Coordinate { centre.latitude + offset.latitude - 46.0, centre.longitude + offset.longitude - 7.0 };
    };
    QByteArray gpx = "<gpx>";
    for (int i = 0; i < count; ++i) {
        Points route;
        for (int s = 0; s < 5; ++s)
            route << spot(s, i);
        gpx += rte("R" + QByteArray::number(i), route);
    }
    for (int i = 0; i < count; ++i) {
        Points track;
        for (int s = 0; s < 5; ++s) {
            if (s != i % 5)
                track << spot(s, i + 1);
        }
        gpx += trk("T" + QByteArray::number(i), { track });
    }
    if (whole) {
        Points track;
        for (int s = 0; s < 5; ++s)
            track << spot(s, count + 1);
        gpx += trk("Whole", { track });
    }
    return gpx + "</gpx>";
}

// The first track in file order with a point within the tolerance of every route point, each
// distance measured: what the analysis must find for a route named as no track.
QString firstCarryingTrack(const Points& route, const QList<QPair<QString, Points>>& tracks, double tolerance)
{
    for (const auto& [name, points] : tracks) {
        const bool carries = std::all_of(route.begin(), route.end(), [&](const Coordinate& r) {
            return std::any_of(points.begin(), points.end(),
                [&](const Coordinate& t) { return geodesicDistance(r, t) <= tolerance; });
        });
        if (carries)
            return name;
    }
    return QStringLiteral("-");
}

// Routes and tracks through four spots 1 km apart, each point a random distance of up to
// `spread` metres from its spot (evenly over the disc). Each track passes each spot with a
// chance of four in five, with one or two points there; every other route has six to ten
// points at spots chosen at random, the others follow a track's points moved by up to half
// the spread, so that some lie on a track and many miss one by a little.
QByteArray randomCrowds(quint32 seed, double spread, int routeCount, int trackCount)
{
    QRandomGenerator rng(seed);
    const auto around = [&](const Coordinate& centre, double radius) {
        const Coordinate offset = near(radius * std::sqrt(rng.generateDouble()), 2.0 * M_PI * rng.generateDouble());
        return Coordinate { centre.latitude + offset.latitude - 46.0, centre.longitude + offset.longitude - 7.0 };
    };
    const auto spot = [](int s) { return near(1000.0 * s, M_PI / 2); };
    QList<Points> tracks;
    for (int i = 0; i < trackCount; ++i) {
        Points track;
        for (int s = 0; s < 4; ++s) {
            if (rng.bounded(5) == 0)
                continue;
            const int count = 1 + int(rng.bounded(2));
            for (int p = 0; p < count; ++p)
                track << around(spot(s), spread);
        }
        tracks << track;
    }
    QByteArray gpx = "<gpx>";
    for (int i = 0; i < routeCount; ++i) {
        Points route;
        const Points& followed = tracks[qsizetype(rng.bounded(trackCount))];
        if (i % 2 == 1 && !followed.isEmpty()) {
            for (const Coordinate& p : followed)
                route << around(p, spread / 2);
        } else {
            const int count = 6 + int(rng.bounded(5));
            for (int p = 0; p < count; ++p)
                route << around(spot(int(rng.bounded(4))), spread);
        }
        gpx += rte("R" + QByteArray::number(i), route);
    }
    for (int i = 0; i < trackCount; ++i)
        gpx += trk("T" + QByteArray::number(i), { tracks[i] });
    return gpx + "</gpx>";
}

// Two routes with a point each in one cell of the proximity index's grid, 10.5 m apart,
// just south of a boundary between two rows of the index's degree grid at a tolerance of
// 10 m: the first is asked about before any point north of the boundary is filed, the
// second carried by a track whose point there lies within the tolerance of its point alone.
// Crowds of tracks pass both points and a spot 1 km east, so both routes are matched among
// the tracks around their points.
QByteArray routesInOneCellAcrossARowOfTheDegreeGrid()
{
    constexpr double metresPerDegree = 6371008.8 * M_PI / 180.0;
    const double eastScale = std::cos(46.0 * M_PI / 180.0);
    // Rows four reaches high from the south pole, as the index files points at 10 m.
    const double outside = 2.0 * std::sin((10.0 * 1.01 + 0.5) / 6371008.8 / 2.0);
    const double reach = 2.0 * std::asin(outside / 2.0) * 180.0 / M_PI * (1.0 + 1e-9) + 1e-9;
    const double firstRow = std::ceil(136.0 / (4.0 * reach));
    double boundary = 0;
    const auto at = [&](double north, double east) {
        return Coordinate { boundary + north / metresPerDegree, 7.0 + east / (metresPerDegree * eastScale) };
    };
    // The first boundary northwards, and place along it, where the two points share a cell.
    const TrackProximityIndex cells(QList<Coordinate> {}, 10);
    double east = 0;
    for (int row = 0; row < 100; ++row) {
        boundary = -90.0 + (firstRow + row) * 4.0 * reach;
        for (east = 0; east < 20; east += 0.7) {
            if (cells.neighbourhoodOf(at(-13, east)).cell == cells.neighbourhoodOf(at(-2.5, east)).cell)
                break;
        }
        if (east < 20)
            break;
    }
    const Coordinate first = at(-13, east);
    const Coordinate second = at(-2.5, east);
    const Coordinate spot = at(-13, east + 1000);
    QByteArray gpx = "<gpx>" + rte("R1", { first, spot }) + rte("R2", { second, spot });
    for (int i = 0; i < 10; ++i)
        gpx += trk("C" + QByteArray::number(i), { { at(-13 + 0.02 * i, east), at(-13, east + 1000 + 0.02 * i) } });
    for (int i = 0; i < 10; ++i)
        gpx += trk("D" + QByteArray::number(i), { { at(-2.5 + 0.02 * i, east) } });
    return gpx + trk("T", { { at(6, east), spot } }) + "</gpx>";
}

QStringList hintLines(const GPXAnalysisResult& r)
{
    QStringList out;
    for (const AnalysisHint& h : r.hints) {
        static const char* states[] = { "found", "notFound", "canBeGenerated", "leftOut" };
        out << h.key.displayText() + u'|' + QLatin1String(states[int(h.state)])
                + (h.detail ? u'|' + *h.detail : QString());
    }
    return out;
}

} // namespace

class GPXAnalysisParserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void emptyDocument()
    {
        const GPXAnalysisResult r = analyse("");
        QCOMPARE(r.sourceFileName, QStringLiteral("tour.gpx"));
        QCOMPARE(r.waypointCount, 0);
        QVERIFY(r.waypointSymbols.isEmpty() && r.routes.isEmpty() && r.tracks.isEmpty());
        QCOMPARE(r.hasGarminGpxExtensions, false);
        QCOMPARE(r.hasGarminTripExtension, false);
        QCOMPARE(hintLines(r),
            QStringList({ "Garmin GPX Extensions|notFound", "Garmin Trip Extension|notFound",
                "Route Point Extensions (road snapping)|notFound", "Subclass Nodes|notFound",
                "Adventurous Level|notFound", "Waypoints|notFound", "Routes|notFound", "Tracks|notFound" }));
        QCOMPARE(r.hints[5].key, AnalysisHintKey::waypointsPresent(0));
        QCOMPARE(r.hints[6].key, AnalysisHintKey::routesPresent(0));
        QCOMPARE(r.hints[7].key, AnalysisHintKey::tracksPresent(0));
        QSet<QUuid> ids;
        for (const AnalysisHint& h : r.hints)
            ids.insert(h.id);
        QCOMPARE(ids.size(), 8);
    }

    void hintIdsAreMadeWithEachAnalysis()
    {
        const QByteArray body = rte("R", line(47.0, 3)) + trk("T", { line(47.0, 3) });
        const GPXAnalysisResult first = analyse(body);
        const GPXAnalysisResult second = analyse(body);
        QCOMPARE(hintLines(second), hintLines(first));
        QSet<QUuid> ids;
        for (const GPXAnalysisResult* r : { &first, &second }) {
            for (const AnalysisHint& h : r->hints) {
                QVERIFY(!h.id.isNull());
                ids.insert(h.id);
            }
        }
        // Every line of both checklists is its own, also between two readings of one file.
        QCOMPARE(ids.size(), first.hints.size() + second.hints.size());
    }

    void waypointsAndSymbols()
    {
        const GPXAnalysisResult r
            = analyse("<wpt lat=\"1\" lon=\"2\"><sym>b</sym></wpt><wpt lat=\"1\" lon=\"2\"><sym> a </sym></wpt>"
                      "<wpt><sym>b</sym></wpt><wpt lat=\"x\"><sym>Lost</sym><name>no position</name></wpt>"
                      "<wpt lat=\"1\" lon=\"2\"><sym>Z</sym></wpt><wpt lat=\"1\" lon=\"2\"><sym>Caf\xc3\xa9</sym></wpt>"
                      "<wpt lat=\"1\" lon=\"2\"><sym>Cafe\xcc\x81</sym></wpt>"
                      "<rte><rtept lat=\"1\" lon=\"2\"><sym>RouteSym</sym></rtept></rte>");
        // The two without a position are what the import leaves out: neither they nor a
        // symbol only they carry are counted.
        QCOMPARE(r.waypointCount, 5);
        QCOMPARE(r.waypointsWithoutPosition, 2);
        QCOMPARE(r.waypointSymbols, QStringList({ QStringLiteral("Caf\u00e9"), "Z", "a", "b" }));
        QCOMPARE(r.hints[5].key.displayText(), QStringLiteral("5 Waypoint(s)"));
        QCOMPARE(r.hints[5].state, AnalysisHint::State::found);
        QCOMPARE(r.hints.last().key.displayText(), QStringLiteral("2 waypoints without a valid position were left out"));
        QCOMPARE(r.hints.last().state, AnalysisHint::State::leftOut);
    }

    void routeDescriptors()
    {
        const GPXAnalysisResult r = analyse(
            "<rte><name>  </name><rtept lat=\"1\" lon=\"2\"><name>Point name</name></rtept><rtept lon=\"2\"/>"
            "<extensions><gpxx:RouteExtension/><trp:Trip><trp:TransportationMode>OffRoad</trp:TransportationMode>"
            "</trp:Trip></extensions></rte>"
            "<rte><extensions><x:TransportationMode>Hovercraft</x:TransportationMode></extensions>"
            "<rtept lat=\"1\" lon=\"2\"><extensions><ns3:RoutePointExtension><ns3:Subclass>AA==</ns3:Subclass>"
            "<ns3:rpt lat=\"1\" lon=\"2\"/></ns3:RoutePointExtension><trp:ViaPoint><trp:AdventurousLevel>2"
            "</trp:AdventurousLevel></trp:ViaPoint></extensions></rtept></rte>"
            "<rte><name>Plain</name></rte>"
            + trk("Any", { line(1, 3) }));
        QCOMPARE(r.routes.size(), 3);
        const GPXRouteDescriptor& first = r.routes[0];
        QCOMPARE(first.name, QStringLiteral("Unnamed Route"));
        QCOMPARE(first.routePointCount, 1);
        QCOMPARE(first.hasRouteExtension, true);
        QCOMPARE(first.hasRoutePointExtensions, false);
        QCOMPARE(first.transportationMode, std::optional(GPXTransportationMode::offroad));
        const GPXRouteDescriptor& second = r.routes[1];
        QCOMPARE(second.name, QStringLiteral("Unnamed Route"));
        QCOMPARE(second.transportationMode, std::optional(GPXTransportationMode::motorcycling));
        QCOMPARE(second.hasRoutePointExtensions, true);
        QCOMPARE(second.hasSubclassNodes, true);
        QCOMPARE(second.hasAdventurousLevelFields, true);
        QCOMPARE(second.rpxCorrelation.has_value(), false); // it has its own road shapes
        QCOMPARE(r.routes[2].transportationMode, std::nullopt);
        QCOMPARE(r.routes[2].rpxCorrelation.has_value(), false); // no points
        QCOMPARE(r.hasGarminGpxExtensions, true);
        QCOMPARE(r.hasGarminTripExtension, true);
        QCOMPARE(hintLines(r),
            QStringList({ "Garmin GPX Extensions|found", "Garmin Trip Extension|found",
                "Route Point Extensions (road snapping)|found", "Subclass Nodes|found", "Adventurous Level|found",
                "Waypoints|notFound", "3 Route(s)|found", "1 Track(s)|found" }));
    }

    // An end tag reads the text since the last tag of any kind, however the XML parser
    // hands it over; text around other elements never reaches it.
    void namesReadTheTextSinceTheLastTag_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("routeName");
        QTest::addColumn<QString>("trackName");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("plain") << QByteArray("Pass") << "Pass"
                               << "Pass"
                               << "Pass";
        QTest::newRow("split by a comment") << QByteArray(" Pa<!-- x -->ss ") << "Pass"
                                            << "Pass"
                                            << "Pass";
        QTest::newRow("after a child element") << QByteArray("Lost<b>x</b> Pass <c/>") << "Unnamed Route" << ""
                                               << "";
        QTest::newRow("text after a child element") << QByteArray("Lost<b>x</b> Pass ") << "Pass"
                                                    << "Pass"
                                                    << "Pass";
        QTest::newRow("CDATA and references") << QByteArray("<![CDATA[A&B]]> &amp; &#x43;") << "A&B & C"
                                              << "A&B & C"
                                              << "A&B & C";
    }
    void namesReadTheTextSinceTheLastTag()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, routeName);
        QFETCH(QString, trackName);
        QFETCH(QString, symbol);
        // Text in front of and behind the elements that read it is no part of it.
        const GPXAnalysisResult r = analyse("<wpt lat=\"1\" lon=\"2\">stray<sym>" + name
            + "</sym>stray</wpt><rte>stray<ele>9</ele><name>" + name + "</name>stray<extensions><trp:Trip>"
            + "<trp:TransportationMode>x<y/>Offroad</trp:TransportationMode></trp:Trip></extensions></rte>"
            + "<trk>stray<name>" + name + "</name>stray<trkseg><trkpt lat=\"1\" lon=\"2\"><ele>5</ele>"
            + "</trkpt></trkseg></trk>");
        QCOMPARE(r.routes.size(), 1);
        QCOMPARE(r.routes[0].name, routeName);
        QCOMPARE(r.routes[0].transportationMode, std::optional(GPXTransportationMode::offroad));
        QCOMPARE(r.tracks.size(), 1);
        QCOMPARE(r.tracks[0].name, std::optional(trackName));
        QCOMPARE(r.waypointSymbols, symbol.isEmpty() ? QStringList() : QStringList { symbol });
    }

    void trackDescriptors()
    {
        const GPXAnalysisResult r = analyse(
            "<trk><name>Day 1</name><trkseg><trkpt lat=\"1\" lon=\"2\"><name>not the track</name></trkpt>"
            "<trkpt lat=\"1\" lon=\"nan\"/></trkseg><trkseg/><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>"
            "<trk/><gpx:trk xmlns:gpx=\"http://www.topografix.com/GPX/1/1\"><gpx:name></gpx:name></gpx:trk>"
            "<wpt lat=\"1\" lon=\"2\"><extensions><gpxx:WaypointExtension/></extensions></wpt>");
        QCOMPARE(r.tracks.size(), 3);
        QCOMPARE(r.tracks[0].name, std::optional<QString>(QStringLiteral("Day 1")));
        QCOMPARE(r.tracks[0].segmentCount, 3);
        QCOMPARE(r.tracks[0].totalPointCount, 2);
        QCOMPARE(r.tracks[1].name, std::nullopt);
        QCOMPARE(r.tracks[2].name, std::optional<QString>(QString()));
        QCOMPARE(r.hasGarminGpxExtensions, true);
        QCOMPARE(r.hasGarminTripExtension, false);
    }

    void correlation_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("matches"); // per route: "-" no result, else "track|canGenerate"
        QTest::addColumn<QStringList>("sources"); // per track: rpxSourceForRouteName or "-"
        QTest::addColumn<QStringList>("rpxHints");

        const Points route = line(47.0, 4, 0.0003);
        const Points onRoute = line(47.0, 200);
        const Points elsewhere = line(48.0, 200);

        QTest::newRow("name match, case and spaces ignored")
            << rte("Pass Road", route) + trk("  pass road ", { onRoute }) << QStringList { "pass road|true" }
            << QStringList { "Pass Road" }
            << QStringList {
                   "Route point extensions can be generated for \"Pass Road\"|canBeGenerated|Matched track: pass road"
               };
        QTest::newRow("name match off the road stops the search")
            << rte("Pass Road", route) + trk("PASS ROAD", { elsewhere }) + trk("Other", { onRoute })
            << QStringList { "PASS ROAD|false" } << QStringList { "-", "-" } << QStringList {};
        QTest::newRow("no name match: first track the route lies on")
            << rte("Morning", route) + trk("First", { elsewhere }) + trk("Second", { onRoute })
            << QStringList { "Second|true" } << QStringList { "-", "Morning" }
            << QStringList {
                   "Route point extensions can be generated for \"Morning\"|canBeGenerated|Matched track: Second"
               };
        QTest::newRow("no name match and on no track") << rte("Morning", route) + trk("First", { elsewhere })
                                                       << QStringList { "-" } << QStringList { "-" } << QStringList {};
        QTest::newRow("unnamed track")
            << rte("Morning", route) + trk(QByteArray(), { onRoute }) << QStringList { "(none)|true" }
            << QStringList { "-" }
            << QStringList {
                   "Route point extensions can be generated for \"Morning\"|canBeGenerated|Matched track: unnamed"
               };
        QTest::newRow("one point beyond the tolerance")
            << rte("Morning", route + Points { { 47.01, 8.0 } }) + trk("T", { onRoute }) << QStringList { "-" }
            << QStringList { "-" } << QStringList {};
        QTest::newRow("track without points fails by name")
            << rte("Ride", route) + trk("Ride", {}) << QStringList { "Ride|false" } << QStringList { "-" }
            << QStringList {};
        QTest::newRow("later route wins the track")
            << rte("A", route) + rte("B", route) + trk("T", { onRoute }) << QStringList { "T|true", "T|true" }
            << QStringList { "B" }
            << QStringList { "Route point extensions can be generated for \"A\"|canBeGenerated|Matched track: T",
                   "Route point extensions can be generated for \"B\"|canBeGenerated|Matched track: T" };
        QTest::newRow("all segments of a track count")
            << rte("R", line(47.0, 2, 0.0003) + line(48.0, 2, 0.0003)) + trk("T", { line(47.0, 10), line(48.0, 10) })
            << QStringList { "T|true" } << QStringList { "R" }
            << QStringList { "Route point extensions can be generated for \"R\"|canBeGenerated|Matched track: T" };
        QTest::newRow("no tracks") << rte("R", route) << QStringList { "-" } << QStringList {} << QStringList {};
        QTest::newRow("of two tracks under the route, the first in the file")
            << rte("R", route) + trk("Away", { elsewhere }) + trk("Early", { onRoute }) + trk("Late", { onRoute })
            << QStringList { "Early|true" } << QStringList { "-", "R", "-" }
            << QStringList { "Route point extensions can be generated for \"R\"|canBeGenerated|Matched track: Early" };
        QTest::newRow("near the first point only is no match")
            << rte("R", route) + trk("Start", { line(47.0, 2) }) << QStringList { "-" } << QStringList { "-" }
            << QStringList {};
        QTest::newRow("points outside a track before it belong to no track")
            << rte("R", route) + "<trkseg>" + pointsXml("trkpt", onRoute) + "</trkseg>" + trk("T", { elsewhere })
            << QStringList { "-" } << QStringList { "-" } << QStringList {};
        QTest::newRow("points outside a track after the last belong to no track")
            << rte("R", route) + trk("T", { elsewhere }) + "<trkseg>" + pointsXml("trkpt", onRoute) + "</trkseg>"
            << QStringList { "-" } << QStringList { "-" } << QStringList {};
        QTest::newRow("a track inside a track is left out")
            << rte("R", route) + trk("T", { elsewhere }) + "<trk><name>Open</name><trkseg>"
                + pointsXml("trkpt", onRoute) + "</trkseg><trk></trk></trk>"
            << QStringList { "Open|true" } << QStringList { "-", "R" }
            << QStringList { "Route point extensions can be generated for \"R\"|canBeGenerated|Matched track: Open" };
        QTest::newRow("a route after the tracks")
            << trk("Away", { elsewhere }) + trk("T", { onRoute }) + rte("R", route) << QStringList { "T|true" }
            << QStringList { "-", "R" }
            << QStringList { "Route point extensions can be generated for \"R\"|canBeGenerated|Matched track: T" };
        QTest::newRow("a route between the tracks")
            << trk("Early", { onRoute }) + rte("R", route) + trk("Late", { onRoute }) << QStringList { "Early|true" }
            << QStringList { "R", "-" }
            << QStringList { "Route point extensions can be generated for \"R\"|canBeGenerated|Matched track: Early" };
        QTest::newRow("two tracks of one name: the first")
            << rte("R", route) + trk("r", { elsewhere }) + trk("R", { onRoute }) << QStringList { "r|false" }
            << QStringList { "-", "-" } << QStringList {};
    }
    void correlation()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, matches);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, rpxHints);
        const GPXAnalysisResult r = analyse(body);
        QStringList actualMatches;
        for (const GPXRouteDescriptor& d : r.routes) {
            actualMatches << (d.rpxCorrelation ? d.rpxCorrelation->matchedTrackName.value_or(QStringLiteral("(none)"))
                        + (d.rpxCorrelation->canGenerateRPX ? "|true" : "|false")
                                               : QStringLiteral("-"));
        }
        QCOMPARE(actualMatches, matches);
        QStringList actualSources;
        for (const GPXTrackDescriptor& t : r.tracks)
            actualSources << t.rpxSourceForRouteName.value_or(QStringLiteral("-"));
        QCOMPARE(actualSources, sources);
        QStringList lines = hintLines(r);
        lines.removeIf([](const QString& line) { return line.contains(u"out of place"); });
        // The route hints sit between the first three and the last five.
        QCOMPARE(lines.mid(3, lines.size() - 8), rpxHints);
        for (const AnalysisHint& h : r.hints) {
            if (h.key.kind() == AnalysisHintKey::Kind::rpxCanBeGenerated)
                QCOMPARE(h.state, AnalysisHint::State::canBeGenerated);
        }
    }

    // Symbols are sorted by Unicode scalar, not by UTF-16 unit: U+FF21 before U+1F600.
    void symbolsSortByScalar()
    {
        const GPXAnalysisResult r = analyse("<wpt lat=\"1\" lon=\"2\"><sym>\xf0\x9f\x98\x80</sym></wpt>"
                                            "<wpt lat=\"1\" lon=\"2\"><sym>\xef\xbc\xa1</sym></wpt>"
                                            "<wpt lat=\"1\" lon=\"2\"><sym>A\xcc\x8a</sym></wpt>"
                                            "<wpt lat=\"1\" lon=\"2\"><sym>\xc3\x85</sym></wpt>");
        QCOMPARE(r.waypointSymbols,
            QStringList({ QStringLiteral("A\u030A"), QStringLiteral("\uFF21"), QString::fromUcs4(U"\U0001F600") }));
    }

    // Each spelling is normalised once, however often it repeats (never once for every
    // symbol so far), and the symbols come out in the order compareUnicodeScalars gives:
    // private-use and full-width letters before the scalars above FFFF, at two sizes.
    void symbolsAreNormalisedOncePerSpelling_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("decomposedToo");
        QTest::newRow("500 composed") << 500 << false;
        QTest::newRow("2000 composed") << 2000 << false;
        QTest::newRow("500 composed and decomposed") << 500 << true;
        QTest::newRow("2000 composed and decomposed") << 2000 << true;
    }
    void symbolsAreNormalisedOncePerSpelling()
    {
        QFETCH(int, count);
        QFETCH(bool, decomposedToo);
        // After a common beginning longer than four units: "A", U+00C5, U+E000, U+FF21,
        // U+1F600, "z"
        const QByteArrayList heads { "Stop A", "Stop \xc3\x85", "Stop \xee\x80\x80", "Stop \xef\xbc\xa1",
            "Stop \xf0\x9f\x98\x80", "Stop z" };
        QByteArray body;
        QStringList expected;
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < count; ++i) {
                const QByteArray head = heads[i % heads.size()];
                const QByteArray n = QByteArray::number(i);
                body += "<wpt lat=\"1\" lon=\"2\"><sym>" + head + "\xc3\x85" + n + "</sym></wpt>"; // U+00C5
                if (decomposedToo)
                    body += "<wpt lat=\"1\" lon=\"2\"><sym>" + head + "A\xcc\x8a" + n + "</sym></wpt>"; // A, U+030A
                if (round == 0)
                    expected << QString::fromUtf8(head + "\xc3\x85" + n);
            }
        }
        std::sort(expected.begin(), expected.end(),
            [](const QString& a, const QString& b) { return compareUnicodeScalars(a, b) < 0; });

        GPXAnalysisParser parser(QStringLiteral("tour.gpx"), 10);
        const GPXAnalysisResult r = parser.parse("<gpx>" + body + "</gpx>");
        QCOMPARE(parser.symbolNormalisations(), std::uint64_t(decomposedToo ? 2 * count : count));
        QCOMPARE(r.waypointCount, 3 * count * (decomposedToo ? 2 : 1));
        QCOMPARE(r.waypointSymbols, expected);
    }

    // Many distinct symbols, and many one-point routes each lying on its own one of many
    // tracks: every route finds its track and every symbol is kept once, at two sizes.
    void manyRoutesTracksAndSymbols_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("300") << 300;
        QTest::newRow("1200") << 1200;
    }
    void manyRoutesTracksAndSymbols()
    {
        QFETCH(int, count);
        QByteArray body;
        for (int i = 0; i < count; ++i) {
            const QByteArray n = QByteArray::number(i);
            body += "<wpt lat=\"1\" lon=\"2\"><sym>Sym " + n + "</sym></wpt><wpt lat=\"1\" lon=\"2\"><sym>sym " + n
                + "</sym></wpt>";
        }
        for (int i = 0; i < count; ++i)
            body += rte("Route " + QByteArray::number(i), { { 40.0 + 0.01 * i, 8.0 } });
        for (int i = 0; i < count; ++i)
            body += trk("Track " + QByteArray::number(i), { line(40.0 + 0.01 * i, 3) });
        const GPXAnalysisResult r = analyse(body);
        QCOMPARE(r.waypointSymbols.size(), 2 * count);
        QCOMPARE(r.routes.size(), count);
        for (int i = 0; i < count; ++i) {
            QVERIFY(r.routes[i].rpxCorrelation && r.routes[i].rpxCorrelation->canGenerateRPX);
            QCOMPARE(r.routes[i].rpxCorrelation->matchedTrackName, QStringLiteral("Track %1").arg(i));
        }
    }

    // One-point routes against as many one-point tracks: a route is measured against a
    // track only when the track comes near the route's first point (or shares its name),
    // so the measurements grow with the routes, not with routes times tracks.
    void routesMeasureOnlyTracksNearby_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("trackLongitude");
        QTest::addColumn<QByteArray>("trackPrefix");
        QTest::addColumn<int>("measurements");
        QTest::newRow("400 near their own track") << 400 << 8.0 << QByteArray("T") << 400;
        QTest::newRow("1600 near their own track") << 1600 << 8.0 << QByteArray("T") << 1600;
        QTest::newRow("400 far from every track") << 400 << 8.5 << QByteArray("T") << 0;
        QTest::newRow("1600 far from every track") << 1600 << 8.5 << QByteArray("T") << 0;
        QTest::newRow("1600 far, named as a track") << 1600 << 8.5 << QByteArray("R") << 1600;
    }
    void routesMeasureOnlyTracksNearby()
    {
        QFETCH(int, count);
        QFETCH(double, trackLongitude);
        QFETCH(QByteArray, trackPrefix);
        QFETCH(int, measurements);
        QByteArray routes;
        QByteArray tracks;
        for (int i = 0; i < count; ++i) {
            const double lat = 40.0 + 0.001 * i; // about 111 m apart
            routes += rte("R" + QByteArray::number(i), { { lat, 8.0 } });
            tracks += trk(trackPrefix + QByteArray::number(i), { { { lat, trackLongitude } } });
        }
        GPXAnalysisParser parser(QStringLiteral("tour.gpx"), 10);
        const GPXAnalysisResult r = parser.parse("<gpx>" + routes + tracks + "</gpx>");
        QCOMPARE(parser.trackMeasurements(), std::uint64_t(measurements));
        QCOMPARE(r.routes.size(), count);
        for (int i = 0; i < count; i += count / 8) {
            const auto& correlation = r.routes[i].rpxCorrelation;
            if (measurements == 0) {
                QVERIFY(!correlation);
                continue;
            }
            QVERIFY(correlation);
            QCOMPARE(correlation->canGenerateRPX, trackLongitude == 8.0);
            QCOMPARE(correlation->matchedTrackName, QString(trackPrefix + QByteArray::number(i)));
        }
    }

    // A route whose points crowd into one spot: inside a ring of track points just
    // outside the tolerance, or beside one-point tracks it does not lie on (it ends far
    // away). The correlation looks at about each point once, however many of them crowd
    // there.
    void crowdedRoutesAreCorrelatedInLinearWork_data()
    {
        QTest::addColumn<bool>("ring");
        QTest::addColumn<int>("count");
        QTest::newRow("ring, 400 points") << true << 400;
        QTest::newRow("ring, 1600 points") << true << 1600;
        QTest::newRow("one-point tracks, 400") << false << 400;
        QTest::newRow("one-point tracks, 1600") << false << 1600;
    }
    void crowdedRoutesAreCorrelatedInLinearWork()
    {
        QFETCH(bool, ring);
        QFETCH(int, count);
        Points route;
        for (int i = 0; i < count; ++i)
            route << near(0.3 * std::abs(std::sin(i)), i);
        QByteArray tracks;
        if (ring) {
            Points points;
            for (int i = 0; i < count; ++i)
                points << near(10.4, i * 2.0 * M_PI / count);
            points << near(0, 0);
            tracks = trk("Ring", { points });
        } else {
            route << near(1000, 0);
            for (int i = 0; i < count; ++i)
                tracks += trk("T" + QByteArray::number(i), { { near(0.2, i) } });
        }
        GPXAnalysisParser parser(QStringLiteral("crowded.gpx"), 10);
        const GPXAnalysisResult r = parser.parse("<gpx>" + rte("Crowd", route) + tracks + "</gpx>");
        QCOMPARE(r.routes.size(), 1);
        if (ring) {
            QVERIFY(r.routes[0].rpxCorrelation);
            QCOMPARE(r.routes[0].rpxCorrelation->matchedTrackName, QStringLiteral("Ring"));
            QVERIFY(r.routes[0].rpxCorrelation->canGenerateRPX);
        } else {
            QVERIFY(!r.routes[0].rpxCorrelation);
            // Its last point has no track point nearby at all: no track is measured.
            QCOMPARE(parser.trackMeasurements(), std::uint64_t(0));
        }
        QVERIFY2(parser.proximityVisits() <= std::uint64_t(10 * (2 * count + 1)),
            qPrintable(QStringLiteral("%1 looks for %2 points").arg(parser.proximityVisits()).arg(2 * count + 1)));
    }

    // Many one-point routes that start in one crowded spot beside a long track whose points
    // all lie there: each route looks at the track once, not at every point of it.
    void routesStartingInOneCrowdedSpotLookAtEachTrackOnce_data()
    {
        QTest::addColumn<int>("routes");
        QTest::addColumn<int>("points");
        QTest::newRow("400 routes, 1600 points") << 400 << 1600;
        QTest::newRow("1600 routes, 6400 points") << 1600 << 6400;
    }
    void routesStartingInOneCrowdedSpotLookAtEachTrackOnce()
    {
        QFETCH(int, routes);
        QFETCH(int, points);
        QByteArray gpx = "<gpx>";
        for (int i = 1; i <= routes; ++i)
            gpx += rte("R" + QByteArray::number(i), { near(0, 0) });
        Points track;
        for (int i = 0; i < points; ++i)
            track << near(0.2 * std::abs(std::sin(i)), i);
        gpx += trk("Crowd", { track }) + "</gpx>";
        GPXAnalysisParser parser(QStringLiteral("crowded.gpx"), 10);
        const GPXAnalysisResult r = parser.parse(gpx);
        QCOMPARE(r.routes.size(), routes);
        for (const GPXRouteDescriptor& route : r.routes) {
            QVERIFY(route.rpxCorrelation && route.rpxCorrelation->canGenerateRPX);
            QCOMPARE(route.rpxCorrelation->matchedTrackName, QStringLiteral("Crowd"));
        }
        QCOMPARE(parser.trackMeasurements(), std::uint64_t(routes));
        // The grid's neighbourhood is 27 cells: at most one look per cell and route, and one
        // per point for the index's own filing.
        const std::uint64_t linear = std::uint64_t(routes) * 27 * 2 + std::uint64_t(points);
        QVERIFY2(parser.proximityVisits() <= linear,
            qPrintable(QStringLiteral("%1 looks for %2 routes and %3 points").arg(parser.proximityVisits()).arg(routes).arg(points)));
    }

    // Which track a route is matched with, where one or many tracks pass its first point;
    // and how many tracks it is measured against on the way.
    void correlationAmongTracksAtOneSpot_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("match"); // "-": no result, else "track|canGenerate"
        QTest::addColumn<int>("measurements");

        // Northwards from the spot for 600 m, a point every 5 m.
        Points north;
        for (int i = 0; i <= 120; ++i)
            north << near(5.0 * i, 0);
        // Eastwards from the spot; and northwards from 100 m north of it, never at the spot.
        Points east;
        for (int i = 0; i <= 120; ++i)
            east << near(5.0 * i, M_PI / 2);
        const Points northOnly = north.mid(20);
        const Points route { near(0, 0), near(300, 0), near(600, 0) };
        const Points leaving { near(0, 0), near(0.3, 1), near(1000, M_PI) };
        const auto crowd = [&](int count, int onRouteAt) {
            QByteArray tracks;
            for (int i = 1; i <= count; ++i)
                tracks += trk("T" + QByteArray::number(i), { i == onRouteAt ? north : east });
            return tracks;
        };

        QTest::newRow("on the one track") << rte("R", route) + trk("North", { north }) << "North|true" << 1;
        QTest::newRow("on none of 3 tracks") << rte("R", route) + crowd(3, 0) << "-" << 3;
        QTest::newRow("on the 2nd of 3 tracks") << rte("R", route) + crowd(3, 2) << "T2|true" << 2;
        // Its other points are near the one track alone: that one is measured.
        QTest::newRow("on the 2nd of 40 tracks") << rte("R", route) + crowd(40, 2) << "T2|true" << 1;
        QTest::newRow("on the 33rd of 40 tracks") << rte("R", route) + crowd(40, 33) << "T33|true" << 1;
        QTest::newRow("on the last of 40 tracks") << rte("R", route) + crowd(40, 40) << "T40|true" << 1;
        // Its last point is near no track: the crowd is ruled out without measuring one.
        QTest::newRow("leaving 40 tracks for nowhere") << rte("R", leaving) + crowd(40, 0) << "-" << 0;
        // Each of its points is near some track, but no one track has them all.
        QTest::newRow("on parts of 40 tracks, on none whole")
            << rte("R", route) + crowd(40, 0) + trk("Beyond", { northOnly }) << "-" << 1;
        // Every point among many tracks: 12 end before the last point, 12 begin after the
        // first, the 25th has it all. Those that end early pass none of the grid's cells
        // around the last point, those that begin late none around the first: none of them
        // is measured.
        QByteArray halves;
        for (int i = 1; i <= 12; ++i)
            halves += trk("S" + QByteArray::number(i), { north.mid(0, 101) });
        for (int i = 1; i <= 12; ++i)
            halves += trk("N" + QByteArray::number(i), { northOnly });
        QTest::newRow("every point among many tracks, on the last whole")
            << rte("R", route) + halves + trk("Whole", { north }) << "Whole|true" << 1;
        QTest::newRow("every point among many tracks, on none whole") << rte("R", route) + halves << "-" << 0;
        QTest::newRow("named as one of 40 tracks") << rte("T5", route) + crowd(40, 7) << "T5|false" << 1;
    }
    void correlationAmongTracksAtOneSpot()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, match);
        QFETCH(int, measurements);
        GPXAnalysisParser parser(QStringLiteral("tour.gpx"), 10);
        const GPXAnalysisResult r = parser.parse("<gpx>" + body + "</gpx>");
        QCOMPARE(r.routes.size(), 1);
        const auto& correlation = r.routes[0].rpxCorrelation;
        QCOMPARE(correlation ? correlation->matchedTrackName.value_or(QStringLiteral("(none)"))
                    + (correlation->canGenerateRPX ? "|true" : "|false")
                             : QStringLiteral("-"),
            match);
        QCOMPARE(parser.trackMeasurements(), std::uint64_t(measurements));
    }

    // Many routes in one spot that many tracks pass, each route leaving for a place no track
    // reaches: no route is measured against a track, and the work grows with the file,
    // not with routes times tracks.
    void manyRoutesLeavingACrowdOfTracks_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("400 routes and tracks") << 400;
        QTest::newRow("1600 routes and tracks") << 1600;
    }
    void manyRoutesLeavingACrowdOfTracks()
    {
        QFETCH(int, count);
        QByteArray gpx = "<gpx>";
        for (int i = 0; i < count; ++i)
            gpx += rte("R" + QByteArray::number(i), { near(0.3 * std::abs(std::sin(i)), i), near(1000, i) });
        for (int i = 0; i < count; ++i)
            gpx += trk("T" + QByteArray::number(i), { { near(0.2, i), near(0.4, i + 1) } });
        GPXAnalysisParser parser(QStringLiteral("crowded.gpx"), 10);
        const GPXAnalysisResult r = parser.parse(gpx + "</gpx>");
        QCOMPARE(r.routes.size(), count);
        for (const GPXRouteDescriptor& route : r.routes)
            QVERIFY(!route.rpxCorrelation);
        QCOMPARE(parser.trackMeasurements(), std::uint64_t(0));
        // Per route: a few tracks named at its first point, and one look for each of its
        // points in each of the 27 cells around it; one per point for the index's filing.
        const std::uint64_t linear = std::uint64_t(count) * (8 + 2 * 27 * 2) + std::uint64_t(2 * count);
        QVERIFY2(parser.proximityVisits() <= linear,
            qPrintable(QStringLiteral("%1 looks for %2 routes and tracks").arg(parser.proximityVisits()).arg(count)));
    }

    // Many routes in one spot that many tracks pass, each route going on to a piece of a
    // track far away that passes none of the spot: every route point has a track nearby,
    // but no track has them all. Each route is measured against the far track alone, not
    // against every track of the crowd.
    void manyRoutesOnPiecesOfACrowdOfTracks_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("400 routes and tracks") << 400;
        QTest::newRow("1600 routes and tracks") << 1600;
    }
    void manyRoutesOnPiecesOfACrowdOfTracks()
    {
        QFETCH(int, count);
        QByteArray gpx = "<gpx>";
        for (int i = 0; i < count; ++i)
            gpx += rte("R" + QByteArray::number(i), { near(0.3 * std::abs(std::sin(i)), i), near(1000, i) });
        for (int i = 0; i < count; ++i)
            gpx += trk("T" + QByteArray::number(i), { { near(0.2, i), near(0.4, i + 1) } });
        Points ring;
        for (int i = 0; i < count; ++i)
            ring << near(1000, i);
        gpx += trk("Ring", { ring });
        GPXAnalysisParser parser(QStringLiteral("crowded.gpx"), 10);
        const GPXAnalysisResult r = parser.parse(gpx + "</gpx>");
        QCOMPARE(r.routes.size(), count);
        for (const GPXRouteDescriptor& route : r.routes)
            QVERIFY(!route.rpxCorrelation);
        QCOMPARE(parser.trackMeasurements(), std::uint64_t(count));
        // Per route: a few tracks named at each of its points, and a few looks for each of
        // its points in each of the 27 cells around it, for the look against all tracks, the
        // tracks named at its points and the one track measured.
        const std::uint64_t linear = std::uint64_t(count) * (2 * 16 + 3 * 2 * 27 * 2) + std::uint64_t(3 * count);
        QVERIFY2(parser.proximityVisits() <= linear,
            qPrintable(QStringLiteral("%1 looks for %2 routes and tracks").arg(parser.proximityVisits()).arg(count)));
    }

    // Many routes through spots that many tracks pass, each track leaving out one of them: every
    // route point lies in a crowd, and no track but the whole one carries a route. Each crowd
    // is looked through about once for all routes, not once for each: the work grows with the
    // file, not with routes times tracks.
    void routesThroughSpotsTracksPassInPartsTakeLinearWork_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("jitter");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("400, at the spots") << 400 << 0.0 << false << 10.0;
        QTest::newRow("1600, at the spots") << 1600 << 0.0 << false << 10.0;
        QTest::newRow("1600, within 0.3 m of them") << 1600 << 0.3 << false << 10.0;
        QTest::newRow("1600, and a whole track last") << 1600 << 0.3 << true << 10.0;
        // Points too far apart for one route point to stand for another, all well within the
        // library's tolerance of each other.
        QTest::newRow("1600, within 10 m of them") << 1600 << 10.0 << false << 50.0;
        QTest::newRow("1600, within 10 m, and a whole track last") << 1600 << 10.0 << true << 50.0;
        // Points spread about as far as the tolerance reaches: which tracks pass near a route
        // point differs from one route point to the next all over each crowd.
        QTest::newRow("3200, within 10 m of them, at 10 m") << 3200 << 10.0 << false << 10.0;
        QTest::newRow("3200, within 40 m of them, at 50 m") << 3200 << 40.0 << false << 50.0;
    }
    void routesThroughSpotsTracksPassInPartsTakeLinearWork()
    {
        QFETCH(int, count);
        QFETCH(double, jitter);
        QFETCH(bool, whole);
        QFETCH(double, tolerance);
        GPXAnalysisParser parser(QStringLiteral("spots.gpx"), tolerance);
        const GPXAnalysisResult r = parser.parse(routesThroughSpotsTracksPassInParts(count, jitter, whole));
        QCOMPARE(r.routes.size(), count);
        for (const GPXRouteDescriptor& route : r.routes) {
            if (whole) {
                QVERIFY(route.rpxCorrelation && route.rpxCorrelation->canGenerateRPX);
                QCOMPARE(route.rpxCorrelation->matchedTrackName, QStringLiteral("Whole"));
            } else {
                QVERIFY(!route.rpxCorrelation);
            }
        }
        // The tracks at the first spot are ruled out by the four others, one measurement each.
        QVERIFY(parser.trackMeasurements() <= std::uint64_t(5 * count));
        // Per route: a few tracks named at each of its five points and one look in each of the 27
        // cells around them for each of the lookups; one look at each track point of a crowd.
        const std::uint64_t linear = std::uint64_t(count) * 5 * (16 + 4 * 27 * 2) + std::uint64_t(2 * 4 * count);
        QVERIFY2(parser.proximityVisits() <= linear,
            qPrintable(QStringLiteral("%1 looks for %2 routes and tracks").arg(parser.proximityVisits()).arg(count)));
    }

    // The route's track is the first in file order that passes near every one of its points,
    // whichever way the analysis finds it: on a table of shapes, against each distance measured.
    void correlationIsTheFirstTrackCarryingTheRoute_data()
    {
        QTest::addColumn<QByteArray>("gpx");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("routes through spots tracks pass in parts")
            << routesThroughSpotsTracksPassInParts(60, 0.3, false) << 10.0;
        QTest::newRow("the same, with a whole track last")
            << routesThroughSpotsTracksPassInParts(60, 0.3, true) << 10.0;
        QTest::newRow("the same, points up to 9 m from the spots")
            << routesThroughSpotsTracksPassInParts(60, 9.0, true) << 10.0;
        QTest::newRow("the same, points up to 12 m from the spots")
            << routesThroughSpotsTracksPassInParts(60, 12.0, true) << 10.0;
        QTest::newRow("the same, points up to 40 m from the spots, at 50 m")
            << routesThroughSpotsTracksPassInParts(60, 40.0, true) << 50.0;
        // Crowds of random points, at the wizard's tolerance and the library's, spread from a
        // few decimetres to about as far as the tolerance reaches.
        QTest::newRow("random crowds within 0.3 m, at 10 m") << randomCrowds(1, 0.3, 80, 60) << 10.0;
        QTest::newRow("random crowds within 10 m, at 10 m") << randomCrowds(2, 10.0, 80, 60) << 10.0;
        QTest::newRow("random crowds within 14 m, at 10 m") << randomCrowds(3, 14.0, 80, 60) << 10.0;
        QTest::newRow("random crowds within 30 m, at 25 m") << randomCrowds(4, 30.0, 80, 60) << 25.0;
        QTest::newRow("random crowds within 10 m, at 50 m") << randomCrowds(5, 10.0, 80, 60) << 50.0;
        QTest::newRow("random crowds within 40 m, at 50 m") << randomCrowds(6, 40.0, 80, 60) << 50.0;
        // What the second route's point brings into the grid around the cell the first one's
        // point shares with it counts for it.
        QTest::newRow("routes in one cell, across a row of the degree grid")
            << routesInOneCellAcrossARowOfTheDegreeGrid() << 10.0;
        // Crowds at the tolerance's edge: tracks around each spot 9.99 to 10.01 m from it.
        {
            QByteArray gpx = "<gpx>";
            for (int i = 0; i < 30; ++i) {
                Points route;
                for (int s = 0; s < 3; ++s)
                    route << near(400.0 * s + 0.001 * i, 0);
                gpx += rte("R" + QByteArray::number(i), route);
            }
            for (int i = 0; i < 40; ++i) {
                Points track;
                for (int s = 0; s < 3; ++s)
                    track << near(400.0 * s + 9.99 + 0.0005 * ((i * 7 + s) % 41), i * 0.7);
                gpx += trk("T" + QByteArray::number(i), { track });
            }
            QTest::newRow("crowds at the edge of the tolerance") << gpx + "</gpx>" << 10.0;
        }
        // Scattered routes and tracks over a few hundred metres.
        {
            QByteArray gpx = "<gpx>";
            for (int i = 0; i < 40; ++i) {
                Points route;
                for (int p = 0; p < 4; ++p)
                    route << near(30.0 * ((i * 13 + p * 5) % 11), (i + p) % 3);
                gpx += rte("R" + QByteArray::number(i), route);
            }
            for (int i = 0; i < 60; ++i) {
                Points track;
                for (int p = 0; p < 9; ++p)
                    track << near(30.0 * ((i * 3 + p * 7) % 11) + 4.0 * std::sin(i + p), (i * 2 + p) % 3);
                gpx += trk("T" + QByteArray::number(i), { track });
            }
            QTest::newRow("scattered") << gpx + "</gpx>" << 10.0;
        }
    }
    void correlationIsTheFirstTrackCarryingTheRoute()
    {
        QFETCH(QByteArray, gpx);
        QFETCH(double, tolerance);
        // The points as the file gives them, read back from it.
        QList<QPair<QString, Points>> tracks;
        QList<Points> routes;
        QXmlStreamReader xml(gpx);
        Points* current = nullptr;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"rte") {
                routes.emplaceBack();
                current = &routes.last();
            } else if (xml.name() == u"trk") {
                tracks.emplaceBack();
                current = &tracks.last().second;
            } else if (xml.name() == u"name" && !tracks.isEmpty() && current == &tracks.last().second) {
                tracks.last().first = xml.readElementText();
            } else if (xml.name() == u"rtept" || xml.name() == u"trkpt") {
                *current << Coordinate { xml.attributes().value("lat").toDouble(), xml.attributes().value("lon").toDouble() };
            }
        }
        const GPXAnalysisResult r
            = GPXAnalysisParser(QStringLiteral("shapes.gpx"), tolerance).parse(gpx);
        QCOMPARE(r.routes.size(), routes.size());
        for (qsizetype i = 0; i < routes.size(); ++i) {
            const auto& correlation = r.routes[i].rpxCorrelation;
            const QString found = correlation && correlation->canGenerateRPX
                ? correlation->matchedTrackName.value_or(QStringLiteral("(none)"))
                : QStringLiteral("-");
            QCOMPARE(found, firstCarryingTrack(routes[i], tracks, tolerance));
        }
    }

    void toleranceIsInclusive()
    {
        const Coordinate routePoint { 47.0, 8.0 };
        const Coordinate trackPoint { 47.0, 8.0002 };
        const double d = geodesicDistance(routePoint, trackPoint);
        const QByteArray body = rte("R", { routePoint }) + trk("T", { { trackPoint } });
        QCOMPARE(analyse(body, d).routes[0].rpxCorrelation->canGenerateRPX, true);
        QCOMPARE(analyse(body, std::nextafter(d, 0.0)).routes[0].rpxCorrelation.has_value(), false);
    }

    void malformed()
    {
        try {
            GPXAnalysisParser(QStringLiteral("x.gpx"), 10).parse("<gpx><rte></gpx>");
            QFAIL("parsed");
        } catch (const GPXImportParserError& e) {
            QCOMPARE(e.kind(), GPXImportParserError::Kind::parsingFailed);
            QVERIFY(e.errorDescription().startsWith(QStringLiteral("Failed to parse GPX file: ")));
        }
    }

    // From a device the file is read in pieces; a long track crosses many of them and the
    // growth of the point list, and must be matched exactly as when read from memory.
    void deviceReadMatchesMemoryRead()
    {
        const Points ride = line(47, 120'000, 0.0000004);
        const QByteArray xml = "<gpx>" + rte("Loop", { ride[10], ride[60'000], ride[119'990] })
            + trk("Other", { line(1, 3) }) + trk("Ride", { ride }) + "<wpt lat=\"1\" lon=\"2\"><sym>Flag</sym></wpt></gpx>";
        QVERIFY(xml.size() > 2 * 1024 * 1024);
        QBuffer device;
        device.setData(xml);
        QVERIFY(device.open(QIODevice::ReadOnly));
        const GPXAnalysisResult fromDevice = GPXAnalysisParser(QStringLiteral("tour.gpx"), 10).parse(device);
        const GPXAnalysisResult fromMemory = GPXAnalysisParser(QStringLiteral("tour.gpx"), 10).parse(xml);
        QCOMPARE(fromDevice.tracks.size(), 2);
        QCOMPARE(fromDevice.tracks[1].totalPointCount, 120'000);
        QCOMPARE(fromDevice.tracks[1].totalPointCount, fromMemory.tracks[1].totalPointCount);
        QCOMPARE(fromDevice.waypointSymbols, QStringList { QStringLiteral("Flag") });
        QVERIFY(fromDevice.routes[0].rpxCorrelation);
        QCOMPARE(fromDevice.routes[0].rpxCorrelation->matchedTrackName, std::optional<QString>(QStringLiteral("Ride")));
        QCOMPARE(fromDevice.routes[0].rpxCorrelation->canGenerateRPX, true);
        QCOMPARE(hintLines(fromDevice), hintLines(fromMemory));

        QBuffer cut;
        cut.setData(xml.left(xml.size() / 2));
        QVERIFY(cut.open(QIODevice::ReadOnly));
        QVERIFY_THROWS_EXCEPTION(GPXImportParserError, GPXAnalysisParser(QStringLiteral("x.gpx"), 10).parse(cut));
    }

    void secondParseAdds()
    {
        GPXAnalysisParser parser(QStringLiteral("x.gpx"), 10);
        parser.parse("<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>");
        QCOMPARE(parser.parse("<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>").waypointCount, 2);
    }
};

WL_TEST_MAIN(GPXAnalysisParserTest)
#include "tst_GPXAnalysisParser.moc"
