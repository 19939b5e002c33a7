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

const QByteArray gpxStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                            "<gpx version=\"1.1\" creator=\"zumo XT2\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                            "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
                            "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\">";

CurrentGPXParser::ParsedContent read(const QByteArray& body)
{
    return CurrentGPXParser::parse(gpxStart + body + "</gpx>");
}

QByteArray navigatorFile()
{
    QFile file(fixturePath(QStringLiteral("gpx/current-navigator~hand.gpx")));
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

class CurrentGPXParserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void readsTheNavigatorsFile()
    {
        const auto content = CurrentGPXParser::parse(navigatorFile());

        // The two waypoints whose coordinates are no positions are not read at all.
        QCOMPARE(names(content.waypoints), (QStringList { "Grimsel Hospiz", "alpha Camp" }));
        QCOMPARE(content.unnamedWaypoints.size(), 1);
        QCOMPARE(content.unnamedWaypoints[0].coordinate, (Coordinate { 47.000001, -0.5 }));
        QCOMPARE(content.unnamedWaypoints[0].symbol, QStringLiteral("Flag, Blue"));

        const GPXWaypointEntry& grimsel = content.waypoints[0];
        QCOMPARE(grimsel.coordinate, (Coordinate { 46.56789, 8.123456 }));
        QCOMPARE(grimsel.symbol, QStringLiteral("Restaurant"));
        QCOMPARE(QString::fromUtf8(*grimsel.extensionsXML),
            QStringLiteral(
                "\n      <gpxx:WaypointExtension>\n        <gpxx:DisplayMode>SymbolAndName</gpxx:DisplayMode>\n"
                "        <gpxx:Categories>\n          <gpxx:Category>Passes</gpxx:Category>\n"
                "        </gpxx:Categories>\n      </gpxx:WaypointExtension>\n"
                "      <ext:Rating scale=\"5\">4</ext:Rating>\n    "));
        // Every child is kept, CDATA as escaped text.
        QStringList childNames;
        for (const GPXKeptChild& child : grimsel.asRead->element.children)
            if (!child.name.isEmpty())
                childNames << child.name;
        QCOMPARE(childNames, (QStringList { "ele", "time", "name", "cmt", "desc", "sym", "extensions" }));
        // The extensions' content, which may run to the size of the file, is held once: the
        // kept element and the entry's text share it.
        const auto keptExtensions = [](const GPXKeptElement& element) {
            return *std::find_if(element.children.begin(), element.children.end(),
                [](const GPXKeptChild& child) { return child.name == QStringLiteral("extensions"); });
        };
        const GPXKeptChild extensions = keptExtensions(grimsel.asRead->element);
        QCOMPARE(extensions.text(), "<extensions>" + *grimsel.extensionsXML + "</extensions>");
        QCOMPARE(extensions.inner.constData(), grimsel.extensionsXML->constData());
        QVERIFY(grimsel.asRead->element.xml().contains("<desc>Closed &lt;Mondays&gt; &amp; holidays</desc>"));
        QCOMPARE(content.waypoints[1].symbol, QStringLiteral("Waypoint"));
        QVERIFY(!content.waypoints[1].extensionsXML);

        QCOMPARE(content.routes.size(), 2);
        const GPXRouteEntry& loop = content.routes[0];
        QCOMPARE(loop.name, QStringLiteral("Pass Loop"));
        QCOMPARE(loop.transportationMode, GPXTransportationMode::motorcycling);
        QCOMPARE(loop.deviceType, GarminDeviceType::zumoXT2);
        QCOMPARE(loop.points.size(), 3);
        // Hints inside extensions stay in the kept text; the fields keep their defaults.
        for (const GPXRoutePointEntry& point : loop.points) {
            QVERIFY(point.isViaPoint);
            QCOMPARE(point.routingMode, RoutingMode::adventurous);
            QVERIFY(point.extensionPoints.isEmpty());
            QVERIFY(point.rawExtensionsXML);
        }
        for (const GPXRoutePointEntry& point : loop.points)
            QCOMPARE(keptExtensions(point.asRead->element).inner.constData(), point.rawExtensionsXML->constData());
        QVERIFY(loop.points[0].rawExtensionsXML->contains("<gpxx:rpt lat=\"46.520000\" lon=\"8.020000\">"
                                                          "</gpxx:rpt>"));
        QCOMPARE(loop.points[1].name, std::nullopt);
        QCOMPARE(loop.points[2].name, QStringLiteral("Furka"));
        QVERIFY(loop.asRead->complete);

        const GPXRouteEntry& coast = content.routes[1];
        QCOMPARE(coast.name, QStringLiteral("Coast & Hills"));
        QCOMPARE(coast.transportationMode, GPXTransportationMode::automotive);
        QCOMPARE(coast.points.size(), 2);
        QCOMPARE(coast.points[1].name, QStringLiteral("Sospel"));
        QVERIFY(!coast.asRead->complete);

        QCOMPARE(content.unnamedRoutes.size(), 1);
        QCOMPARE(content.unnamedRoutes[0].points.size(), 1);
        QCOMPARE(content.tracks.size(), 1);
        QVERIFY(content.tracks[0].startsWith("<trk>\n    <name>Today</name>"));
        QVERIFY(content.tracks[0].endsWith("</trkseg>\n  </trk>"));
        QVERIFY(content.metadata->contains("<text>Garmin International</text>"));
        QCOMPARE(*content.extensionsXML, QByteArray("\n    <ext:Owner>Rider</ext:Owner>\n  "));
        QVERIFY(content.gpxOpenTag->startsWith(QStringLiteral("<gpx creator=\"zumo XT2\" version=\"1.1\" xmlns=")));
        QVERIFY(content.gpxOpenTag->contains(QStringLiteral(" xmlns:wptx1=\"")));
    }

    void routePointHints_data()
    {
        QTest::addColumn<QByteArray>("rtept");
        QTest::addColumn<bool>("via");
        QTest::addColumn<RoutingMode>("mode");
        QTest::addColumn<int>("roadPoints");
        QTest::addColumn<QString>("raw");

        QTest::newRow("in extensions") << QByteArray("<extensions><trp:ViaPoint><trp:CalculationMode>FasterTime"
                                                     "</trp:CalculationMode></trp:ViaPoint></extensions>")
                                       << true << RoutingMode::adventurous << 0
                                       << "<trp:ViaPoint><trp:CalculationMode>FasterTime</trp:CalculationMode>"
                                          "</trp:ViaPoint>";
        QTest::newRow("directly in rtept")
            << QByteArray("<trp:ShapingPoint/><gpxx:rpt lat=\"1\" lon=\"2\"/><gpxx:rpt lat=\"x\" lon=\"2\"/>"
                          "<gpxx:rpt lat=\"3\" lon=\"4\"/>")
            << false << RoutingMode::adventurous << 2 << QString();
        QTest::newRow("mode directly") << QByteArray("<trp:ViaPoint><trp:CalculationMode>direct</trp:CalculationMode>"
                                                     "</trp:ViaPoint>")
                                       << true << RoutingMode::direct << 0 << QString();
        QTest::newRow("the own prefixes bound to other namespaces")
            << QByteArray("<trp:ShapingPoint xmlns:trp=\"urn:other\"/><gpxx:rpt xmlns:gpxx=\"urn:other\" lat=\"1\" "
                          "lon=\"2\"/><extensions xmlns:trp=\"urn:other\"><trp:ViaPoint><trp:CalculationMode>Direct"
                          "</trp:CalculationMode></trp:ViaPoint></extensions>")
            << true << RoutingMode::adventurous << 0
            << "<trp:ViaPoint><trp:CalculationMode>Direct</trp:CalculationMode></trp:ViaPoint>";
        QTest::newRow("the own namespaces under other prefixes")
            << QByteArray("<t:ShapingPoint xmlns:t=\"http://www.garmin.com/xmlschemas/TripExtensions/v2\"/><g:rpt "
                          "xmlns:g=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" lat=\"1\" lon=\"2\"/>")
            << false << RoutingMode::adventurous << 1 << QString();
        QTest::newRow("nested extensions")
            << QByteArray("<extensions><a:x><extensions>1</extensions></a:x></extensions>") << true
            << RoutingMode::adventurous << 0 << "<a:x><extensions>1</extensions></a:x>";
    }

    void routePointHints()
    {
        QFETCH(QByteArray, rtept);
        QFETCH(bool, via);
        QFETCH(RoutingMode, mode);
        QFETCH(int, roadPoints);
        QFETCH(QString, raw);
        const auto content = read("<rte><name>R</name><rtept lat=\"1\" lon=\"2\">" + rtept + "</rtept></rte>");
        QCOMPARE(content.routes.size(), 1);
        const GPXRoutePointEntry& point = content.routes[0].points.value(0);
        QCOMPARE(point.isViaPoint, via);
        QCOMPARE(point.routingMode, mode);
        QCOMPARE(point.extensionPoints.size(), roadPoints);
        QCOMPARE(QString::fromUtf8(point.rawExtensionsXML.value_or(QByteArray())), raw);
    }

    void keptTextAndTags_data()
    {
        QTest::addColumn<QByteArray>("extensions");
        QTest::addColumn<QString>("kept");

        QTest::newRow("attributes sorted")
            << QByteArray("<x:p lon=\"2\" lat=\"1\"/>") << "<x:p lat=\"1\" lon=\"2\"></x:p>";
        QTest::newRow("quote in value") << QByteArray("<x:p v='a\"b&apos;c'/>") << "<x:p v=\"a&quot;b'c\"></x:p>";
        QTest::newRow("text escaped") << QByteArray("<x:t>Fish &amp; 'Chips' &gt;</x:t>")
                                      << "<x:t>Fish &amp; &apos;Chips&apos; &gt;</x:t>";
        QTest::newRow("cdata") << QByteArray("<x:t><![CDATA[a<b]]></x:t>") << "<x:t>a&lt;b</x:t>";
        QTest::newRow("layout kept") << QByteArray("\n  <x:a>\n    <x:b/>\n  </x:a>\n")
                                     << "\n  <x:a>\n    <x:b></x:b>\n  </x:a>\n";
    }

    void keptTextAndTags()
    {
        QFETCH(QByteArray, extensions);
        QFETCH(QString, kept);
        const auto content
            = read("<wpt lat=\"1\" lon=\"2\"><name>W</name><extensions>" + extensions + "</extensions></wpt>");
        QCOMPARE(content.waypoints.size(), 1);
        QCOMPARE(QString::fromUtf8(content.waypoints[0].extensionsXML.value_or(QByteArray())), kept);
    }

    void coordinatesThatAreNoPositions_data()
    {
        QTest::addColumn<QByteArray>("lat");
        QTest::addColumn<QByteArray>("lon");
        QTest::newRow("text") << QByteArray("north") << QByteArray("2");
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
        const QByteArray attributes = (lat.isNull() ? QByteArray() : " lat=\"" + lat + "\"") + " lon=\"" + lon + "\"";
        const auto content = read("<wpt" + attributes + "><name>W</name></wpt><rte><name>R</name><rtept" + attributes
            + "/><rtept lat=\"1\" lon=\"1\"/></rte>");
        QVERIFY(content.waypoints.isEmpty());
        QVERIFY(content.unnamedWaypoints.isEmpty());
        QCOMPARE(content.routes.value(0).points.size(), 1);
        QVERIFY(!content.routes.value(0).asRead->complete);
    }

    // GPX elements are known by their namespace and local name, whatever their prefix; one
    // where GPX does not allow it is read as if it were not there, with all it holds.
    void elementsByNamespaceAndPlace_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");

        const QByteArray mode = "<extensions><trp:Trip><trp:TransportationMode>Automotive</trp:TransportationMode>"
                                "</trp:Trip></extensions>";
        QTest::newRow("rtept inside rtept")
            << gpxStart + "<rte><name>R</name><rtept lat=\"1\" lon=\"1\"><rtept lat=\"2\" lon=\"2\">"
                          "<trp:ShapingPoint/></rtept></rtept></rte></gpx>"
            << QStringList { "R:R/1/v" };
        QTest::newRow("rte inside rte")
            << gpxStart + "<rte><name>Outer</name><rtept lat=\"1\" lon=\"1\"/><rte><name>Inner</name>" + mode
                + "<rtept lat=\"2\" lon=\"2\"/></rte></rte></gpx>"
            << QStringList { "R:Outer/1/v" };
        QTest::newRow("trk inside rte") << gpxStart + "<rte><name>R</name><trk><name>T</name>" + mode
                + "</trk><rtept lat=\"1\" lon=\"1\"/></rte></gpx>"
                                        << QStringList { "R:R/1/v" };
        QTest::newRow("wpt inside wpt") << gpxStart + "<wpt lat=\"1\" lon=\"1\"><name>Outer</name>"
                                                      "<wpt lat=\"2\" lon=\"2\"><name>Inner</name></wpt></wpt></gpx>"
                                        << QStringList { "W:Outer@1,1" };
        QTest::newRow("wpt of another namespace")
            << gpxStart + "<wpt xmlns=\"urn:other\" lat=\"1\" lon=\"1\"><name>Other</name></wpt></gpx>"
            << QStringList();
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
        QTest::newRow("root of another namespace")
            << QByteArray("<gpx xmlns=\"urn:other\"><wpt lat=\"1\" lon=\"2\"><name>W</name></wpt></gpx>")
            << QStringList();
    }

    void elementsByNamespaceAndPlace()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        QCOMPARE(items(CurrentGPXParser::parse(file)), expected);
        QBuffer device(&file);
        device.open(QIODevice::ReadOnly);
        QCOMPARE(items(CurrentGPXParser::entries(device)), expected);
    }

    // Read for its entries alone, a file gives the same items, and none of the texts a
    // rewrite would keep, however long they run.
    void anEntriesReadKeepsNoText()
    {
        QByteArray file = navigatorFile();
        const QByteArray longText = QByteArray(200 * 1024, ' ');
        file.replace("<ext:Rating scale=\"5\">4</ext:Rating>",
            "<ext:Rating scale=\"5\">4</ext:Rating><ext:Note>" + longText + "</ext:Note>");
        const auto parsed = CurrentGPXParser::parse(file);
        QBuffer device(&file);
        device.open(QIODevice::ReadOnly);
        const auto entries = CurrentGPXParser::entries(device);

        QCOMPARE(items(entries), items(parsed));
        QCOMPARE(names(entries.unnamedWaypoints), names(parsed.unnamedWaypoints));
        QCOMPARE(entries.unnamedRoutes.size(), parsed.unnamedRoutes.size());
        QCOMPARE(entries.routes[0].points.size(), parsed.routes[0].points.size());
        QCOMPARE(entries.tracks.size(), parsed.tracks.size());
        QCOMPARE(entries.waypoints[0].symbol, QStringLiteral("Restaurant"));
        QVERIFY(parsed.waypoints[0].extensionsXML->contains(longText));
        qsizetype kept = 0;
        for (const GPXWaypointEntry& waypoint : entries.waypoints) {
            QVERIFY(!waypoint.extensionsXML);
            for (const GPXKeptChild& child : waypoint.asRead->element.children)
                kept += child.text().size();
        }
        for (const QByteArray& track : entries.tracks)
            kept += track.size();
        kept += entries.extensionsXML.value_or(QByteArray()).size() + entries.metadata.value_or(QByteArray()).size();
        QVERIFY2(kept < 1024, qPrintable(QString::number(kept)));
    }

    void lastMetadataIsKept()
    {
        const auto content = read("<metadata><name>one</name></metadata><metadata><name>two</name></metadata>");
        QCOMPARE(*content.metadata, QByteArray("<metadata><name>two</name></metadata>"));
    }

    void malformedFileIsAParseError()
    {
        try {
            CurrentGPXParser::parse(gpxStart + "<wpt lat=\"1\" lon=\"2\"><name>W</wpt></gpx>");
            QFAIL("no error");
        } catch (const GPXWriterError& e) {
            QCOMPARE(e.kind(), GPXWriterError::Kind::parseError);
            QVERIFY(!e.detail().isEmpty());
            QCOMPARE(e.errorDescription(), QStringLiteral("Failed to parse existing GPX: ") + e.detail());
        }
    }

    void waypointValueEquality()
    {
        const QUuid id = QUuid::fromString(QStringLiteral("{6f1c2b4e-0000-4000-8000-000000000001}"));
        const CurrentGPXWaypoint a { id, "Home", { 1, 2 }, "Flag", "Home", { 1, 2 }, "Flag" };
        CurrentGPXWaypoint b = a;
        b.originalName = QStringLiteral("Old home");
        b.originalCoordinate = { 3, 4 };
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.coordinate.longitude = 2.5;
        QVERIFY(!(a == b));
        CurrentGPXWaypoint c = a;
        c.id = QUuid::fromString(QStringLiteral("{6f1c2b4e-0000-4000-8000-000000000002}"));
        QVERIFY(!(a == c));
    }
};

QTEST_GUILESS_MAIN(CurrentGPXParserTest)
#include "tst_CurrentGPXParser.moc"
