#include "formats/gpx/CurrentGPXWriter.h"

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXEventReader.h"
#include "platform/XmlNamespaceScope.h"

#include <QBuffer>

#include <algorithm>
#include <array>
#include <vector>

namespace wl {

namespace {

// Child elements of wpt and rtept in the order GPX 1.1 requires.
constexpr std::array<QStringView, 19> pointOrder { u"ele", u"time", u"magvar", u"geoidheight", u"name", u"cmt", u"desc",
    u"src", u"link", u"sym", u"type", u"fix", u"sat", u"hdop", u"vdop", u"pdop", u"ageofdgpsdata", u"dgpsid",
    u"extensions" };

template <std::size_t N> qsizetype rank(const std::array<QStringView, N>& order, QStringView name)
{
    const auto found = std::find(order.begin(), order.end(), name);
    return found - order.begin();
}

bool isForeign(const GPXKeptChild& child)
{
    return child.name.contains(u':');
}

QByteArray element(QStringView name, const QString& escapedText)
{
    return (u'<' + name.toString() + u'>' + escapedText + QStringLiteral("</") + name.toString() + u'>').toUtf8();
}

QByteArray pointStartTag(QStringView name, const Coordinate& coordinate)
{
    return (u'<' + name.toString() + QStringLiteral(" lat=\"") + gpx::latitudeText(coordinate.latitude)
        + QStringLiteral("\" lon=\"") + gpx::longitudeText(coordinate.longitude) + QStringLiteral("\">"))
        .toUtf8();
}

// The content of a kept extensions element, without its own tags (whatever its prefix).
QByteArray innerOf(const GPXKeptChild& extensions)
{
    const qsizetype open = extensions.xml.indexOf('>') + 1;
    const qsizetype close = extensions.xml.lastIndexOf("</");
    return close >= open ? extensions.xml.mid(open, close - open) : QByteArray();
}

struct Replacement {
    QString name;
    // Empty: the child is left out.
    QByteArray xml;
};

// The children of a point in the order the schema gives them (elements it does not know
// last): layout text between them is dropped, each replacement takes the place of the
// same-named child or, when there is none, its place in that order.
QByteArray assembled(const QList<GPXKeptChild>& kept, const QList<Replacement>& replacements)
{
    QList<GPXKeptChild> children;
    for (const GPXKeptChild& child : kept)
        if (!child.name.isEmpty())
            children.append(child);
    std::stable_sort(children.begin(), children.end(), [](const GPXKeptChild& a, const GPXKeptChild& b) {
        return rank(pointOrder, a.name) < rank(pointOrder, b.name);
    });
    for (const Replacement& replacement : replacements) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < children.size();) {
            if (children[i].name == replacement.name) {
                if (at < 0)
                    at = i;
                children.removeAt(i);
            } else {
                ++i;
            }
        }
        if (replacement.xml.isEmpty())
            continue;
        if (at < 0) {
            const qsizetype wanted = rank(pointOrder, replacement.name);
            at = 0;
            while (at < children.size() && rank(pointOrder, children[at].name) <= wanted)
                ++at;
        }
        children.insert(at, GPXKeptChild { replacement.name, replacement.xml });
    }
    QByteArray out;
    for (const GPXKeptChild& child : children)
        out += child.xml;
    return out;
}

// Elements of other namespaces may stand only inside extensions in GPX 1.1: they are
// moved there, after what the extensions already hold. Unprefixed elements that are no
// children of a point in GPX 1.1 are left out.
QList<GPXKeptChild> pointChildren(const QList<GPXKeptChild>& children, std::optional<QByteArray>& extensionsInner)
{
    QList<GPXKeptChild> kept;
    QByteArray moved;
    for (const GPXKeptChild& child : children) {
        if (child.name.isEmpty())
            continue;
        if (isForeign(child))
            moved += child.xml;
        else if (child.name == QStringLiteral("extensions"))
            extensionsInner = extensionsInner.value_or(QByteArray()) + innerOf(child);
        else if (rank(pointOrder, child.name) < qsizetype(pointOrder.size()))
            kept.append(child);
    }
    if (!moved.isEmpty())
        extensionsInner = extensionsInner.value_or(QByteArray()) + moved;
    return kept;
}

