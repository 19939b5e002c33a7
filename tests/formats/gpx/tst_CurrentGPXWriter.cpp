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
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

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

QByteArray navigatorFile()
{
    return fixture(QStringLiteral("gpx/current-navigator~hand.gpx"));
}

// The bytes from the first `from` to the end of the first `to` after it.
QByteArray slice(const QByteArray& bytes, QByteArrayView from, QByteArrayView to)
{
    const qsizetype start = bytes.indexOf(from);
    const qsizetype end = bytes.indexOf(to, start);
    return start < 0 || end < 0 ? QByteArray() : bytes.mid(start, end + to.size() - start);
}

GPXImportWaypoint importWaypoint(const QString& name, Coordinate at = { 1, 2 }, const QString& symbol = "Flag")
{
    GPXImportWaypoint waypoint;
    waypoint.name = name;
    waypoint.coordinate = at;
    waypoint.resolvedSymbol = symbol;
    return waypoint;
}

// A route of one via point at Ascona to import.
GPXImportRoute oneStopRoute(const QString& name, const std::optional<QString>& stop = std::nullopt)
{
    GPXImportRoute route;
    route.name = name;
    GPXImportRoutePoint point;
    point.coordinate = { 46.15, 8.77 };
    point.name = stop;
    point.isViaPoint = true;
    route.points = { point };
    return route;
}

GPXRoutePointEntry newPoint(bool via, RoutingMode mode, QList<Coordinate> roadPoints = {})
{
    return GPXRoutePointEntry { { 1.5, -2.25 }, std::nullopt, via, mode, std::move(roadPoints), std::nullopt, {} };
}

QStringList names(const QList<GPXWaypointEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.name;
    return out;
}

const GPXRouteEntry* routeNamed(const QList<GPXRouteEntry>& entries, const QString& name)
{
    for (const auto& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

QStringList elementChildren(const GPXKeptElement& element)
{
    QStringList out;
    for (const GPXKeptChild& child : element.children)
        if (!child.name.isEmpty())
            out << child.text();
    return out;
}

// The bytes in pieces of `size` (the last one shorter), as a document made of pieces may
// cut a tag, a reference or a character anywhere.
QByteArrayList cut(const QByteArray& bytes, qsizetype size)
{
    QByteArrayList pieces;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        pieces.append(bytes.mid(at, size));
    return pieces;
}

// A device that takes `room` bytes and then no more, as a full volume does.
class FullDevice : public QIODevice {
public:
    explicit FullDevice(qint64 room)
        : m_room(room)
    {
        open(QIODevice::WriteOnly);
    }
    QByteArray taken;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 fits = std::min(size, m_room - taken.size());
        if (fits < size)
            setErrorString(QStringLiteral("No space left on device"));
        if (fits <= 0)
            return -1;
        taken.append(data, fits);
        return fits;
    }

private:
    qint64 m_room;
};

// "name,lat,lon" lines of what gpsbabel reads from a GPX file, waypoints or route points.
QStringList gpsbabelPoints(const QString& path, bool routes)
{
    QStringList arguments;
    if (routes)
        arguments << QStringLiteral("-r");
    arguments << QStringLiteral("-i") << QStringLiteral("gpx") << QStringLiteral("-f") << path << QStringLiteral("-o")
              << QStringLiteral("unicsv") << QStringLiteral("-F") << QStringLiteral("-");
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("gpsbabel")), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return { QStringLiteral("gpsbabel failed: ") + QString::fromUtf8(process.readAllStandardError()) };
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty())
        return { QStringLiteral("gpsbabel complained: ") + QString::fromUtf8(errors) };
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QStringList out;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // No,Latitude,Longitude,"Name",...
        const QStringList fields = lines[i].split(u',');
        QString name = fields.value(3);
        if (name.startsWith(u'"'))
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        out << name + u',' + fields.value(1) + u',' + fields.value(2);
    }
    return out;
}

QByteArray gpx10File()
{
    QFile file(fixturePath(QStringLiteral("import/gpx10-tour~hand.gpx")));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture missing");
    return file.readAll();
}

const QString gpx10Namespace = QStringLiteral("http://www.topografix.com/GPX/1/0");

// Every element of a document as a namespace-aware reader sees it: its path of names, its
// attributes and, for an element of text only, its text; sorted, so that two documents
// holding the same elements in another order of items compare equal.
QStringList elementSignatures(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(true);
    QStringList signatures;
    struct Open {
        QString signature;
        QString text;
        bool hasChildren = false;
    };
    QList<Open> open;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            QString signature = open.isEmpty() ? QString() : open.last().signature.section(u'[', 0, 0) + u'/';
            if (!open.isEmpty())
                open.last().hasChildren = true;
            signature += u'{' + reader.namespaceUri().toString() + u'}' + reader.name().toString();
            QStringList attributes;
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                attributes << attribute.qualifiedName().toString() + u'=' + attribute.value().toString();
            attributes.sort();
            signature += u'[' + attributes.join(u' ') + u']';
            open.append({ signature, {}, false });
        } else if (token == QXmlStreamReader::Characters && !open.isEmpty()) {
            open.last().text += reader.text();
        } else if (token == QXmlStreamReader::EndElement) {
            const Open element = open.takeLast();
            signatures << element.signature + (element.hasChildren ? QString() : u'=' + element.text.trimmed());
        }
    }
    if (reader.hasError())
        return { QStringLiteral("not read: ") + reader.errorString() };
    signatures.sort();
    return signatures;
}

// Where a document breaks GPX 1.0's element order (elements of other namespaces where that
// version takes them) or holds an element GPX 1.0 does not have; empty when nowhere.
QString gpx10Problems(const QByteArray& bytes)
{
    const QStringList point { "ele", "time", "course", "speed", "magvar", "geoidheight", "name", "cmt", "desc", "src",
        "url", "urlname", "sym", "type", "fix", "sat", "hdop", "vdop", "pdop", "ageofdgpsdata", "dgpsid", "*" };
    const QHash<QString, QStringList> orders {
        { "gpx",
            { "name", "desc", "author", "email", "url", "urlname", "time", "keywords", "bounds", "wpt", "rte", "trk",
                "*" } },
        { "wpt", point },
        { "rtept", point },
        { "trkpt", point },
        { "rte", { "name", "cmt", "desc", "src", "url", "urlname", "number", "*", "rtept" } },
        { "trk", { "name", "cmt", "desc", "src", "url", "urlname", "number", "*", "trkseg" } },
        { "trkseg", { "trkpt" } },
    };
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(true);
    struct Open {
        QString name;
        bool gpx = false;
        qsizetype lastRank = -1;
    };
    // What GPX 1.0 takes more than once in an element.
    const QStringList repeatable { "*", "wpt", "rte", "trk", "rtept", "trkseg", "trkpt" };
    QList<Open> open;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const bool gpx = reader.namespaceUri() == gpx10Namespace;
            const QString name = reader.name().toString();
            if (!open.isEmpty() && open.last().gpx && orders.contains(open.last().name)) {
                const QStringList& order = orders[open.last().name];
                const qsizetype rank = order.indexOf(gpx ? name : QStringLiteral("*"));
                if (rank < 0)
                    return open.last().name + QStringLiteral(" holds ") + name;
                if (rank < open.last().lastRank)
                    return name + QStringLiteral(" out of order in ") + open.last().name;
                if (rank == open.last().lastRank && !repeatable.contains(order[rank]))
                    return name + QStringLiteral(" twice in ") + open.last().name;
                open.last().lastRank = rank;
            }
            open.append({ name, gpx, -1 });
        } else if (token == QXmlStreamReader::EndElement) {
            open.removeLast();
        }
    }
    return reader.hasError() ? reader.errorString() : QString();
}

