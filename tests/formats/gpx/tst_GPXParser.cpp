/*
 * Feeds small GPX documents to GPXParser and checks the routes, points and ids that come back, or
 * the error raised for broken XML. Helpers build the XML text, and the table-driven cases flatten
 * the parsed routes into strings so that a whole result can be compared at once. The expectations
 * show that a route's points come from its road points (rpt), not from the rtept elements around
 * them.
 */
#include "formats/gpx/GPXParser.h"
#include "formats/gpx/GPXParserError.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

namespace {

// Leaves the gpx element open, so a body must follow and the end tag must be added. The prefixes
// gpxx and g3 are bound to the same namespace on purpose, for the case that reads road points
// under another prefix.
const QByteArray gpxStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<gpx version=\"1.1\" creator=\"zumo XT2\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                            "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
                            "xmlns:g3=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
                            "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\">\n";

QList<GPXRoute> read(const QByteArray& body)
{
    return GPXParser().parse(gpxStart + body + "\n</gpx>\n");
}

// Latitude climbs from base while longitude is its negative, so rpts(2, 10) yields 10,-10 and
// 11,-11. Keep base + count - 1 at 90 or below, as out-of-range latitudes are skipped by the
// parser.
QByteArray rpts(int count, double base)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "<gpxx:rpt lat=\"" + QByteArray::number(base + i) + "\" lon=\"" + QByteArray::number(-base - i) + "\"/>";
    return out;
}

// The point's own position and its name P should never show up in a result; a test that sees them
// has caught the parser reading the wrong element.
QByteArray routePoint(double lat, const QByteArray& roadPoints)
{
    return "<rtept lat=\"" + QByteArray::number(lat) + "\" lon=\"1\"><name>P</name><extensions><trp:ViaPoint/>"
        + "<gpxx:RoutePointExtension><gpxx:Subclass>AAA=</gpxx:Subclass>" + roadPoints
        + "</gpxx:RoutePointExtension></extensions></rtept>";
}

// "name: lat,lon lat,lon ..."
QStringList describe(const QList<GPXRoute>& routes)
{
    // A route without points still gives an entry, its name and a bare colon, which tells it apart
    // from a route that was dropped.
    QStringList out;
    for (const GPXRoute& r : routes) {
        QString line = r.name + u':';
        for (const GPXPoint& p : r.points)
            line += QStringLiteral(" %1,%2").arg(p.latitude).arg(p.longitude);
        out << line;
    }
    return out;
}

} // namespace

class GPXParserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void roadPointsInDocumentOrder()
    {
        // The waypoint and the latitudes 60, 61 and 62 must be absent from the result, and the
        // middle route point adds nothing because it has no road points.
        const auto routes = read("<wpt lat=\"5\" lon=\"5\"><name>Home</name></wpt>"
                                 "<rte><name> Tour \n</name>"
            + routePoint(60, rpts(2, 10)) + routePoint(61, QByteArray()) + routePoint(62, rpts(5, 20)) + "</rte>");
        QCOMPARE(routes.size(), 1);
        QCOMPARE(routes[0].name, QStringLiteral("Tour"));
        QCOMPARE(describe(routes), QStringList { "Tour: 10,-10 11,-11 20,-20 21,-21 22,-22 23,-23 24,-24" });
        QVERIFY(!routes[0].id.isNull());
    }

    void routes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no routes") << QByteArray(
            "<wpt lat=\"1\" lon=\"2\"><name>W</name></wpt><trk><name>T</name><trkseg>"
            "<trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>")
                                   << QStringList();
        QTest::newRow("route without name element is left out")
            << "<rte>" + routePoint(1, rpts(1, 3)) + "</rte><rte><name>Kept</name></rte>" << QStringList { "Kept:" };
        QTest::newRow("empty name element is left out")
            << "<rte><name></name>" + routePoint(1, rpts(1, 3)) + "</rte>" << QStringList();
        // Whitespace counts as a name here: the route is kept and its name trimmed to nothing,
        // unlike the empty element above, which drops the route.
        QTest::newRow("blank name gives an empty name")
            << "<rte><name>  </name>" + routePoint(1, rpts(1, 3)) + "</rte>" << QStringList { ": 3,-3" };
        QTest::newRow("route points without road points")
            << QByteArray("<rte><name>Plain</name><rtept lat=\"1\" lon=\"2\"/><rtept lat=\"3\" lon=\"4\"/></rte>")
            << QStringList { "Plain:" };
        QTest::newRow("names of route points and extensions do not name the route") << QByteArray(
            "<rte><extensions><name>Ext</name></extensions><rtept lat=\"1\" lon=\"2\"><name>RP</name>"
            "</rtept></rte>") << QStringList();
        // The space before Forest survives, so trimming has to happen on the joined text and not
        // on each piece.
        QTest::newRow("two names run together")
            << QByteArray("<rte><name>Black</name><name> Forest</name></rte>") << QStringList { "Black Forest:" };
        QTest::newRow("entities and CDATA in the name")
            << QByteArray("<rte><name>Hills &amp; <![CDATA[<Dales>]]></name></rte>")
            << QStringList { "Hills & <Dales>:" };
        // In order: latitude missing, not a number, leading space, good, beyond 90, good. Only 2,1
        // and 3,4 remain.
        QTest::newRow("unreadable road points are skipped one by one") << QByteArray(
            "<rte><name>R</name><rtept lat=\"1\" lon=\"1\"><extensions><gpxx:RoutePointExtension>"
            "<gpxx:rpt lon=\"1\"/><gpxx:rpt lat=\"x\" lon=\"1\"/><gpxx:rpt lat=\" 2\" lon=\"1\"/>"
            "<gpxx:rpt lat=\"2\" lon=\"1\"/><gpxx:rpt lat=\"95\" lon=\"1\"/><gpxx:rpt lat=\"3\" lon=\"4\"/>"
            "</gpxx:RoutePointExtension></extensions></rtept></rte>") << QStringList { "R: 2,1 3,4" };
        // The unprefixed rpt falls into the default GPX namespace and is ignored; reading it too
        // would give 7,8 twice.
        QTest::newRow("road points under another prefix of their namespace are read") << QByteArray(
            "<rte><name>R</name><rtept lat=\"1\" lon=\"1\"><extensions><g3:RoutePointExtension>"
            "<g3:rpt lat=\"7\" lon=\"8\"/><rpt lat=\"7\" lon=\"8\"/></g3:RoutePointExtension></extensions>"
            "</rtept></rte>") << QStringList { "R: 7,8" };
        QTest::newRow("several routes in order") << "<rte><name>A</name>" + routePoint(1, rpts(1, 1))
                + "</rte><rte><name>B</name>" + routePoint(1, rpts(1, 2))
                + "</rte>" << QStringList { "A: 1,-1", "B: 2,-2" };
        // The unnamed first route holds 5,-5 and 6,-6, which would appear after B if collected
        // points were not cleared.
        QTest::newRow("road points of a dropped route do not reach the next")
            << "<rte>" + routePoint(1, rpts(2, 5)) + "</rte><rte><name>B</name></rte>" << QStringList { "B:" };
    }
    void routes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(read(body)), expected);
    }

    void freshIdsOnEveryRead()
    {
        const QByteArray body = "<rte><name>A</name></rte><rte><name>A</name></rte>";
        const auto first = read(body);
        const auto second = read(body);
        // Checked before indexing, since a failed QCOMPARE returns from the test function.
        QCOMPARE(first.size(), 2);
        QVERIFY(first[0].id != first[1].id);
        QVERIFY(first[0].id != second[0].id);
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        // These rows carry the whole document because read() would append a closing gpx tag.
        QTest::newRow("truncated") << (gpxStart + "<rte><name>A</name><rtept lat=\"1\"");
        QTest::newRow("unclosed route") << (gpxStart + "<rte><name>A</name></gpx>");
    }
    void malformed()
    {
        QFETCH(QByteArray, data);
        try {
            GPXParser().parse(data);
            // Reached only if parse() returns normally; QFAIL records the failure and returns.
            QFAIL("expected an error");
        } catch (const GPXParserError& e) {
            // The reason's wording is left open: it must be non-empty and end the full
            // description.
            QCOMPARE(e.kind(), GPXParserError::Kind::parsingFailed);
            QVERIFY(!e.reason().isEmpty());
            QCOMPARE(e.errorDescription(), QStringLiteral("Failed to read the routes of the GPX file: ") + e.reason());
        }
    }
};

WL_TEST_MAIN(GPXParserTest)
#include "tst_GPXParser.moc"