QByteArray extensionsElement(const std::optional<QByteArray>& inner)
{
    if (!inner || inner->isEmpty())
        return {};
    return "<extensions>" + *inner + "</extensions>";
}

QByteArray generatedPointExtensions(const GPXRoutePointEntry& entry, GarminDeviceType deviceType)
{
    QString out;
    if (entry.isViaPoint) {
        if (entry.routingMode == RoutingMode::adventurous && deviceType == GarminDeviceType::zumoXT)
            out += QStringLiteral("<trp:ViaPoint><trp:CalculationMode/></trp:ViaPoint>");
        else
            out += QStringLiteral("<trp:ViaPoint><trp:CalculationMode>") + gpx::calculationModeText(entry.routingMode)
                + QStringLiteral("</trp:CalculationMode></trp:ViaPoint>");
    } else {
        out += QStringLiteral("<trp:ShapingPoint/>");
    }
    if (!entry.extensionPoints.isEmpty()) {
        out += QStringLiteral("<gpxx:RoutePointExtension>");
        for (const Coordinate& point : entry.extensionPoints)
            out += QStringLiteral("<gpxx:rpt lat=\"") + gpx::latitudeText(point.latitude) + QStringLiteral("\" lon=\"")
                + gpx::longitudeText(point.longitude) + QStringLiteral("\"/>");
        out += QStringLiteral("</gpxx:RoutePointExtension>");
    }
    return out.toUtf8();
}

QString transportationModeElement(GPXTransportationMode mode)
{
    return QStringLiteral("<trp:TransportationMode>")
        + gpx::transportationModeText(mode).value_or(QStringLiteral("Motorcycling"))
        + QStringLiteral("</trp:TransportationMode>");
}

// By name, letter case ignored, in a stable order: each name is lower-cased once, not at
// every comparison.
template <typename Entry> QList<const Entry*> sortedByName(const QList<Entry>& entries)
{
    std::vector<std::pair<QString, const Entry*>> keyed;
    keyed.reserve(std::size_t(entries.size()));
    for (const Entry& entry : entries)
        keyed.emplace_back(entry.name.toLower(), &entry);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<const Entry*> sorted;
    sorted.reserve(entries.size());
    for (const auto& [key, entry] : keyed)
        sorted.append(entry);
    return sorted;
}

} // namespace

QByteArray CurrentGPXWriter::write(
    const QList<GPXImportWaypoint>& waypoints, const std::optional<GPXImportRoute>& route, GarminDeviceType deviceType)
{
    CurrentGPXParser::ParsedContent content;
    content.waypoints = waypointEntries(waypoints);
    if (route)
        content.routes.append(routeEntry(*route, deviceType));

    QByteArray out = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    out += generatedOpenTag(deviceType).toUtf8();
    for (const GPXWaypointEntry* waypoint : sortedByName(content.waypoints))
        out += waypointXML(*waypoint);
    for (const GPXRouteEntry& written : content.routes)
        out += routeXML(written);
    out += "</gpx>";
    checkWritten(out, content);
    return out;
}

namespace {

// What a read of the written file must find again: the names of the waypoints and routes
// (as the writer can write them), each route's points and the tracks.
struct Inventory {
    QStringList waypoints;
    // Each route's name and its number of points.
    QList<std::pair<QString, qsizetype>> routes;
    qsizetype unnamedWaypoints = 0;
    qsizetype unnamedRoutes = 0;
    qsizetype tracks = 0;
    friend bool operator==(const Inventory&, const Inventory&) = default;

