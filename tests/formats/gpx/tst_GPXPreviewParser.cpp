/*
 * Feeds small GPX snippets to GPXPreviewParser and compares the returned document with expected
 * values. Most tests pass a body through read(), which adds the XML head and the closing tag;
 * describe() then flattens the items into strings, while readRoutePoint() narrows the result to a
 * single route point. In the table-driven tests Qt Test runs the _data slot first and then the
 * slot of the same name once per row, so column names and types must agree between the two. The
 * malformed-input tests call the parser directly, because they need control over how the text
 * ends.
 */
#include "formats/gpx/GPXPreviewParser.h"
#include "formats/gpx/GPXPreviewParserError.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSet>

using namespace wl;

namespace {

// Leaves the gpx element open, so a caller must append its end tag unless it wants broken input,
// as the truncated row does. The prefixes g, g3 and t used in some bodies are not declared here,
// yet those rows expect a normal parse, so the parser has to accept undeclared prefixes.
const QByteArray gpxStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<gpx version=\"1.1\" creator=\"Planner\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                            "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
                            "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\" "
                            "xmlns:gpxwl=\"https://www.wanderloom.app/wanderloom/gpx-extensions/v1\">\n";

// The body must be well formed by itself. A GPXPreviewParserError is not caught here and would
// fail the calling test.
GPXPreviewDocument read(const QByteArray& body)
{
    return GPXPreviewParser().parse(gpxStart + body + "\n</gpx>\n", QStringLiteral("ride.gpx"));
}

QString typeText(GPXPreviewItemType type)
{
    // There is no default label, so a compiler can warn when a new item type is added without a
    // text here.
    switch (type) {
    case GPXPreviewItemType::waypoint:
        return QStringLiteral("wpt");
    case GPXPreviewItemType::route:
        return QStringLiteral("rte");
    case GPXPreviewItemType::track:
        return QStringLiteral("trk");
    }
    return {};
}

// "kind|name|symbol|pointCount"; "-" for an absent symbol.
QStringList describe(const GPXPreviewDocument& doc)
{
    QStringList out;
    // The three strings go in through one arg() call, so a marker such as %2 inside a name is not
    // replaced by the symbol. The count then fills the remaining %4. The first row of items_data
    // gives "wpt|Cafe|Restaurant|1" for its waypoint.
    for (const GPXPreviewItem& item : doc.items)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(typeText(item.type), item.name, item.symbol.value_or(QStringLiteral("-")))
                   .arg(item.pointCount);
    return out;
}

// Puts the extensions into a route with one point at 47.5, 8.25 and returns that point by value,
// as the document ends with this function.
GPXPreviewRoutePoint readRoutePoint(const QByteArray& extensions)
{
    const GPXPreviewDocument doc = read("<rte><name>R</name><rtept lat=\"47.5\" lon=\"8.25\"><extensions>" + extensions
        + "</extensions></rtept></rte>");
    // QVERIFY and QCOMPARE leave a function with a plain return, which does not fit one that
    // returns a value. qFatal ends the whole test program instead.
    if (doc.items.size() != 1 || doc.items[0].routePoints.size() != 1)
        qFatal("expected one route point");
    return doc.items[0].routePoints[0];
}

} // namespace

class GPXPreviewParserTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the first test function, so the warning setup comes
    // ahead of all rows.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void items_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one of each kind, in end-tag order")
            << QByteArray("<wpt lat=\"1\" lon=\"2\"><name>Cafe</name><sym>Restaurant</sym></wpt>"
                          "<rte><name>Loop</name><rtept lat=\"1\" lon=\"2\"/><rtept lat=\"3\" lon=\"4\"/></rte>"
                          "<trk><name>Ride</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>")
            << QStringList { "wpt|Cafe|Restaurant|1", "rte|Loop|-|2", "trk|Ride|-|1" };
        // A missing name element leads to a fallback text, and a route or track without points is
        // still listed, with count 0.
        QTest::newRow("unnamed items get their kind's name")
            << QByteArray("<wpt lat=\"1\" lon=\"2\"/><rte/><trk/>")
            << QStringList { "wpt|Waypoint|-|1", "rte|Unnamed Route|-|0", "trk|Unnamed Track|-|0" };
        // A name element that is present but blank counts as a name: "  \n " is trimmed to an
        // empty string and the fallback is not used.
        QTest::newRow("empty name elements give empty names")
            << QByteArray("<wpt lat=\"1\" lon=\"2\"><name/></wpt><rte><name>  \n </name></rte><trk><name/></trk>")
            << QStringList { "wpt||-|1", "rte||-|0", "trk||-|0" };
        // Five waypoints are dropped: no lat, no lon, a leading blank in " 1", latitude 91 beyond
        // 90, and trailing text in "2x". The numbers are therefore read strictly, with a range
        // check.
        QTest::newRow("waypoint without both coordinates is left out")
            << QByteArray("<wpt lon=\"2\"><name>No lat</name></wpt><wpt lat=\"1\"/>"
                          "<wpt lat=\" 1\" lon=\"2\"/><wpt lat=\"91\" lon=\"2\"/><wpt lat=\"1\" lon=\"2x\"/>"
                          "<wpt lat=\"-33.5\" lon=\"151.25\"><name>Kept</name></wpt>")
            << QStringList { "wpt|Kept|-|1" };
        // Of three route points just the middle one has both lat and lon, so the count is 1 and
        // the route itself stays.
        QTest::newRow("route points without coordinates do not count")
            << QByteArray("<rte><name>R</name><rtept lat=\"1\"/><rtept lat=\"1\" lon=\"2\"/><rtept/></rte>")
            << QStringList { "rte|R|-|1" };
        // The segments add 2, 1 and 1 points, as the trkpt without lat is skipped, which makes 4.
        // The name inside the second segment must not replace "Day".
        QTest::newRow("track of three segments, segment name ignored")
            << QByteArray("<trk><name>Day</name><trkseg><trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"1\" lon=\"2\"/>"
                          "</trkseg><trkseg><name>Segment</name><trkpt lat=\"2\" lon=\"2\"/><trkpt lon=\"3\"/>"
                          "</trkseg><trkseg><trkpt lat=\"3\" lon=\"3\"/></trkseg></trk>")
            << QStringList { "trk|Day|-|4" };
        QTest::newRow("route point name and symbol stay on the route point")
            << QByteArray("<rte><rtept lat=\"1\" lon=\"2\"><name>Pass</name><sym>Flag</sym></rtept></rte>")
            << QStringList { "rte|Unnamed Route|-|1" };
        // Elements are matched by their name as written, prefix included, so g:wpt is not taken
        // for wpt.
        QTest::newRow("prefixed GPX elements are not recognised")
            << QByteArray("<g:wpt lat=\"1\" lon=\"2\"/><g:rte/><g:trk/>") << QStringList();
        // The <b> inside CDATA is plain text and must not be handled as a nested element that cuts
        // the name short.
        QTest::newRow("entities and CDATA in names")
            << QByteArray("<wpt lat=\"1\" lon=\"2\"><name>Fish &amp; Chips</name></wpt>"
                          "<rte><name><![CDATA[A <b> road]]></name></rte>")
            << QStringList { "wpt|Fish & Chips|-|1", "rte|A <b> road|-|0" };
        QTest::newRow("no items") << QByteArray("<metadata><name>Empty</name></metadata>") << QStringList();
    }
    void items()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        const GPXPreviewDocument doc = read(body);
        QCOMPARE(doc.fileName, QStringLiteral("ride.gpx"));
        QCOMPARE(describe(doc), expected);
        // fileOrder numbers the kept items from 0 without gaps: in the row with five dropped
        // waypoints, the sixth one gets 0. The cast gives QCOMPARE the same type on both sides.
        for (qsizetype i = 0; i < doc.items.size(); ++i)
            QCOMPARE(doc.items[i].fileOrder, qint64(i));
    }

    void coordinates()
    {
        // The track comes first here, so the order of the results must follow the document and not
        // the item kind. In the first route point, 10.2 has the unreadable longitude "east", 10.3
        // has none, 10.5 lies outside the extension element and 10.6 uses another prefix, which
        // leaves 10.1 and 10.4.
        const GPXPreviewDocument doc
            = read("<trk><trkseg><trkpt lat=\"1.5\" lon=\"2.5\"/></trkseg><trkseg><trkpt lat=\"3.5\" lon=\"-4.5\"/>"
                   "</trkseg></trk>"
                   "<wpt lat=\"-33.5\" lon=\"151.25\"/>"
                   "<rte><rtept lat=\"10\" "
                   "lon=\"20\"><extensions><gpxx:RoutePointExtension><gpxx:Subclass>AAA=</gpxx:Subclass>"
                   "<gpxx:rpt lat=\"10.1\" lon=\"20.1\"/><gpxx:rpt lat=\"10.2\" lon=\"east\"/><gpxx:rpt lat=\"10.3\"/>"
                   "<gpxx:rpt lat=\"10.4\" lon=\"20.4\"/></gpxx:RoutePointExtension>"
                   "<gpxx:rpt lat=\"10.5\" lon=\"20.5\"/><g3:RoutePointExtension><g3:rpt lat=\"10.6\" lon=\"20.6\"/>"
                   "</g3:RoutePointExtension></extensions></rtept>"
                   "<rtept lat=\"11\" lon=\"21\"/></rte>");
        // A failed comparison returns from the test, so the indexes below are reached when all
        // three items exist.
        QCOMPARE(doc.items.size(), 3);
        // Points of both segments end up in one list, in document order. The outer parentheses
        // keep the commas of the braces from splitting the macro arguments.
        QCOMPARE(doc.items[0].trackCoordinates, (QList<Coordinate> { { 1.5, 2.5 }, { 3.5, -4.5 } }));
        // The single coordinate belongs to waypoints. Tracks and routes leave it unset and keep
        // their positions in their lists.
        QCOMPARE(doc.items[0].coordinate, std::nullopt);
        QCOMPARE(doc.items[1].coordinate, std::optional<Coordinate>(Coordinate { -33.5, 151.25 }));
        QVERIFY(doc.items[1].routePoints.isEmpty() && doc.items[1].trackCoordinates.isEmpty());
        const auto& points = doc.items[2].routePoints;
        QCOMPARE(points.size(), 2);
        QCOMPARE(points[0].coordinate, (Coordinate { 10, 20 }));
        // Road points count only inside the gpxx:RoutePointExtension and under that prefix.
        QCOMPARE(points[0].extensionCoordinates, (QList<Coordinate> { { 10.1, 20.1 }, { 10.4, 20.4 } }));
        QCOMPARE(points[1].coordinate, (Coordinate { 11, 21 }));
        QVERIFY(points[1].extensionCoordinates.isEmpty());
        QCOMPARE(doc.items[2].coordinate, std::nullopt);
        QCOMPARE(doc.items[2].symbol, std::nullopt);
    }

    void routePointDetails()
    {
        // The point name loses its outer blanks, and the comma in the symbol text is kept as part
        // of one value.
        const GPXPreviewDocument doc
            = read("<rte><rtept lat=\"1\" lon=\"2\"><name> Start </name><sym>Flag, Blue</sym></rtept>"
                   "<rtept lat=\"3\" lon=\"4\"/></rte>");
        const auto& points = doc.items[0].routePoints;
        QCOMPARE(points[0].name, std::optional<QString>(QStringLiteral("Start")));
        QCOMPARE(points[0].symbol, std::optional<QString>(QStringLiteral("Flag, Blue")));
        // An absent element gives no value at all, which differs from the empty string that a
        // blank item name gives.
        QCOMPARE(points[1].name, std::nullopt);
        QCOMPARE(points[1].symbol, std::nullopt);
        QVERIFY(points[1].isViaPoint);
    }

    void routePointPreferences_data()
    {
        QTest::addColumn<QByteArray>("extensions");
        QTest::addColumn<bool>("via");
        QTest::addColumn<QString>("mode"); // empty: none
        QTest::addColumn<QString>("level"); // empty: none
        QTest::addColumn<bool>("scenic");
        QTest::addColumn<bool>("popular");
        QTest::addColumn<bool>("hills");
        // The three spellings true, TRUE and True check that case does not matter for the option
        // texts.
        const QByteArray allOptions = "<gpxwl:AdventurousOptions><gpxwl:ScenicRoads>true</gpxwl:ScenicRoads>"
                                      "<gpxwl:PopularPaths>TRUE</gpxwl:PopularPaths><gpxwl:HillsCurves>True"
                                      "</gpxwl:HillsCurves></gpxwl:AdventurousOptions>";
        QTest::newRow("no trip extension: a plain via point")
            << QByteArray() << true << QString() << QString() << false << false << false;
        // The mode may come as a digit and the level as a word in lower case: 7 becomes
        // "Adventurous" and extraadventurous becomes "Level 4".
        QTest::newRow("adventurous 7 with extraadventurous")
            << QByteArray("<trp:ViaPoint><trp:CalculationMode>7</trp:CalculationMode>"
                          "<trp:AdventurousLevel>extraadventurous</trp:AdventurousLevel></trp:ViaPoint>")
            << true << "Adventurous"
            << "Level 4" << false << false << false;
        QTest::newRow("level digit 2 on an adventurous via point")
            << QByteArray("<trp:ViaPoint><trp:CalculationMode>Adventurous</trp:CalculationMode>"
                          "<trp:AdventurousLevel>2</trp:AdventurousLevel></trp:ViaPoint>")
            << true << "Adventurous"
            << "Level 2" << false << false << false;
        // " +1 " must read as 1, so both the outer blanks and the sign are accepted for a level.
        QTest::newRow("level with plus sign")
            << QByteArray("<trp:ViaPoint><trp:CalculationMode>ADVENTUROUS</trp:CalculationMode>"
                          "<trp:AdventurousLevel> +1 </trp:AdventurousLevel></trp:ViaPoint>")
            << true << "Adventurous"
            << "Level 1" << false << false << false;
        // Levels run from 1 to 4. A number outside that range, an empty text or an unknown word
        // drops the level but leaves the mode "Adventurous" in place.
        for (const char* bad : { "5", "0", "-1", "", "Wild" }) {
            QTest::addRow("level %s gives none", bad)
                << (QByteArray("<trp:ViaPoint><trp:CalculationMode>Adventurous</trp:CalculationMode>"
                               "<trp:AdventurousLevel>")
                       + bad + "</trp:AdventurousLevel></trp:ViaPoint>")
                << true << "Adventurous" << QString() << false << false << false;
        }
        // A valid level is still dropped when the mode is not Adventurous.
        QTest::newRow("level not shown for shorter distance")
            << QByteArray("<trp:ViaPoint><trp:CalculationMode>1</trp:CalculationMode>"
                          "<trp:AdventurousLevel>ExtraAdventurous</trp:AdventurousLevel></trp:ViaPoint>")
            << true << "Shorter Distance" << QString() << false << false << false;
        // The level stands beside the via point element here, not within it, and must still be
        // combined with the mode found inside.
        QTest::newRow("level outside the via point still read")
            << QByteArray("<trp:ViaPoint><trp:CalculationMode>Adventurous</trp:CalculationMode></trp:ViaPoint>"
                          "<trp:AdventurousLevel>Faster</trp:AdventurousLevel>")
            << true << "Adventurous"
            << "Level 1" << false << false << false;
        // Mode texts are compared with case, unlike the level words and the option values.
        QTest::newRow("lower-case mode is unknown")
            << QByteArray("<trp:ViaPoint><trp:CalculationMode>fastertime</trp:CalculationMode></trp:ViaPoint>") << true
            << QString() << QString() << false << false << false;
        QTest::newRow("via point with options") << (QByteArray("<trp:ViaPoint><trp:CalculationMode>FASTER_TIME"
                                                               "</trp:CalculationMode></trp:ViaPoint>")
            + allOptions) << true << "Faster Time"
                                                << QString() << true << true << true;
        // "yes" and "1" do not count as true, while " true " does, because the text is trimmed
        // before the comparison.
        QTest::newRow("options: only the text true counts")
            << QByteArray("<gpxwl:AdventurousOptions><gpxwl:ScenicRoads>yes</gpxwl:ScenicRoads>"
                          "<gpxwl:PopularPaths>1</gpxwl:PopularPaths><gpxwl:HillsCurves> true </gpxwl:HillsCurves>"
                          "</gpxwl:AdventurousOptions>")
            << true << QString() << QString() << false << false << true;
        // Mode, level and all three options are present and valid, so the empty result can come
        // from nothing but the shaping point element.
        QTest::newRow("shaping point drops its preferences")
            << (QByteArray("<trp:ShapingPoint/><trp:CalculationMode>Adventurous</trp:CalculationMode>"
                           "<trp:AdventurousLevel>3</trp:AdventurousLevel>")
                   + allOptions)
            << false << QString() << QString() << false << false << false;
        // With an unknown prefix even the ShapingPoint element is ignored, so the point keeps its
        // default of being a via point.
        QTest::newRow("other prefix for the trip extension")
            << QByteArray("<t:ShapingPoint/><t:ViaPoint><t:CalculationMode>Direct</t:CalculationMode></t:ViaPoint>")
            << true << QString() << QString() << false << false << false;
    }
    void routePointPreferences()
    {
        QFETCH(QByteArray, extensions);
        QFETCH(bool, via);
        QFETCH(QString, mode);
        QFETCH(QString, level);
        QFETCH(bool, scenic);
        QFETCH(bool, popular);
        QFETCH(bool, hills);
        const GPXPreviewRoutePoint p = readRoutePoint(extensions);
        QCOMPARE(p.isViaPoint, via);
        // An empty column stands for no value. A parser that returned an empty string in place of
        // std::nullopt would fail here.
        QCOMPARE(p.routingMode, mode.isEmpty() ? std::nullopt : std::optional<QString>(mode));
        QCOMPARE(p.adventurousLevel, level.isEmpty() ? std::nullopt : std::optional<QString>(level));
        QCOMPARE(p.isScenic, scenic);
        QCOMPARE(p.isPopular, popular);
        QCOMPARE(p.isHills, hills);
    }

    void routingModeDisplayName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("display"); // empty: none
        // Each entry lists the spellings that share one display text. The last entry must give
        // none: "07" shows that digits are compared as text and not as numbers, and " Direct" that
        // this function does not trim.
        const QList<std::pair<QStringList, QString>> table {
            { { "0", "FasterTime", "FASTER_TIME" }, "Faster Time" },
            { { "1", "ShorterDistance", "SHORTER_DISTANCE" }, "Shorter Distance" },
            { { "4", "Direct", "DIRECT" }, "Direct" },
            { { "7", "Adventurous", "ADVENTUROUS" }, "Adventurous" },
            { { "fastertime", "direct", "2", "07", "", "Curvy", " Direct" }, QString() },
        };
        for (const auto& [texts, display] : table) {
            // The quotes in the row name keep the empty text and the leading blank of " Direct"
            // visible in the test output.
            for (const QString& text : texts)
                QTest::addRow("'%s'", qPrintable(text)) << text << display;
        }
    }
    void routingModeDisplayName()
    {
        QFETCH(QString, text);
        QFETCH(QString, display);
        QCOMPARE(GPXPreviewParser::routingModeDisplayName(text),
            display.isEmpty() ? std::nullopt : std::optional<QString>(display));
    }

    // Two reads of the same three items must give six different ids, so an id cannot be derived
    // from the content or the position.
    void everyReadGivesFreshIds()
    {
        const QByteArray body = "<wpt lat=\"1\" lon=\"2\"/><rte/><trk/>";
        const GPXPreviewDocument first = read(body);
        const GPXPreviewDocument second = read(body);
        QSet<QUuid> ids;
        for (const auto& item : first.items + second.items) {
            QVERIFY(!item.id.isNull());
            ids.insert(item.id);
        }
        QCOMPARE(ids.size(), 6);
    }

    void malformedXml_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        // One waypoint is complete before the text breaks off inside the route name. The parser
        // must throw all the same and not return the items read so far.
        QTest::newRow("truncated") << (gpxStart + "<wpt lat=\"1\" lon=\"2\"><name>A</name></wpt><rte><name>R");
        QTest::newRow("mismatched tags") << (gpxStart + "<wpt lat=\"1\" lon=\"2\"></rte></gpx>");
    }
    void malformedXml()
    {
        QFETCH(QByteArray, data);
        try {
            GPXPreviewParser().parse(data, QStringLiteral("bad.gpx"));
            // Reached when parse() returns normally. The catch clause takes just
            // GPXPreviewParserError, so an exception of an unrelated type also fails the test.
            QFAIL("expected an error");
        } catch (const GPXPreviewParserError& e) {
            QCOMPARE(e.kind(), GPXPreviewParserError::Kind::parsingFailed);
            QVERIFY(!e.reason().isEmpty());
            // The description is a fixed lead text followed by the reason, and the check above
            // makes sure that the reason is not empty.
            QCOMPARE(e.errorDescription(), QStringLiteral("Failed to parse GPX file: ") + e.reason());
        }
    }
};

// The moc file is included after the class because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same translation unit.
WL_TEST_MAIN(GPXPreviewParserTest)
#include "tst_GPXPreviewParser.moc"