// The same document with every element of the GPX namespace written with the prefix
// `g` (declared on the root) and no default namespace: as valid as the original.
QByteArray withGPXPrefix(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    bool root = true;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString uri = reader.namespaceUri().toString();
            if (root)
                writer.writeNamespace(uri, QStringLiteral("g"));
            for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations())
                if (!declaration.prefix().isEmpty())
                    writer.writeNamespace(declaration.namespaceUri().toString(), declaration.prefix().toString());
            root = false;
            writer.writeStartElement(uri, reader.name().toString());
            writer.writeAttributes(reader.attributes());
        } else if (token == QXmlStreamReader::EndElement) {
            writer.writeEndElement();
        } else if (token == QXmlStreamReader::Characters) {
            writer.writeCharacters(reader.text().toString());
        }
    }
    if (reader.hasError() || out.contains(" xmlns=\""))
        qFatal("not prefixed");
    return out;
}

// The names of the waypoints and the name and number of points of each route a read of
// the document finds, sorted.
QStringList readBack(const QByteArray& document)
{
    const auto content = CurrentGPXParser::parse(document);
    QStringList out;
    for (const auto& w : content.waypoints)
        out << QStringLiteral("W:") + w.name;
    for (const auto& r : content.routes)
        out << QStringLiteral("R:%1/%2").arg(r.name).arg(r.points.size());
    out.sort();
    return out;
}

QString point(const QString& name, const Coordinate& at)
{
    return name + u',' + QString::asprintf("%.6f", at.latitude) + u',' + QString::asprintf("%.6f", at.longitude);
}

} // namespace

class CurrentGPXWriterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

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
        QCOMPARE(CurrentGPXWriter::write(std::nullopt, {}, std::nullopt, device), expected);
    }

    void waypointText_data()
    {
        QTest::addColumn<GPXWaypointEntry>("entry");
        QTest::addColumn<QString>("xml");

        QTest::newRow("fixed decimals") << GPXWaypointEntry { "Camp", { 48.1, -0.5 }, "Flag", std::nullopt,
            std::nullopt, {} } << "<wpt lat=\"48.1000000\" lon=\"-0.5000000\"><name>Camp</name><sym>Flag</sym></wpt>";
        QTest::newRow("tiny values not in exponent form") << GPXWaypointEntry { "E", { 1e-9, -1e-12 }, "", std::nullopt,
            std::nullopt, {} } << "<wpt lat=\"0.0000000\" lon=\"-0.0000000\"><name>E</name><sym></sym></wpt>";
        QTest::newRow("escaped") << GPXWaypointEntry { "Fish & Chips <1>", { 0, 0 }, "Pete's \"Bar\"", std::nullopt,
            std::nullopt, {} }
                                 << "<wpt lat=\"0.0000000\" lon=\"0.0000000\"><name>Fish &amp; Chips &lt;1&gt;</name>"
                                    "<sym>Pete&apos;s &quot;Bar&quot;</sym></wpt>";
        QTest::newRow("forbidden characters dropped")
            << GPXWaypointEntry { QStringLiteral("Bell\u0007Tab\t"), { 0, 0 }, "S", std::nullopt, std::nullopt, {} }
            << "<wpt lat=\"0.0000000\" lon=\"0.0000000\"><name>BellTab\t</name><sym>S</sym></wpt>";
        QTest::newRow("extra fields in schema order")
            << GPXWaypointEntry { "W", { 0, 0 }, "S", "<x:k>1</x:k>",
                   "<ele>12.5</ele><cmt>note</cmt><link "
                   "href=\"a\"></link><type>t</type><time>2026-01-01T00:00:00Z</time>"
                   "<ext:rating>5</ext:rating>",
                   {} }
            << "<wpt lat=\"0.0000000\" lon=\"0.0000000\"><ele>12.5</ele><time>2026-01-01T00:00:00Z</time>"
               "<name>W</name><cmt>note</cmt><link href=\"a\"></link><sym>S</sym><type>t</type>"
               "<extensions><x:k>1</x:k><ext:rating>5</ext:rating></extensions></wpt>";
        QTest::newRow("extensions among extra fields joined")
            << GPXWaypointEntry { "W", { 0, 0 }, "S", "<x:k>1</x:k>", "<extensions><y:j>2</y:j></extensions>", {} }
            << "<wpt lat=\"0.0000000\" lon=\"0.0000000\"><name>W</name><sym>S</sym>"
               "<extensions><x:k>1</x:k><y:j>2</y:j></extensions></wpt>";
    }

    void waypointText()
    {
        QFETCH(GPXWaypointEntry, entry);
        QFETCH(QString, xml);
        QCOMPARE(QString::fromUtf8(CurrentGPXWriter::waypointXML(entry)), xml);
    }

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
        QTest::newRow("adventurous XT") << newPoint(true, RoutingMode::adventurous) << GarminDeviceType::zumoXT
                                        << "<trp:ViaPoint><trp:CalculationMode/></trp:ViaPoint>";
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
        route.transportationMode = GPXTransportationMode::unknown;
        GPXImportRoutePoint start;
        start.coordinate = { 46, 8 };
        start.name = QStringLiteral("A&B");
        GPXImportRoutePoint shaping;
        shaping.coordinate = { 46.5, 8.5 };
        shaping.isViaPoint = false;
        shaping.routePointExtension = GPXRoutePointExtension { { { 46.1, 8.1 } }, QByteArray("x") };
        route.points = { start, shaping };
        const QByteArray document = CurrentGPXWriter::write(std::nullopt, {}, route, GarminDeviceType::zumoXT3);
        QVERIFY(document.endsWith(
            "<rte><name>Alps</name><extensions><trp:Trip><trp:TransportationMode>Motorcycling</trp:TransportationMode>"
            "</trp:Trip></extensions><rtept lat=\"46.0000000\" lon=\"8.0000000\"><name>A&amp;B</name><extensions>"
            "<trp:ViaPoint><trp:CalculationMode>FasterTime</trp:CalculationMode></trp:ViaPoint></extensions></rtept>"
            "<rtept lat=\"46.5000000\" lon=\"8.5000000\"><extensions><trp:ShapingPoint/><gpxx:RoutePointExtension>"
            "<gpxx:rpt lat=\"46.1000000\" lon=\"8.1000000\"/></gpxx:RoutePointExtension></extensions></rtept>"
            "</rte></gpx>"));
    }

    void waypointNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QList<GPXImportWaypoint>>("added");
        QTest::addColumn<QStringList>("written");

        GPXImportWaypoint renamed = importWaypoint("Home");
        renamed.conflictResolution = WaypointConflictResolution::rename(QStringLiteral("home"));
        GPXImportWaypoint skipped = importWaypoint("Skip me");
        skipped.conflictResolution = WaypointConflictResolution::skip();
        GPXImportWaypoint unwanted = importWaypoint("Unwanted");
        unwanted.shouldImport = false;

        QTest::newRow("clash") << QStringList { "home" } << QList { importWaypoint("Home") }
                               << QStringList { "home", "Home 2" };
        QTest::newRow("second clash") << QStringList { "home", "home 2" } << QList { importWaypoint("Home") }
                                      << QStringList { "home", "home 2", "Home 3" };
        QTest::newRow("within the import") << QStringList {} << QList { importWaypoint("Cafe"), importWaypoint("Cafe") }
                                           << QStringList { "Cafe", "Cafe 2" };
        QTest::newRow("rename kept as given")
            << QStringList { "home" } << QList { renamed } << QStringList { "home", "home" };
        QTest::newRow("skipped and unwanted") << QStringList {} << QList { skipped, unwanted } << QStringList {};
        QTest::newRow("sorted, file order on ties")
            << QStringList { "beta", "Zed", "zed" } << QList { importWaypoint("alpha 2"), importWaypoint("Alpha") }
            << QStringList { "Alpha", "alpha 2", "beta", "Zed", "zed" };
    }

    void waypointNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QList<GPXImportWaypoint>, added);
        QFETCH(QStringList, written);
        QByteArray file = "<gpx>";
        for (const QString& name : existing)
            file += "<wpt lat=\"1\" lon=\"1\"><name>" + name.toUtf8() + "</name></wpt>";
        file += "</gpx>";
        const QByteArray document = CurrentGPXWriter::write(file, added, std::nullopt, GarminDeviceType::zumoXT2);
        QCOMPARE(names(CurrentGPXParser::parse(document).waypoints), written);
    }

    void routeNameAgainstExisting()
    {
        GPXImportRoute route;
        route.name = QStringLiteral("Alps");
        const QByteArray file = "<gpx><rte><name>ALPS</name></rte><rte><name>alps 2</name></rte></gpx>";
        const auto routes
            = CurrentGPXParser::parse(CurrentGPXWriter::write(file, {}, route, GarminDeviceType::zumoXT2)).routes;
        QCOMPARE(routes.size(), 3);
        QCOMPARE(routes[2].name, QStringLiteral("Alps 3"));
    }

    // A rewrite without edits gives back every item as it was read.
    void unchangedItemsAreWrittenBackAsRead()
    {
        const auto original = CurrentGPXParser::parse(navigatorFile());
        const auto again = CurrentGPXParser::parse(CurrentGPXWriter::document(original, GarminDeviceType::zumoXT2));

        // Written sorted by name.
        QCOMPARE(names(again.waypoints), (QStringList { "alpha Camp", "Grimsel Hospiz" }));
        QCOMPARE(again.waypoints[0].asRead->element, original.waypoints[1].asRead->element);
        QCOMPARE(again.waypoints[1].asRead->element, original.waypoints[0].asRead->element);
        QCOMPARE(again.unnamedWaypoints[0].asRead->element, original.unnamedWaypoints[0].asRead->element);
        QCOMPARE(again.routes[1].asRead->element, original.routes[0].asRead->element);
        QCOMPARE(again.unnamedRoutes[0].asRead->element, original.unnamedRoutes[0].asRead->element);
        QCOMPARE(again.tracks, original.tracks);
        QCOMPARE(again.metadata, original.metadata);
        QCOMPARE(again.extensionsXML, original.extensionsXML);
        QCOMPARE(again.gpxOpenTag, original.gpxOpenTag);

        // The route with a point beyond the pole is written without it, all else kept.
        const GPXRouteEntry& coast = again.routes[0];
        QCOMPARE(coast.name, QStringLiteral("Coast & Hills"));
        QVERIFY(coast.asRead->complete);
        QCOMPARE(coast.points.size(), 2);
        for (qsizetype i = 0; i < 2; ++i)
            QCOMPARE(coast.points[i].asRead->element, original.routes[1].points[i].asRead->element);
        QCOMPARE(elementChildren(coast.asRead->element).mid(0, 2),
            elementChildren(original.routes[1].asRead->element).mid(0, 2));
    }

    void editsKeepWhatTheyDoNotTouch()
    {
        auto content = CurrentGPXParser::parse(navigatorFile());
        // Rename and move the first waypoint, delete the second, rename a route and
        // drop its shaping point, change the other route's mode.
        GPXWaypointEntry& grimsel = content.waypoints[0];
        grimsel.name = QStringLiteral("Grimsel & Pass");
        grimsel.coordinate = { 46.57, 8.33 };
        grimsel.symbol = QStringLiteral("Summit");
        content.waypoints.removeAt(1);
        GPXRouteEntry& loop = content.routes[0];
        loop.name = QStringLiteral("Passes");
        loop.points.removeAt(1);
        content.routes[1].transportationMode = GPXTransportationMode::offroad;

        const auto original = CurrentGPXParser::parse(navigatorFile());
        const auto again = CurrentGPXParser::parse(CurrentGPXWriter::document(content, GarminDeviceType::zumoXT2));

        QCOMPARE(names(again.waypoints), QStringList { "Grimsel & Pass" });
        const GPXWaypointEntry& edited = again.waypoints[0];
        QCOMPARE(edited.coordinate, (Coordinate { 46.57, 8.33 }));
        QCOMPARE(edited.symbol, QStringLiteral("Summit"));
        QCOMPARE(edited.extensionsXML, original.waypoints[0].extensionsXML);
        const QStringList before = elementChildren(original.waypoints[0].asRead->element);
        QCOMPARE(elementChildren(edited.asRead->element),
            (QStringList { before[0], before[1], "<name>Grimsel &amp; Pass</name>", before[3], before[4],
                "<sym>Summit</sym>", before[6] }));
        QCOMPARE(again.unnamedWaypoints.size(), 1);
        QCOMPARE(again.unnamedWaypoints[0].asRead->element, original.unnamedWaypoints[0].asRead->element);

        const GPXRouteEntry* passes = routeNamed(again.routes, QStringLiteral("Passes"));
        QVERIFY(passes);
        QCOMPARE(passes->points.size(), 2);
        QCOMPARE(passes->points[0].asRead->element, original.routes[0].points[0].asRead->element);
        QCOMPARE(passes->points[1].asRead->element, original.routes[0].points[2].asRead->element);
        QVERIFY(elementChildren(passes->asRead->element).contains(QStringLiteral("<cmt>Three passes</cmt>")));

        const GPXRouteEntry* coast = routeNamed(again.routes, QStringLiteral("Coast & Hills"));
        QVERIFY(coast);
        QCOMPARE(coast->transportationMode, GPXTransportationMode::offroad);
        QCOMPARE(coast->points.size(), 2);
        QCOMPARE(again.tracks, original.tracks);
        QCOMPARE(again.metadata, original.metadata);
    }

    // Read routes are taken as written for the XT2, whatever the device.
    // A route's changed mode replaces the mode its kept extensions hold, however that
    // element is written; text that only looks like one is no mode.
    void aChangedModeReplacesTheKeptOne_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("written");
        const QByteArray trp = "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\"";
        const QByteArray open = "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\" " + trp + ">";
        const QByteArray offroad = "<trp:TransportationMode>Offroad</trp:TransportationMode>";
        QTest::newRow("plain") << open
                + "<rte><name>R</name><extensions><trp:Trip><trp:TransportationMode>Automotive"
                  "</trp:TransportationMode></trp:Trip></extensions></rte></gpx>"
                               << "<extensions><trp:Trip>" + offroad + "</trp:Trip></extensions>";
        QTest::newRow("with an attribute") << open
                + "<rte><name>R</name><extensions><trp:Trip><trp:TransportationMode source=\"app\">Automotive"
                  "</trp:TransportationMode></trp:Trip></extensions></rte></gpx>"
                                           << "<extensions><trp:Trip>" + offroad + "</trp:Trip></extensions>";
        QTest::newRow("written empty") << open
                + "<rte><name>R</name><extensions><trp:Trip><trp:TransportationMode/>"
                  "</trp:Trip></extensions></rte></gpx>"
                                       << "<extensions><trp:Trip>" + offroad + "</trp:Trip></extensions>";
        QTest::newRow("only in a text") << open
                + "<rte><name>R</name><extensions><x:note xmlns:x=\"urn:x\">&lt;trp:TransportationMode&gt;"
                  "Car&lt;/trp:TransportationMode&gt;</x:note></extensions></rte></gpx>"
                                        << "<extensions><trp:Trip>" + offroad
                + "</trp:Trip><x:note xmlns:x=\"urn:x\">&lt;trp:TransportationMode&gt;Car&lt;/trp:TransportationMode"
                  "&gt;</x:note></extensions>";
        QTest::newRow("GPX 1.0, with an attribute")
            << "<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\" " + trp
                + "><rte><name>R</name><trp:Trip><trp:TransportationMode source=\"app\">Automotive"
                  "</trp:TransportationMode></trp:Trip></rte></gpx>"
            << "<name>R</name><trp:Trip>" + offroad + "</trp:Trip>";
    }
    void aChangedModeReplacesTheKeptOne()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, written);
        auto content = CurrentGPXParser::parse(file);
        QCOMPARE(content.routes.size(), 1);
        content.routes[0].transportationMode = GPXTransportationMode::offroad;
        const QByteArray document = CurrentGPXWriter::document(content, GarminDeviceType::zumoXT2);
        QVERIFY2(document.contains(written), document.constData());
        QCOMPARE(document.count("TransportationMode>Offroad"), 1);
        QCOMPARE(CurrentGPXParser::parse(document).routes.value(0).transportationMode, GPXTransportationMode::offroad);
    }

    void editedPointWithoutExtensionsGetsGeneratedOnes()
    {
        auto content = CurrentGPXParser::parse(
            "<gpx><rte><name>R</name><rtept lat=\"1\" lon=\"2\"><ele>5</ele><name>P</name><sym>Pin</sym></rtept>"
            "<rtept lat=\"3\" lon=\"4\"><trp:ShapingPoint/></rtept></rte></gpx>");
        content.routes[0].points[0].name = QStringLiteral("Q");
        const QByteArray document = CurrentGPXWriter::document(content, GarminDeviceType::zumoXT);
        // The shaping hint written where GPX 1.1 allows no extension elements moves into
        // the point's extensions.
        QVERIFY2(document.contains(
                     "<rte><name>R</name><rtept lat=\"1\" lon=\"2\"><ele>5</ele><name>Q</name>"
                     "<sym>Pin</sym><extensions><trp:ViaPoint><trp:CalculationMode>Adventurous</trp:CalculationMode>"
                     "</trp:ViaPoint>"
                     "</extensions></rtept><rtept lat=\"3\" lon=\"4\"><extensions><trp:ShapingPoint/>"
                     "</extensions></rtept></rte>"),
            document.constData());
    }

    void keptStartTagIsCompleted_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QString>("written");
        QTest::newRow("prefixes missing")
            << QByteArray("<gpx creator=\"zumo\" version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">")
            << "<gpx creator=\"zumo\" version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
               "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
               "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\">";
        QTest::newRow("bare")
            << QByteArray("<gpx>")
            << "<gpx version=\"1.1\" creator=\"Wanderloom\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
               "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
               "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\">";
        QTest::newRow("complete") << QByteArray("<gpx creator=\"c\" version=\"1.1\" "
                                                "xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:gpxx=\"g\" "
                                                "xmlns:trp=\"t\">")
                                  << "<gpx creator=\"c\" version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                                     "xmlns:gpxx=\"g\" xmlns:trp=\"t\">";
    }

    void keptStartTagIsCompleted()
    {
        QFETCH(QByteArray, tag);
        QFETCH(QString, written);
        GPXImportRoute route;
        route.name = QStringLiteral("R");
        const QByteArray document = CurrentGPXWriter::write(tag + "</gpx>", {}, route, GarminDeviceType::zumoXT);
        QCOMPARE(
            QString::fromUtf8(document).left(declaration.size() + written.size() + 5), declaration + written + "<rte>");
    }

    // A GPX 1.0 Current.gpx rewritten stays GPX 1.0 in that version's order, without an
    // extensions element it does not have, and keeps what it held: unchanged, every element
    // of the original comes back.
    void gpx10FileStaysGpx10_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("addedLinks"); // url elements beyond the original's
        QTest::addColumn<QStringList>("present");

        QTest::newRow("unchanged") << CurrentGPXWriter::write(gpx10File(), {}, std::nullopt, GarminDeviceType::zumoXT2)
                                   << 0 << QStringList();

        auto content = CurrentGPXParser::parse(gpx10File());
        content.waypoints[0].name = QStringLiteral("Ferry landing");
        content.routes[0].name = QStringLiteral("Lakes, first day");
        content.routes[0].transportationMode = GPXTransportationMode::automotive;
        content.routes[0].points[0].coordinate = { 46.0124, 8.9602 };
        content.routes[0].points[0].isViaPoint = false;
        QTest::newRow("edited") << CurrentGPXWriter::document(content, GarminDeviceType::zumoXT2) << 0
                                << QStringList { "<name>Ferry landing</name>",
                                       "<urlname>Ferry timetable</urlname><sym>Anchor</sym>",
                                       "<dgpsid>17</dgpsid><note:stop rating=\"5\">Good coffee</note:stop></wpt>",
                                       "<number>1</number><trp:Trip><trp:TransportationMode>Automotive"
                                       "</trp:TransportationMode></trp:Trip><rtept",
                                       "<url>https://example.org/pier</url><trp:ShapingPoint/></rtept>" };

        GPXImportWaypoint added = importWaypoint(QStringLiteral("Ascona"), { 46.15, 8.77 });
        added.extraFieldsXML = QStringLiteral("<link href=\"https://example.org/ascona\"><text>Ascona</text></link>"
                                              "<extensions><x:rating xmlns:x=\"urn:x\">4</x:rating></extensions>");
        const GPXImportRoute route = oneStopRoute(QStringLiteral("Lakes day 2"), QStringLiteral("Ascona"));
        QTest::newRow("merged") << CurrentGPXWriter::write(gpx10File(), { added }, route, GarminDeviceType::zumoXT2)
                                << 1
                                << QStringList { "<url>https://example.org/ascona</url><urlname>Ascona</urlname>"
                                                 "<sym>Flag</sym><x:rating xmlns:x=\"urn:x\">4</x:rating></wpt>",
                                       "<name>Lakes day 2</name><trp:Trip><trp:TransportationMode>",
                                       "<name>Ascona</name><trp:ViaPoint>" };
    }

    void gpx10FileStaysGpx10()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, addedLinks);
        QFETCH(QStringList, present);
        QVERIFY2(document.contains("<gpx creator=\"Hand &amp; Pen\" version=\"1.0\""), document.constData());
        const QString problems = gpx10Problems(document);
        QVERIFY2(problems.isEmpty(), qPrintable(problems + u'\n' + QString::fromUtf8(document)));
        QVERIFY2(!document.contains("extensions>"), document.constData());
        for (const QString& text : present)
            QVERIFY2(document.contains(text.toUtf8()), qPrintable(text + u'\n' + QString::fromUtf8(document)));

        const QStringList original = elementSignatures(gpx10File());
        const QStringList written = elementSignatures(document);
        auto count = [](const QStringList& signatures, QStringView name) {
            return std::count_if(signatures.begin(), signatures.end(), [&](const QString& signature) {
                return signature.section(u'[', 0, 0).endsWith(u'}' + name.toString());
            });
        };
        for (const QStringView name : { u"url", u"urlname" })
            QCOMPARE(count(written, name), count(original, name) + addedLinks);
        QCOMPARE(count(written, u"stop"), 1);
        QCOMPARE(count(written, u"course"), count(original, u"course"));
        QCOMPARE(count(written, u"bounds"), 1);
        if (QTest::currentDataTag() == QStringLiteral("unchanged"))
            QCOMPARE(written, original);
    }

    // A file another program wrote is either kept whole, with the edit applied, or refused
    // before anything is produced: never written back unreadable or emptied. A file whose
    // GPX elements carry a prefix comes out as the same file without one does.
    void anotherWritersFileIsKeptOrRefused_data()
    {
        using Rewrite = std::function<QByteArray(const QByteArray&)>;
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<Rewrite>("rewrite");
        QTest::addColumn<QStringList>("expected"); // empty: refused
        QTest::addColumn<QByteArray>("sameAs"); // the elements the written file holds

        const Rewrite unchanged = [](const QByteArray& file) {
            return CurrentGPXWriter::write(file, {}, std::nullopt, GarminDeviceType::zumoXT2);
        };
        GPXImportWaypoint linked = importWaypoint(QStringLiteral("Ascona"), { 46.15, 8.77 });
        linked.extraFieldsXML = QStringLiteral("<link href=\"https://example.org/a\"><text>A</text></link>"
                                               "<link href=\"https://example.org/b\"><text>B</text></link>");
        const GPXImportRoute route = oneStopRoute(QStringLiteral("Lakes day 2"));
        const Rewrite merged = [=](const QByteArray& file) {
            return CurrentGPXWriter::write(file, { linked }, route, GarminDeviceType::zumoXT2);
        };
        const Rewrite edited = [](const QByteArray& file) {
            auto content = CurrentGPXParser::parse(file);
            content.waypoints[0].name = QStringLiteral("Moved");
            content.waypoints[0].coordinate = { 45.5, 8.5 };
            content.routes[0].name = QStringLiteral("Renamed");
            content.routes[0].points[0].coordinate = { 46.0124, 8.9602 };
            content.routes[0].points[0].isViaPoint = false;
            return CurrentGPXWriter::document(content, GarminDeviceType::zumoXT2);
        };

        const QByteArray gpx10 = gpx10File();
        const QByteArray prefixed10 = withGPXPrefix(gpx10);
        const QStringList items10 { "R:Lakes day 1/2", "W:Ferry pier", "W:Viewpoint" };
        const QStringList added { "R:Lakes day 2/1", "W:Ascona" };
        QTest::newRow("prefixed 1.0 unchanged") << prefixed10 << unchanged << items10 << gpx10;
        QTest::newRow("prefixed 1.0 merged") << prefixed10 << merged << (items10 + added) << merged(gpx10);
        QTest::newRow("prefixed 1.0 edited")
            << prefixed10 << edited << QStringList { "R:Renamed/2", "W:Moved", "W:Viewpoint" } << edited(gpx10);
        QTest::newRow("1.0 with a waypoint of two links") << gpx10 << merged << (items10 + added) << QByteArray();

        const QByteArray gpx11 = navigatorFile();
        const QByteArray prefixed11 = withGPXPrefix(gpx11);
        const QStringList items11 { "R:Coast & Hills/2", "R:Pass Loop/3", "W:Grimsel Hospiz", "W:alpha Camp" };
        QTest::newRow("prefixed 1.1 unchanged") << prefixed11 << unchanged << items11 << unchanged(gpx11);
        QTest::newRow("prefixed 1.1 merged") << prefixed11 << merged << (items11 + added) << merged(gpx11);
        QTest::newRow("prefixed 1.1 edited")
            << prefixed11 << edited << QStringList { "R:Coast & Hills/2", "R:Renamed/3", "W:Moved", "W:alpha Camp" }
            << edited(gpx11);

        // Line ends in a name come back as XML reads them: no reason to refuse.
        const Rewrite lineEnds = [](const QByteArray& file) {
            return CurrentGPXWriter::write(
                file, { importWaypoint(QStringLiteral("Two\r\nlines\r")) }, std::nullopt, GarminDeviceType::zumoXT2);
        };
        QTest::newRow("a name with line ends")
            << gpx11 << lineEnds << (items11 + QStringList { "W:Two\nlines" }) << QByteArray();

        QTest::newRow("another default namespace")
            << QByteArray("<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\" xmlns=\"urn:other\" version=\"1.1\">"
                          "<g:wpt lat=\"1\" lon=\"2\"><g:name>W</g:name></g:wpt></g:gpx>")
            << merged << QStringList() << QByteArray();
        QTest::newRow("no gpx root") << QByteArray("<gpx xmlns=\"urn:other\"><wpt lat=\"1\" lon=\"2\"/></gpx>")
                                     << unchanged << QStringList() << QByteArray();
    }

    void anotherWritersFileIsKeptOrRefused()
    {
        QFETCH(QByteArray, original);
        QFETCH(std::function<QByteArray(const QByteArray&)>, rewrite);
        QFETCH(QStringList, expected);
        QFETCH(QByteArray, sameAs);
        expected.sort();
        QByteArray document;
        try {
            document = rewrite(original);
        } catch (const GPXWriterError& e) {
            QVERIFY2(expected.isEmpty(), qPrintable(e.errorDescription()));
            QVERIFY2(e.errorDescription().contains(QStringLiteral("left as it is")), qPrintable(e.errorDescription()));
            return;
        }
        QVERIFY2(!expected.isEmpty(), document.constData());
        // Well-formed with every prefix declared, and read back whole.
        const QStringList written = elementSignatures(document);
        QVERIFY2(!written.value(0).startsWith(QStringLiteral("not read")), qPrintable(written.value(0)));
        QCOMPARE(readBack(document), expected);
        if (original.contains("GPX/1/0")) {
            const QString problems = gpx10Problems(document);
            QVERIFY2(problems.isEmpty(), qPrintable(problems + u'\n' + QString::fromUtf8(document)));
        }
        if (!sameAs.isEmpty())
            QCOMPARE(written, elementSignatures(sameAs));
    }

    // A file with one waypoint renamed is written back with everything else it held: what
    // stands directly in gpx, read or not (a GPX 1.0 file's metadata and extensions, elements
    // of other namespaces), the namespaces its kept blocks declare, and the renamed point's
    // other children.
    void aRewriteLosesNothingTheRiderDidNotChange_data()
    {
        QTest::addColumn<QByteArray>("original");

        const QByteArray waypoint = "<wpt lat=\"46.5\" lon=\"8.1\"><name>Stop</name><sym>Flag</sym>"
                                    "<extensions><x:rating xmlns:x=\"urn:x\">4</x:rating></extensions></wpt>";
        const QByteArray waypoint10 = "<wpt lat=\"46.5\" lon=\"8.1\"><name>Stop</name><sym>Flag</sym></wpt>";
        const QByteArray gpx10 = "<gpx xmlns=\"http://www.topografix.com/GPX/1/0\" version=\"1.0\" creator=\"c\">";
        const QByteArray gpx11 = "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"c\">";
        QTest::newRow("1.0, metadata in gpx")
            << gpx10 + "<metadata><name>Tour</name><desc>Lakes</desc></metadata>" + waypoint10 + "</gpx>";
        QTest::newRow("1.0, extensions in gpx")
            << gpx10 + waypoint10 + "<extensions><x:owner xmlns:x=\"urn:x\">Rider</x:owner></extensions></gpx>";
        QTest::newRow("1.0, both and an element of another namespace")
            << gpx10 + "<name>Doc</name><metadata><author>me</author></metadata>" + waypoint10
                + "<x:note xmlns:x=\"urn:x\">n</x:note><extensions><e>1</e></extensions></gpx>";
        QTest::newRow("1.1, metadata declaring a namespace")
            << gpx11 + "<metadata xmlns:x=\"urn:x\"><name>Tour</name><extensions><x:id>7</x:id></extensions>"
                       "</metadata>" + waypoint + "</gpx>";
        QTest::newRow("1.1, track declaring a namespace")
            << gpx11 + waypoint + "<trk xmlns:x=\"urn:x\"><name>T</name><extensions><x:c>red</x:c></extensions>"
                                  "<trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk></gpx>";
        QTest::newRow("1.1, element of another namespace in gpx")
            << gpx11 + waypoint + "<x:note xmlns:x=\"urn:x\">n</x:note><extensions><x:o xmlns:x=\"urn:x\"/>"
                                  "</extensions></gpx>";
        QTest::newRow("1.1, GPX element out of place in gpx")
            << gpx11 + "<name>Doc</name>" + waypoint + "</gpx>";
    }

    void aRewriteLosesNothingTheRiderDidNotChange()
    {
        QFETCH(QByteArray, original);
        auto content = CurrentGPXParser::parse(original);
        QCOMPARE(names(content.waypoints), QStringList { QStringLiteral("Stop") });
        content.waypoints[0].name = QStringLiteral("Moved");
        QByteArray document;
        try {
            document = CurrentGPXWriter::document(content, GarminDeviceType::zumoXT2);
        } catch (const GPXWriterError& e) {
            QFAIL(qPrintable(e.errorDescription()));
        }
        QByteArray renamed = original;
        renamed.replace("<name>Stop</name>", "<name>Moved</name>");
        QCOMPARE(elementSignatures(document), elementSignatures(renamed));
        QCOMPARE(names(CurrentGPXParser::parse(document).waypoints), QStringList { QStringLiteral("Moved") });
    }

    // What the rider did not change is written back byte for byte, whatever characters and
    // blanks it holds (no-break and other spaces, a character outside the BMP, a carriage
    // return, tabs and line feeds in attribute values), and reads back as it was read.
    void keptTextIsWrittenBackByteForByte_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("wholeWaypoint");

        QTest::newRow("nothing edited") << QString() << true;
        QTest::newRow("another waypoint renamed") << QStringLiteral("rename other") << true;
        QTest::newRow("a waypoint added") << QStringLiteral("add") << true;
        QTest::newRow("the waypoint renamed") << QStringLiteral("rename") << false;
        QTest::newRow("the waypoint moved") << QStringLiteral("move") << false;
    }

    void keptTextIsWrittenBackByteForByte()
    {
        QFETCH(QString, edit);
        QFETCH(bool, wholeWaypoint);
        const QByteArray original = fixture(QStringLiteral("gpx/current-odd-text~hand.gpx"));
        const QByteArray waypoint = slice(original, "<wpt lat=\"46.5\"", "</wpt>");
        const QByteArray extensions = slice(waypoint, "<extensions>", "</extensions>");
        QVERIFY(extensions.contains("&#13;") && extensions.contains("&#9;") && extensions.contains("\xc2\xa0"));

        const auto read = CurrentGPXParser::parse(original);
        QCOMPARE(read.waypoints.size(), 2);
        auto content = read;
        QByteArray document;
        try {
            if (edit == QStringLiteral("add")) {
                document = CurrentGPXWriter::write(
                    original, { importWaypoint(QStringLiteral("Hut")) }, std::nullopt, GarminDeviceType::zumoXT2);
            } else {
                if (edit == QStringLiteral("rename other"))
                    content.waypoints[1].name = QStringLiteral("Pass Top");
                else if (edit == QStringLiteral("rename"))
                    content.waypoints[0].name = QStringLiteral("Zum Pass");
                else if (edit == QStringLiteral("move"))
                    content.waypoints[0].coordinate = { 46.55, 8.15 };
                document = CurrentGPXWriter::document(content, GarminDeviceType::zumoXT2);
            }
        } catch (const GPXWriterError& e) {
            QFAIL(qPrintable(e.errorDescription()));
        }
        QVERIFY2(document.contains(extensions), document.constData());
        QCOMPARE(document.contains(waypoint), wholeWaypoint);

        const auto again = CurrentGPXParser::parse(document);
        const auto kept = std::find_if(again.waypoints.begin(), again.waypoints.end(),
            [](const GPXWaypointEntry& entry) { return entry.symbol == QStringLiteral("Restaurant"); });
        QVERIFY(kept != again.waypoints.end());
        QCOMPARE(kept->extensionsXML, read.waypoints[0].extensionsXML);
    }

    void existingFileThatDoesNotParse()
    {
        try {
            CurrentGPXWriter::write(
                QByteArray("<gpx><wpt></gpx>"), { importWaypoint("A") }, std::nullopt, GarminDeviceType::zumoXT2);
            QFAIL("no error");
        } catch (const GPXWriterError& e) {
            QCOMPARE(e.kind(), GPXWriterError::Kind::parseError);
            QVERIFY(e.errorDescription().startsWith(QStringLiteral("Failed to parse existing GPX: ")));
        }
    }

    void gpsbabelReadsTheWrittenFile_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("namedWaypoints");

        GPXImportWaypoint awkward
            = importWaypoint(QStringLiteral("Caf\u00e9 \"Zur Post\" & <Bar>\u0001"), { -33.5, 179.9999999 });
        awkward.extraFieldsXML = QStringLiteral("<cmt>x</cmt><ele>3</ele>");
        GPXImportRoute route;
        route.name = QStringLiteral("Pass Loop");
        GPXImportRoutePoint a;
        a.coordinate = { 10.25, -20.125 };
        a.name = QStringLiteral("A'1");
        route.points = { a };
        QTest::newRow("merged") << CurrentGPXWriter::write(
            navigatorFile(), { awkward, importWaypoint("alpha camp", { 0.1, 0.2 }) }, route, GarminDeviceType::zumoXT3)
                                << 4;

        auto content = CurrentGPXParser::parse(navigatorFile());
        content.waypoints[0].name = QStringLiteral("Grimsel <Pass>");
        content.waypoints[0].coordinate = { 46.57, 8.33 };
        content.waypoints.removeAt(1);
        content.routes[0].name = QStringLiteral("Passes");
        content.routes[0].points[0].coordinate = { 46.55, 8.05 };
        content.routes[0].points.removeAt(1);
        QTest::newRow("edited") << CurrentGPXWriter::document(content, GarminDeviceType::zumoXT2) << 1;
    }

    void gpsbabelReadsTheWrittenFile()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, namedWaypoints);
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gpsbabel")).isEmpty(),
            "gpsbabel is not installed (scripts/install-deps.sh installs it)");
        const auto written = CurrentGPXParser::parse(document);
        QCOMPARE(written.waypoints.size(), namedWaypoints);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Current.gpx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document);
        file.close();

        // Named waypoints come first, then the unnamed one gpsbabel names itself.
        QStringList expectedWaypoints;
        for (const GPXWaypointEntry& w : written.waypoints)
            expectedWaypoints << point(w.name, w.coordinate);
        QStringList read = gpsbabelPoints(path, false);
        QCOMPARE(read.size(), expectedWaypoints.size() + 1);
        QCOMPARE(read.mid(0, namedWaypoints), expectedWaypoints);

        QStringList expectedRoutePoints;
        for (const GPXRouteEntry& r : written.routes)
            for (const GPXRoutePointEntry& p : r.points)
                expectedRoutePoints << point(p.name.value_or(QString()), p.coordinate);
        read = gpsbabelPoints(path, true);
        // The unnamed route's point comes last.
        QCOMPARE(read.size(), expectedRoutePoints.size() + 1);
        for (qsizetype i = 0; i < expectedRoutePoints.size(); ++i) {
            if (expectedRoutePoints[i].startsWith(u','))
                QCOMPARE(read[i].section(u',', 1), expectedRoutePoints[i].section(u',', 1));
            else
                QCOMPARE(read[i], expectedRoutePoints[i]);
        }
    }

    // A written document that a reader with namespaces would not take, or that reads back
    // with fewer items than were meant to be written, is refused before it can replace the
    // navigator's file: also when the fault stands deep in a long kept text, and however
    // the pieces the document is made of cut it.
    void aWrittenDocumentThatWouldNotReadBackIsRefused_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("refusal"); // empty: taken

        const QByteArray good = CurrentGPXWriter::document(CurrentGPXParser::parse(navigatorFile()),
            GarminDeviceType::zumoXT2);
        const QByteArray rating = "<ext:Rating scale=\"5\">4</ext:Rating>";
        QVERIFY(good.contains(rating));
        const auto with = [&](const QByteArray& replacement) {
            QByteArray document = good;
            return document.replace(rating, replacement);
        };
        // Longer than the text the parser hands over at once.
        const QByteArray longText = QByteArray(200 * 1024, ' ');
        const QString unreadable = QStringLiteral("would not be readable");

        QTest::newRow("as written") << good << QString();
        QTest::newRow("a long kept text") << with(rating + "<ext:Note>" + longText + "</ext:Note>") << QString();
        QTest::newRow("the xml prefix, never declared") << with("<ext:Rating xml:lang=\"en\" scale=\"5\">4</ext:Rating>")
                                                       << QString();
        QTest::newRow("a prefix declared on its element")
            << with("<o:Rating xmlns:o=\"urn:o\" o:scale=\"5\">4</o:Rating>") << QString();

        QTest::newRow("a control character deep in a long kept text")
            << with(rating + "<ext:Note>" + longText + '\x01' + longText + "</ext:Note>") << unreadable;
        QTest::newRow("a reference to a control character deep in a long kept text")
            << with(rating + "<ext:Note>" + longText + "&#1;</ext:Note>") << unreadable;
        QTest::newRow("a cut character deep in a long kept text")
            << with(rating + "<ext:Note>" + longText + "\xc3 </ext:Note>") << unreadable;
        QTest::newRow("an undeclared prefix after a long kept text")
            << with(rating + "<ext:Note>" + longText + "</ext:Note><undeclared:Note/>") << unreadable;
        QTest::newRow("an undeclared element prefix") << with("<undeclared:Rating>4</undeclared:Rating>")
                                                      << unreadable;
        QTest::newRow("an undeclared attribute prefix") << with("<ext:Rating undeclared:scale=\"5\">4</ext:Rating>")
                                                        << unreadable;
        QTest::newRow("a prefix taken back") << with("<ext:Rating>4<o:x xmlns:o=\"\"/></ext:Rating>") << unreadable;
        QTest::newRow("the xml prefix bound elsewhere")
            << with("<ext:Rating xmlns:xml=\"urn:o\">4</ext:Rating>") << unreadable;
        QTest::newRow("an attribute twice once prefixes are resolved")
            << with("<ext:Rating xmlns:o=\"https://example.org/rider-notes/v1\" ext:scale=\"5\" o:scale=\"4\">4"
                    "</ext:Rating>")
            << unreadable;
        QTest::newRow("a name of two colons") << with("<ext:Rating:x>4</ext:Rating:x>") << unreadable;
        QTest::newRow("left open") << good.chopped(QByteArrayView("</gpx>").size()) << unreadable;

        QByteArray fewer = good;
        const qsizetype camp = fewer.indexOf("<wpt lat=\"46.1\"");
        fewer.remove(camp, fewer.indexOf("</wpt>", camp) + 6 - camp);
        QTest::newRow("a waypoint left out") << fewer << QStringLiteral("would not hold every waypoint");
    }

    void aWrittenDocumentThatWouldNotReadBackIsRefused()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, refusal);
        const auto content = CurrentGPXParser::parse(navigatorFile());
        for (const QByteArrayList& pieces : { QByteArrayList { document }, cut(document, 7) }) {
            QString error;
            try {
                CurrentGPXWriter::checkWritten(pieces, content);
            } catch (const GPXWriterError& e) {
                QCOMPARE(e.kind(), GPXWriterError::Kind::writeError);
                QVERIFY2(e.errorDescription().contains(QStringLiteral("left as it is")), qPrintable(e.errorDescription()));
                error = e.errorDescription();
            }
            QVERIFY2(refusal.isEmpty() ? error.isEmpty() : error.contains(refusal), qPrintable(error));
        }
        QString whole;
        try {
            CurrentGPXWriter::checkWritten(document, content);
        } catch (const GPXWriterError& e) {
            whole = e.errorDescription();
        }
        QVERIFY2(refusal.isEmpty() ? whole.isEmpty() : whole.contains(refusal), qPrintable(whole));
    }

    // A save writes the same document into the navigator's file in pieces, only once it has
    // been checked: a refused one leaves the device untouched, and a device that takes
    // fewer bytes than it is given is a write error, never a success.
    void aSaveWritesTheCheckedDocumentIntoTheDevice_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QList<GPXImportWaypoint>>("added");
        QTest::addColumn<bool>("refused");

        QByteArray longer = navigatorFile();
        longer.replace("<ext:Rating scale=\"5\">4</ext:Rating>",
            "<ext:Rating scale=\"5\">4</ext:Rating><ext:Note>" + QByteArray(200 * 1024, ' ') + "</ext:Note>");
        QTest::newRow("unchanged") << navigatorFile() << QList<GPXImportWaypoint>() << false;
        QTest::newRow("a waypoint added beside a long kept text")
            << longer << QList { importWaypoint(QStringLiteral("Hut")) } << false;
        QTest::newRow("another default namespace")
            << QByteArray("<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\" xmlns=\"urn:other\" version=\"1.1\">"
                          "<g:wpt lat=\"1\" lon=\"2\"><g:name>W</g:name></g:wpt></g:gpx>")
            << QList { importWaypoint(QStringLiteral("Hut")) } << true;
    }

    void aSaveWritesTheCheckedDocumentIntoTheDevice()
    {
        QFETCH(QByteArray, original);
        QFETCH(QList<GPXImportWaypoint>, added);
        QFETCH(bool, refused);
        const GPXImportRoute route = oneStopRoute(QStringLiteral("Lakes day 2"));
        QByteArray whole;
        try {
            whole = CurrentGPXWriter::write(original, added, route, GarminDeviceType::zumoXT2);
        } catch (const GPXWriterError&) {
        }
        QCOMPARE(whole.isEmpty(), refused);

        QBuffer saved;
        saved.open(QIODevice::WriteOnly);
        try {
            CurrentGPXWriter::write(original, added, route, GarminDeviceType::zumoXT2, saved);
            QVERIFY(!refused);
        } catch (const GPXWriterError& e) {
            QVERIFY2(refused, qPrintable(e.errorDescription()));
        }
        QCOMPARE(saved.data(), whole);
        if (refused)
            return;

        FullDevice full(whole.size() - 1);
        try {
            CurrentGPXWriter::write(original, added, route, GarminDeviceType::zumoXT2, full);
            QFAIL("a full device taken for a written file");
        } catch (const GPXWriterError& e) {
            QCOMPARE(e.kind(), GPXWriterError::Kind::writeError);
            QVERIFY2(e.errorDescription().contains(QStringLiteral("No space left on device")),
                qPrintable(e.errorDescription()));
        }
    }

    // The version a Current.gpx is rewritten in is the one its elements were read in: its
    // root's namespace, and its version attribute only where the root has no namespace.
    void theVersionIsTheRootsNamespace_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("version");
        const int v10 = int(CurrentGPXWriter::Version::gpx10);
        const int v11 = int(CurrentGPXWriter::Version::gpx11);
        QTest::newRow("1.0's namespace, 1.1 claimed")
            << QStringLiteral("<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/0\">") << v10;
        QTest::newRow("1.1's namespace, 1.0 claimed")
            << QStringLiteral("<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/1\">") << v11;
        QTest::newRow("1.0's namespace under a prefix")
            << QStringLiteral("<g:gpx version=\"1.1\" xmlns=\"urn:x\" xmlns:g=\"http://www.topografix.com/GPX/1/0\">")
            << v10;
        QTest::newRow("1.1's namespace written with https")
            << QStringLiteral("<gpx version=\"1.0\" xmlns=\"https://www.topografix.com/GPX/1/1\">") << v11;
        QTest::newRow("no namespace, 1.0 claimed") << QStringLiteral("<gpx version=\"1.0\">") << v10;
        QTest::newRow("no namespace, no version") << QStringLiteral("<gpx>") << v11;
    }

    void theVersionIsTheRootsNamespace()
    {
        QFETCH(QString, tag);
        QFETCH(int, version);
        QCOMPARE(int(CurrentGPXWriter::version(tag)), version);
    }

    // A file in GPX 1.0's namespace that claims 1.1 is read and written back as GPX 1.0: its
    // unedited waypoints come back as they were, with nothing 1.0 does not have.
    void aFileInGpx10sNamespaceClaiming11StaysAsItWas()
    {
        const QByteArray original = fixture(QStringLiteral("gpx/gpx10-namespace-version11~hand.gpx"));
        const QByteArray written = CurrentGPXWriter::write(original, {}, std::nullopt, GarminDeviceType::zumoXT2);
        const QByteArray pier
            = "<wpt lat=\"46.0124\" lon=\"8.9602\"><name>Pier</name><note:stop>Coffee</note:stop></wpt>";
        QVERIFY2(written.contains(pier), written.constData());
        QVERIFY2(!written.contains("extensions>"), written.constData());
        const auto read = CurrentGPXParser::parse(written);
        QCOMPARE(read.waypoints.size(), 2);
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
            written = CurrentGPXWriter::write(std::nullopt, source.waypoints, std::nullopt, GarminDeviceType::zumoXT2);
        } catch (const GPXWriterError& e) {
            QFAIL(qPrintable(e.errorDescription()));
        }
        QVERIFY2(written.contains("<extensions><foreign:something kind=\"pass\" "
                                  "xmlns:foreign=\"https://example.org/foreign/v1\"><foreign:height>2429"
                                  "</foreign:height></foreign:something></extensions>"),
            written.constData());
        QCOMPARE(CurrentGPXParser::parse(written).waypoints.size(), 1);
    }

    void mergedNames()
    {
        GPXImportRoute route;
        route.name = QStringLiteral("Pass Loop");
        const auto written = CurrentGPXParser::parse(CurrentGPXWriter::write(navigatorFile(),
            { importWaypoint(QStringLiteral("Caf\u00e9 <Bar>\u0001")), importWaypoint("alpha camp") }, route,
            GarminDeviceType::zumoXT3));
        QCOMPARE(names(written.waypoints),
            (QStringList { "alpha Camp", "alpha camp 2", QStringLiteral("Caf\u00e9 <Bar>"), "Grimsel Hospiz" }));
        QCOMPARE(written.routes.size(), 3);
        QCOMPARE(written.routes[2].name, QStringLiteral("Pass Loop 2"));
    }
};

QTEST_GUILESS_MAIN(CurrentGPXWriterTest)
#include "tst_CurrentGPXWriter.moc"