    // A name as a read of the written file gives it back: what XML cannot hold left out,
    // line ends as XML reads them, trimmed.
    static QString readable(const QString& name)
    {
        QString text = gpx::writableText(name);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        return text.trimmed();
    }

    static Inventory of(const CurrentGPXParser::ParsedContent& content)
    {
        Inventory inventory;
        for (const GPXWaypointEntry& waypoint : content.waypoints)
            inventory.waypoints.append(readable(waypoint.name));
        for (const GPXRouteEntry& route : content.routes)
            inventory.routes.append({ readable(route.name), route.points.size() });
        inventory.waypoints.sort();
        std::sort(inventory.routes.begin(), inventory.routes.end());
        inventory.unnamedWaypoints = content.unnamedWaypoints.size();
        inventory.unnamedRoutes = content.unnamedRoutes.size();
        inventory.tracks = content.tracks;
        return inventory;
    }
};

const QByteArray xmlNamespace = "http://www.w3.org/XML/1998/namespace";
const QByteArray xmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// Whether a document's names and namespace declarations are as a reader with namespaces
// takes them (the pass under it has seen it well-formed without them): every name one
// name or a prefix and a name, every prefix declared where it is used, no declaration
// that takes a prefix back or binds the reserved ones otherwise, and no two attributes of
// one tag alike once their prefixes are resolved. Only names and attributes are looked
// at: it takes the tags of another reader's pass. The first fault is kept, as a write
// error, for when the pass has ended: a document that is not well-formed further on is
// refused for that first, as a reader would refuse it.
class NamespaceCheck : public XmlEventHandler {
public:
    void characters(QStringView) override { }

    const std::optional<GPXWriterError>& fault() const { return m_fault; }

    void startTag(QStringView name, const XmlAttributes& attributes) override
    {
        if (m_fault)
            return;
        try {
            check(name, attributes);
        } catch (const GPXWriterError& fault) {
            m_fault = fault;
        }
    }

    void endElement(QStringView) override
    {
        if (!m_fault)
            m_scope.endElement();
    }

private:
    void check(QStringView name, const XmlAttributes& attributes)
    {
        for (qsizetype i = 0; i < attributes.size(); ++i) {
            const QByteArrayView attribute = attributes.utf8Name(i);
            if (attribute == "xmlns" || attribute.startsWith("xmlns:"))
                checkDeclaration(attribute, attributes.utf8Value(i));
        }
        m_scope.startElement(attributes);
        uriOf(name.toUtf8(), true);
        std::vector<std::pair<QByteArray, QByteArrayView>> names;
        for (qsizetype i = 0; i < attributes.size(); ++i) {
            const QByteArrayView attribute = attributes.utf8Name(i);
            if (attribute == "xmlns" || attribute.startsWith("xmlns:"))
                continue;
            const qsizetype colon = attribute.indexOf(':');
            names.emplace_back(uriOf(attribute, false), colon < 0 ? attribute : attribute.sliced(colon + 1));
        }
        std::sort(names.begin(), names.end());
        if (const auto twice = std::adjacent_find(names.begin(), names.end()); twice != names.end())
            throw unreadable(QStringLiteral("attribute %1 redefined on %2")
                                 .arg(QString::fromUtf8(twice->second), name.toString()));
    }

    static GPXWriterError unreadable(const QString& fault)
    {
        return GPXWriterError::writeError(
            QStringLiteral("the new Current.gpx would not be readable (%1); it was not written").arg(fault));
    }

    static void checkDeclaration(QByteArrayView attribute, QByteArrayView uri)
    {
        const QByteArrayView prefix = attribute.size() > 5 ? attribute.sliced(6) : QByteArrayView();
        if (attribute.size() > 5)
            checkName(prefix, attribute);
        const bool illegal = uri == xmlnsNamespace || prefix == "xmlns"
            || (prefix == "xml") != (uri == xmlNamespace) || (attribute.size() > 5 && uri.isEmpty());
        if (illegal)
            throw unreadable(QStringLiteral("illegal namespace declaration %1=\"%2\"")
                                 .arg(QString::fromUtf8(attribute), QString::fromUtf8(uri)));
    }

    // One name or a prefix and a name, each part not empty.
    static void checkName(QByteArrayView part, QByteArrayView name)
    {
        if (part.isEmpty() || part.contains(':'))
            throw unreadable(QStringLiteral("%1 is no qualified name").arg(QString::fromUtf8(name)));
    }

    // The namespace a name is in (an unprefixed attribute's is none, an unprefixed
    // element's the default one); throws when its prefix is not declared.
    QByteArray uriOf(QByteArrayView name, bool element) const
    {
        const qsizetype colon = name.indexOf(':');
        if (colon < 0) {
            const QByteArray* uri = element ? m_scope.uri({}) : nullptr;
            return uri ? *uri : QByteArray();
        }
        const QByteArrayView prefix = name.first(colon);
        checkName(prefix, name);
        checkName(name.sliced(colon + 1), name);
        if (prefix == "xml")
            return xmlNamespace;
        if (const QByteArray* uri = m_scope.uri(prefix); uri && prefix != "xmlns")
            return *uri;
        throw unreadable(QStringLiteral("namespace prefix %1 of %2 not declared")
                             .arg(QString::fromUtf8(prefix), QString::fromUtf8(name)));
    }

    XmlNamespaceScope m_scope;
    std::optional<GPXWriterError> m_fault;
};

} // namespace

void CurrentGPXWriter::checkWritten(const QByteArray& document, const CurrentGPXParser::ParsedContent& content)
{
    // The file is written only when what is made here is well-formed (an undeclared prefix
    // included), and reads back with the waypoints and routes meant to be written. One pass
    // reads the document as it stands for both and keeps nothing of its texts, so the
    // check costs about what the entries take, however long the imported extra fields run.
    Inventory written;
    NamespaceCheck namespaces;
    try {
        QBuffer device;
        device.setData(document);
        device.open(QIODevice::ReadOnly);
        written = Inventory::of(CurrentGPXParser::entries(device, namespaces));
    } catch (const GPXWriterError& error) {
        throw GPXWriterError::writeError(
            QStringLiteral("the new Current.gpx would not be readable (%1); it was not written").arg(error.detail()));
    }
    if (namespaces.fault())
        throw *namespaces.fault();
    if (written != Inventory::of(content))
        throw GPXWriterError::writeError(QStringLiteral(
            "the new Current.gpx would not hold every waypoint and route of the import; it was not written"));
}

QString CurrentGPXWriter::generatedOpenTag(GarminDeviceType deviceType)
{
    const bool v1 = deviceType == GarminDeviceType::zumoXT;
    const QString trp = QString::fromUtf16(v1 ? gpx::trpV1Namespace : gpx::trpV2Namespace);
    const QString trpSchema = QString::fromUtf16(v1 ? gpx::trpV1SchemaLocation : gpx::trpV2SchemaLocation);
    return QStringLiteral("<gpx version=\"1.1\" creator=\"") + QString::fromUtf16(gpx::creator)
        + QStringLiteral("\" xmlns=\"") + QString::fromUtf16(gpx::gpxNamespace) + QStringLiteral("\" xmlns:gpxx=\"")
        + QString::fromUtf16(gpx::gpxxNamespace) + QStringLiteral("\" xmlns:trp=\"") + trp
        + QStringLiteral("\" xmlns:xsi=\"") + QString::fromUtf16(gpx::xsiNamespace)
        + QStringLiteral("\" xsi:schemaLocation=\"") + QString::fromUtf16(gpx::gpxNamespace) + u' '
        + QString::fromUtf16(gpx::gpxSchemaLocation) + u' ' + QString::fromUtf16(gpx::gpxxNamespace) + u' '
        + QString::fromUtf16(gpx::gpxxSchemaLocation) + u' ' + trp + u' ' + trpSchema + QStringLiteral("\">");
}

QByteArray CurrentGPXWriter::waypointXML(const GPXWaypointEntry& entry)
{
    QList<GPXKeptChild> children;
    if (entry.extraFieldsXML && !entry.extraFieldsXML->isEmpty())
        children = CurrentGPXParser::fragmentChildren(*entry.extraFieldsXML).value_or(QList<GPXKeptChild>());
    // Extensions among the extra fields and elements of other namespaces join the entry's
    // own extensions.
    std::optional<QByteArray> extensions = entry.extensionsXML;
    children = pointChildren(children, extensions);
    const QList<Replacement> replacements { { QStringLiteral("name"),
                                                element(QStringLiteral("name"), gpx::escaped(entry.name)) },
        { QStringLiteral("sym"), element(QStringLiteral("sym"), gpx::escaped(entry.symbol)) },
        { QStringLiteral("extensions"), extensionsElement(extensions) } };
    return pointStartTag(QStringLiteral("wpt"), entry.coordinate) + assembled(children, replacements) + "</wpt>";
}

QByteArray CurrentGPXWriter::routeXML(const GPXRouteEntry& entry)
{
    QByteArray out = "<rte>" + element(QStringLiteral("name"), gpx::escaped(entry.name))
        + extensionsElement((QStringLiteral("<trp:Trip>") + transportationModeElement(entry.transportationMode)
            + QStringLiteral("</trp:Trip>"))
                                .toUtf8());
    for (const GPXRoutePointEntry& point : entry.points)
        out += routePointXML(point, entry.deviceType);
    return out + "</rte>";
}

QByteArray CurrentGPXWriter::routePointXML(const GPXRoutePointEntry& entry, GarminDeviceType deviceType)
{
    QByteArray out = pointStartTag(QStringLiteral("rtept"), entry.coordinate);
    if (entry.name)
        out += element(QStringLiteral("name"), gpx::escaped(*entry.name));
    return out + extensionsElement(generatedPointExtensions(entry, deviceType)) + "</rtept>";
}

QList<GPXWaypointEntry> CurrentGPXWriter::waypointEntries(const QList<GPXImportWaypoint>& waypoints)
{
    QSet<QString> taken;
    QList<GPXWaypointEntry> entries;
    for (const GPXImportWaypoint& waypoint : waypoints) {
        if (!waypoint.shouldImport)
            continue;
        QString name;
        if (waypoint.conflictResolution) {
            if (waypoint.conflictResolution->kind() == WaypointConflictResolution::Kind::skip)
                continue;
            name = waypoint.conflictResolution->newName();
        } else {
            name = taken.contains(waypoint.name.toLower()) ? uniqueName(waypoint.name, taken) : waypoint.name;
        }
        taken.insert(name.toLower());
        entries.append(GPXWaypointEntry {
            name, waypoint.coordinate, waypoint.resolvedSymbol, std::nullopt, waypoint.extraFieldsXML });
    }
    return entries;
}

QString CurrentGPXWriter::uniqueName(const QString& base, const QSet<QString>& taken)
{
    for (qint64 n = 2;; ++n) {
        QString candidate = base + u' ' + QString::number(n);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

GPXRouteEntry CurrentGPXWriter::routeEntry(const GPXImportRoute& route, GarminDeviceType deviceType)
{
    GPXRouteEntry entry { route.name, route.transportationMode, {}, deviceType };
    for (const GPXImportRoutePoint& point : route.points)
        entry.points.append(GPXRoutePointEntry { point.coordinate, point.name, point.isViaPoint, point.routingMode,
            point.routePointExtension ? point.routePointExtension->subPoints : QList<Coordinate>() });
    return entry;
}

} // namespace wl
