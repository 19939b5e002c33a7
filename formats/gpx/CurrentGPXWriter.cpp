#include "formats/gpx/CurrentGPXWriter.h"

#include "formats/gpx/GPXDialect.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>

namespace wl {

namespace {

// Child elements of wpt and rtept in the order GPX 1.1 requires.
constexpr std::array<QStringView, 19> pointOrder { u"ele", u"time", u"magvar", u"geoidheight", u"name", u"cmt", u"desc",
    u"src", u"link", u"sym", u"type", u"fix", u"sat", u"hdop", u"vdop", u"pdop", u"ageofdgpsdata", u"dgpsid",
    u"extensions" };
// Child elements of rte, rtept last.
constexpr std::array<QStringView, 9> routeOrder { u"name", u"cmt", u"desc", u"src", u"link", u"number", u"type",
    u"extensions", u"rtept" };
// The same in GPX 1.0 (course and speed belong to track points there, the order is one);
// elements of other namespaces follow a point's own and come before a route's points.
constexpr std::array<QStringView, 21> pointOrder10 { u"ele", u"time", u"course", u"speed", u"magvar", u"geoidheight",
    u"name", u"cmt", u"desc", u"src", u"url", u"urlname", u"sym", u"type", u"fix", u"sat", u"hdop", u"vdop", u"pdop",
    u"ageofdgpsdata", u"dgpsid" };
constexpr std::array<QStringView, 7> routeOrder10 { u"name", u"cmt", u"desc", u"src", u"url", u"urlname", u"number" };

using Version = CurrentGPXWriter::Version;

constexpr char16_t gpx10Namespace[] = u"http://www.topografix.com/GPX/1/0";

template <std::size_t N> qsizetype rank(const std::array<QStringView, N>& order, QStringView name)
{
    const auto found = std::find(order.begin(), order.end(), name);
    return found - order.begin();
}

bool isForeign(const GPXKeptChild& child)
{
    return child.name.contains(u':');
}

// What this writer makes is small and made as text; what it keeps from the file stays the
// UTF-8 it was read as, and the document is put together as UTF-8.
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

QByteArray endTag(const QString& name)
{
    return "</" + name.toUtf8() + '>';
}

// The content of a kept extensions element, without its own tags (whatever its prefix).
QByteArray innerOf(const GPXKeptChild& extensions)
{
    if (!extensions.endTag.isEmpty())
        return extensions.inner;
    const qsizetype open = extensions.xml.indexOf('>') + 1;
    const qsizetype close = extensions.xml.lastIndexOf("</");
    return close >= open ? extensions.xml.mid(open, close - open) : QByteArray();
}

// The attributes of a kept start tag, names as written.
QXmlStreamAttributes tagAttributes(const QString& startTag)
{
    QXmlStreamReader reader(startTag + QStringLiteral("</") + CurrentGPXWriter::elementName(startTag) + u'>');
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.attributes();
    return {};
}

// A kept start tag at another position: its other attributes, namespace declarations
// among them, stay, so the children kept with it keep their meaning.
QByteArray movedStartTag(const QByteArray& keptStartTag, const Coordinate& coordinate)
{
    const QString startTag = QString::fromUtf8(keptStartTag);
    QXmlStreamAttributes attributes;
    for (const QXmlStreamAttribute& attribute : tagAttributes(startTag)) {
        if (attribute.qualifiedName() != u"lat" && attribute.qualifiedName() != u"lon")
            attributes.append(attribute);
    }
    attributes.append(QStringLiteral("lat"), gpx::latitudeText(coordinate.latitude));
    attributes.append(QStringLiteral("lon"), gpx::longitudeText(coordinate.longitude));
    return CurrentGPXParser::openTag(CurrentGPXWriter::elementName(startTag), attributes).toUtf8();
}

struct Replacement {
    QString name;
    // Empty: the child is removed.
    QByteArray xml;
};

// The children of an element written anew, in the order the schema gives them (elements
// it does not know last): layout text between them is dropped, each replacement takes
// the place of the same-named child or, when there is none, its place in that order.
template <std::size_t N>
QByteArray assembled(
    const QList<GPXKeptChild>& kept, const QList<Replacement>& replacements, const std::array<QStringView, N>& order)
{
    QList<GPXKeptChild> children;
    for (const GPXKeptChild& child : kept)
        if (!child.name.isEmpty())
            children.append(child);
    std::stable_sort(children.begin(), children.end(),
        [&order](const GPXKeptChild& a, const GPXKeptChild& b) { return rank(order, a.name) < rank(order, b.name); });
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
            const qsizetype wanted = rank(order, replacement.name);
            at = 0;
            while (at < children.size() && rank(order, children[at].name) <= wanted)
                ++at;
        }
        children.insert(at, GPXKeptChild { replacement.name, replacement.xml });
    }
    QByteArray out;
    for (const GPXKeptChild& child : children)
        out += child.xml + child.inner + child.endTag;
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
            moved += child.text();
        else if (child.name == QStringLiteral("extensions"))
            extensionsInner = extensionsInner.value_or(QByteArray()) + innerOf(child);
        else if (rank(pointOrder, child.name) < qsizetype(pointOrder.size()))
            kept.append(child);
    }
    if (!moved.isEmpty())
        extensionsInner = extensionsInner.value_or(QByteArray()) + moved;
    return kept;
}

// GPX 1.0 has no extensions element: what GPX 1.1 puts into one stands directly in the
// element there.
QByteArray extensionsElement(const std::optional<QByteArray>& inner, Version version = Version::gpx11)
{
    if (!inner || inner->isEmpty())
        return {};
    return version == Version::gpx10 ? *inner : "<extensions>" + *inner + "</extensions>";
}

// A GPX 1.1 link as GPX 1.0 writes it: url with the address, urlname with its text.
QList<GPXKeptChild> linkAsURL(const GPXKeptChild& link)
{
    QXmlStreamReader reader(link.xml);
    reader.setNamespaceProcessing(false);
    QString href;
    std::optional<QString> text;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (gpx::localName(reader.qualifiedName()) == u"link")
            href = reader.attributes().value(QStringLiteral("href")).toString();
        else if (gpx::localName(reader.qualifiedName()) == u"text" && !text)
            text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    if (reader.hasError() || href.isEmpty())
        return {};
    QList<GPXKeptChild> out { { QStringLiteral("url"), element(u"url", gpx::escaped(href)) } };
    if (text)
        out.append({ QStringLiteral("urlname"), element(u"urlname", gpx::escaped(*text)) });
    return out;
}

// The children a GPX 1.0 point keeps: its own and those of other namespaces, in place; a
// GPX 1.1 link becomes url and urlname, a 1.1 extensions element's content joins `loose`.
// GPX 1.0 gives a point one url and one urlname: the first of each is kept (a point
// brought in with several links keeps the first).
QList<GPXKeptChild> pointChildren10(const QList<GPXKeptChild>& children, QByteArray& loose)
{
    QList<GPXKeptChild> candidates;
    for (const GPXKeptChild& child : children) {
        if (child.name.isEmpty())
            continue;
        if (child.name == QStringLiteral("extensions"))
            loose += innerOf(child);
        else if (child.name == QStringLiteral("link"))
            candidates += linkAsURL(child);
        else if (isForeign(child) || rank(pointOrder10, child.name) < qsizetype(pointOrder10.size()))
            candidates.append(child);
    }
    QList<GPXKeptChild> kept;
    bool hasURL = false;
    bool hasURLName = false;
    for (GPXKeptChild& child : candidates) {
        bool& seen = child.name == QStringLiteral("url") ? hasURL : hasURLName;
        if (child.name == QStringLiteral("url") || child.name == QStringLiteral("urlname")) {
            if (seen)
                continue;
            seen = true;
        }
        kept.append(std::move(child));
    }
    return kept;
}

// Trip and road-shape elements the structured fields of a route point carry.
bool isRoutePointExtension(const GPXKeptChild& child)
{
    return child.name.startsWith(QStringLiteral("trp:")) || child.name.startsWith(QStringLiteral("gpxx:"));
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

bool sameFields(const GPXRoutePointEntry& entry, const GPXKeptRoutePoint& read)
{
    return entry.coordinate == read.coordinate && entry.name == read.name && entry.isViaPoint == read.isViaPoint
        && entry.routingMode == read.routingMode && entry.extensionPoints == read.extensionPoints
        && entry.rawExtensionsXML == read.rawExtensionsXML;
}

bool hasForeignChild(const GPXKeptElement& element)
{
    return std::any_of(element.children.begin(), element.children.end(), isForeign);
}

// A point read from the file and edited since, or one whose file form put extension
// elements where GPX 1.1 allows none.
QByteArray rebuiltRoutePointXML(
    const GPXRoutePointEntry& entry, const GPXKeptRoutePoint& read, GarminDeviceType type, Version version)
{
    const QByteArray start = entry.coordinate == read.coordinate
        ? read.element.startTag
        : movedStartTag(read.element.startTag, entry.coordinate);
    const QByteArray end = endTag(read.element.name);
    if (version == Version::gpx10) {
        QByteArray loose;
        QList<GPXKeptChild> children;
        if (entry.rawExtensionsXML) {
            loose = *entry.rawExtensionsXML;
            QList<GPXKeptChild> others;
            for (const GPXKeptChild& child : read.element.children)
                if (child.name != QStringLiteral("extensions"))
                    others.append(child);
            children = pointChildren10(others, loose);
        } else {
            for (const GPXKeptChild& child : read.element.children)
                if (!child.name.isEmpty() && child.name != QStringLiteral("extensions") && !isRoutePointExtension(child)
                    && (isForeign(child) || rank(pointOrder10, child.name) < qsizetype(pointOrder10.size())))
                    children.append(child);
            loose = generatedPointExtensions(entry, type);
        }
        QList<Replacement> replacements;
        if (entry.name != read.name)
            replacements.append({ QStringLiteral("name"),
                entry.name ? element(QStringLiteral("name"), gpx::escaped(*entry.name)) : QByteArray() });
        return start + assembled(children, replacements, pointOrder10) + loose + end;
    }
    std::optional<QByteArray> extensions;
    QList<GPXKeptChild> children;
    if (entry.rawExtensionsXML) {
        extensions = *entry.rawExtensionsXML;
        QList<GPXKeptChild> others;
        for (const GPXKeptChild& child : read.element.children)
            if (child.name != QStringLiteral("extensions"))
                others.append(child);
        children = pointChildren(others, extensions);
    } else {
        // The structured fields carry what the point's extension elements said.
        for (const GPXKeptChild& child : read.element.children)
            if (!child.name.isEmpty() && !isForeign(child) && child.name != QStringLiteral("extensions")
                && rank(pointOrder, child.name) < qsizetype(pointOrder.size()))
                children.append(child);
        extensions = generatedPointExtensions(entry, type);
    }
    QList<Replacement> replacements;
    if (entry.name != read.name)
        replacements.append({ QStringLiteral("name"),
            entry.name ? element(QStringLiteral("name"), gpx::escaped(*entry.name)) : QByteArray() });
    replacements.append({ QStringLiteral("extensions"), extensionsElement(extensions) });
    return start + assembled(children, replacements, pointOrder) + end;
}

QByteArray pointXML(const GPXRoutePointEntry& entry, GarminDeviceType deviceType, Version version)
{
    if (entry.asRead) {
        // GPX 1.0 takes elements of other namespaces directly in a point.
        if (sameFields(entry, *entry.asRead) && (version == Version::gpx10 || !hasForeignChild(entry.asRead->element)))
            return entry.asRead->element.xml();
        return rebuiltRoutePointXML(entry, *entry.asRead, deviceType, version);
    }
    if (entry.rawExtensionsXML)
        return CurrentGPXWriter::keptRoutePointXML(entry, version);
    return CurrentGPXWriter::routePointXML(entry, deviceType, version);
}

// A kept gpx start tag gets what GPX 1.1 requires of it and the gpxx and trp
// declarations the written routes need, where it lacks them. The elements this writer
// makes carry no prefix, so the default namespace must be the file's GPX namespace: it is
// declared where the file has none (a file whose GPX elements all carry a prefix), and a
// file whose default namespace is another one is not written into.
QString withExtensionNamespaces(QString tag, GarminDeviceType deviceType, Version version)
{
    const QXmlStreamAttributes attributes = tagAttributes(tag);
    const QString name = CurrentGPXWriter::elementName(tag);
    const qsizetype colon = name.indexOf(u':');
    QString own = colon < 0 ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + name.first(colon);
    QString gpxNamespace = attributes.value(own).toString();
    if (gpxNamespace.isEmpty())
        gpxNamespace = version == Version::gpx10 ? QString::fromUtf16(gpx10Namespace)
                                                 : QString::fromUtf16(gpx::gpxNamespace);
    if (attributes.hasAttribute(QStringLiteral("xmlns"))
        && attributes.value(QStringLiteral("xmlns")) != gpxNamespace)
        throw GPXWriterError::writeError(QStringLiteral(
            "the navigator's Current.gpx takes another namespace than GPX as its default (%1), so the "
            "waypoints and routes written into it would not be read as GPX; the file was left as it is")
                                             .arg(attributes.value(QStringLiteral("xmlns"))));
    QString missing;
    if (!tag.contains(QStringLiteral(" version=\"")))
        missing += QStringLiteral(" version=\"1.1\"");
    if (!tag.contains(QStringLiteral(" creator=\"")))
        missing += QStringLiteral(" creator=\"") + QString::fromUtf16(gpx::creator) + u'"';
    if (!tag.contains(QStringLiteral(" xmlns=\"")))
        missing += QStringLiteral(" xmlns=\"") + gpxNamespace + u'"';
    if (!tag.contains(QStringLiteral(" xmlns:gpxx=\"")))
        missing += QStringLiteral(" xmlns:gpxx=\"") + QString::fromUtf16(gpx::gpxxNamespace) + u'"';
    if (!tag.contains(QStringLiteral(" xmlns:trp=\"")))
        missing += QStringLiteral(" xmlns:trp=\"")
            + QString::fromUtf16(deviceType == GarminDeviceType::zumoXT ? gpx::trpV1Namespace : gpx::trpV2Namespace)
            + u'"';
    tag.insert(tag.size() - 1, missing);
    return tag;
}

// The element an item read from the file is written back as, when it is written as it was
// read; nothing when it is written anew.
const GPXKeptElement* writtenAsRead(const GPXWaypointEntry& entry, Version version)
{
    if (!entry.asRead)
        return nullptr;
    const GPXKeptWaypoint& read = *entry.asRead;
    const bool unedited = entry.name == read.name && entry.coordinate == read.coordinate
        && entry.symbol == read.symbol && entry.extensionsXML == read.extensionsXML
        && (!entry.extraFieldsXML || entry.extraFieldsXML->isEmpty());
    // GPX 1.0 takes elements of other namespaces directly in a point.
    if (unedited && (version == Version::gpx10 || !hasForeignChild(read.element)))
        return &read.element;
    return nullptr;
}

const GPXKeptElement* writtenAsRead(const GPXRouteEntry& entry)
{
    if (!entry.asRead)
        return nullptr;
    const GPXKeptRoute& read = *entry.asRead;
    if (read.complete && entry.name == read.name && entry.transportationMode == read.transportationMode
        && entry.points == read.points)
        return &read.element;
    return nullptr;
}

template <typename Entry> void sortByName(QList<Entry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return a.name.toLower() < b.name.toLower(); });
}

} // namespace

QByteArray CurrentGPXWriter::write(const std::optional<QByteArray>& existingData,
    const QList<GPXImportWaypoint>& waypoints, const std::optional<GPXImportRoute>& route, GarminDeviceType deviceType)
{
    CurrentGPXParser::ParsedContent content;
    if (existingData) {
        content = CurrentGPXParser::parse(*existingData);
        // Writing a new document over a file whose root is no GPX would lose all of it.
        if (!content.gpxOpenTag)
            throw GPXWriterError::parseError(
                QStringLiteral("the navigator's Current.gpx is not a GPX document (its root element is no gpx "
                               "element of the GPX namespace); the file was left as it is"));
    }
    content.waypoints += waypointEntries(waypoints, content.waypoints);
    if (route)
        content.routes.append(routeEntry(*route, routeName(route->name, content.routes), deviceType));
    return document(content, deviceType);
}

QByteArray CurrentGPXWriter::document(const CurrentGPXParser::ParsedContent& content, GarminDeviceType deviceType)
{
    QList<GPXWaypointEntry> waypoints = content.waypoints;
    sortByName(waypoints);
    QList<GPXRouteEntry> routes = content.routes;
    sortByName(routes);

    const Version fileVersion = version(content.gpxOpenTag);
    QByteArray out = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    out += (content.gpxOpenTag ? withExtensionNamespaces(*content.gpxOpenTag, deviceType, fileVersion)
                               : generatedOpenTag(deviceType))
               .toUtf8();
    // What was kept may run long: the document grows without copying itself.
    const auto add = [&out](QByteArrayView xml) { gpx::appendGrowing(out, xml); };
    add(content.documentFieldsXML);
    if (content.metadata && content.metadata->isValidUtf8())
        add(*content.metadata);
    // An item written as it was read goes in piece by piece, never whole in a text of its own.
    const auto addKept = [&add](const GPXKeptElement& element) {
        add(element.startTag);
        for (const GPXKeptChild& child : element.children) {
            add(child.xml);
            add(child.inner);
            add(child.endTag);
        }
        add(endTag(element.name));
    };
    const auto addWaypoint = [&](const GPXWaypointEntry& waypoint) {
        if (const GPXKeptElement* kept = writtenAsRead(waypoint, fileVersion))
            addKept(*kept);
        else
            add(waypointXML(waypoint, fileVersion));
    };
    const auto addRoute = [&](const GPXRouteEntry& route) {
        if (const GPXKeptElement* kept = writtenAsRead(route))
            addKept(*kept);
        else
            add(routeXML(route, fileVersion));
    };
    for (const GPXWaypointEntry& waypoint : waypoints)
        addWaypoint(waypoint);
    for (const GPXWaypointEntry& waypoint : content.unnamedWaypoints)
        addWaypoint(waypoint);
    for (const GPXRouteEntry& route : routes)
        addRoute(route);
    for (const GPXRouteEntry& route : content.unnamedRoutes)
        addRoute(route);
    for (const QByteArray& track : content.tracks)
        if (track.isValidUtf8())
            add(track);
    add(content.foreignXML);
    add(extensionsElement(content.extensionsXML, fileVersion));
    add(endTag(content.gpxOpenTag ? elementName(*content.gpxOpenTag) : QStringLiteral("gpx")));
    checkWritten(out, content);
    return out;
}

QString CurrentGPXWriter::elementName(const QString& startTag)
{
    qsizetype end = 1;
    while (end < startTag.size() && startTag[end] != u' ' && startTag[end] != u'>' && startTag[end] != u'/')
        ++end;
    return startTag.mid(1, end - 1);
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
        for (const QByteArray& track : content.tracks)
            if (track.isValidUtf8())
                ++inventory.tracks;
        return inventory;
    }
};

} // namespace

void CurrentGPXWriter::checkWritten(const QByteArray& document, const CurrentGPXParser::ParsedContent& content)
{
    // The navigator's file is replaced by what is returned here, so a document that is not
    // well-formed (an undeclared prefix included) or that would read back with fewer
    // waypoints, routes or tracks than were meant to be written is refused before anything
    // is replaced.
    // The read back is let go before the second pass, so the two never hold the document's
    // kept texts at once.
    std::optional<Inventory> written;
    std::optional<QString> unreadable;
    try {
        written = Inventory::of(CurrentGPXParser::parse(document));
    } catch (const GPXWriterError& error) {
        unreadable = error.detail();
    }
    QXmlStreamReader reader(document);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        throw GPXWriterError::writeError(
            QStringLiteral("the rewritten Current.gpx would not be readable (%1, line %2); the file was left as it is")
                .arg(reader.errorString(), QString::number(reader.lineNumber())));
    if (unreadable)
        throw GPXWriterError::writeError(
            QStringLiteral("the rewritten Current.gpx would not be readable (%1); the file was left as it is")
                .arg(*unreadable));
    if (*written != Inventory::of(content))
        throw GPXWriterError::writeError(QStringLiteral(
            "the rewritten Current.gpx would not hold every waypoint, route and track of the file and of the "
            "import; the file was left as it is"));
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

CurrentGPXWriter::Version CurrentGPXWriter::version(const std::optional<QString>& gpxOpenTag)
{
    if (!gpxOpenTag)
        return Version::gpx11;
    QXmlStreamReader reader(*gpxOpenTag + endTag(elementName(*gpxOpenTag)));
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.attributes().value(QStringLiteral("version")) == u"1.0" ? Version::gpx10 : Version::gpx11;
    }
    return Version::gpx11;
}

QByteArray CurrentGPXWriter::waypointXML(const GPXWaypointEntry& entry, Version version)
{
    if (const GPXKeptElement* kept = writtenAsRead(entry, version))
        return kept->xml();

    QList<GPXKeptChild> children;
    if (entry.asRead)
        children = entry.asRead->element.children;
    if (entry.extraFieldsXML && !entry.extraFieldsXML->isEmpty())
        children += CurrentGPXParser::fragmentChildren(*entry.extraFieldsXML).value_or(QList<GPXKeptChild>());
    // The entry's own extensions replace the ones read; extensions among the extra fields
    // and elements of other namespaces join them.
    std::optional<QByteArray> extensions = entry.extensionsXML;
    QList<GPXKeptChild> others;
    for (const GPXKeptChild& child : children)
        if (!(entry.asRead && child.name == QStringLiteral("extensions")))
            others.append(child);
    QByteArray start = pointStartTag(QStringLiteral("wpt"), entry.coordinate);
    QByteArray end = "</wpt>";
    if (entry.asRead) {
        start = entry.coordinate == entry.asRead->coordinate
            ? entry.asRead->element.startTag
            : movedStartTag(entry.asRead->element.startTag, entry.coordinate);
        end = endTag(entry.asRead->element.name);
    }
    if (version == Version::gpx10) {
        QByteArray loose = extensions.value_or(QByteArray());
        children = pointChildren10(others, loose);
        const QList<Replacement> replacements { { QStringLiteral("name"),
                                                    element(QStringLiteral("name"), gpx::escaped(entry.name)) },
            { QStringLiteral("sym"), element(QStringLiteral("sym"), gpx::escaped(entry.symbol)) } };
        return start + assembled(children, replacements, pointOrder10) + loose + end;
    }
    children = pointChildren(others, extensions);

    QList<Replacement> replacements { { QStringLiteral("name"),
                                          element(QStringLiteral("name"), gpx::escaped(entry.name)) },
        { QStringLiteral("sym"), element(QStringLiteral("sym"), gpx::escaped(entry.symbol)) },
        { QStringLiteral("extensions"), extensionsElement(extensions) } };
    return start + assembled(children, replacements, pointOrder) + end;
}

QByteArray CurrentGPXWriter::routeXML(const GPXRouteEntry& entry, Version version)
{
    if (!entry.asRead) {
        QByteArray out = "<rte>" + element(QStringLiteral("name"), gpx::escaped(entry.name))
            + extensionsElement((QStringLiteral("<trp:Trip>") + transportationModeElement(entry.transportationMode)
                                    + QStringLiteral("</trp:Trip>"))
                                    .toUtf8(),
                version);
        for (const GPXRoutePointEntry& point : entry.points)
            out += pointXML(point, entry.deviceType, version);
        return out + "</rte>";
    }

    const GPXKeptRoute& read = *entry.asRead;
    if (const GPXKeptElement* kept = writtenAsRead(entry))
        return kept->xml();

    QList<GPXKeptChild> children;
    for (const GPXKeptChild& child : read.element.children)
        if (child.name != QStringLiteral("rtept"))
            children.append(child);
    QList<Replacement> replacements;
    if (entry.name != read.name)
        replacements.append({ QStringLiteral("name"), element(QStringLiteral("name"), gpx::escaped(entry.name)) });
    static const QRegularExpression existing(QStringLiteral("<trp:TransportationMode>.*?</trp:TransportationMode>"),
        QRegularExpression::DotMatchesEverythingOption);
    if (entry.transportationMode != read.transportationMode && version == Version::gpx10) {
        // GPX 1.0 holds trp:Trip directly in the route.
        const QString mode = transportationModeElement(entry.transportationMode);
        const auto kept = std::find_if(children.begin(), children.end(),
            [](const GPXKeptChild& child) { return child.name == QStringLiteral("trp:Trip"); });
        QString trip = kept == children.end() ? QStringLiteral("<trp:Trip></trp:Trip>") : QString::fromUtf8(kept->xml);
        if (trip.contains(existing))
            trip.replace(existing, mode);
        else
            trip.insert(trip.indexOf(u'>') + 1, mode);
        replacements.append({ QStringLiteral("trp:Trip"), trip.toUtf8() });
    } else if (entry.transportationMode != read.transportationMode) {
        const QString mode = transportationModeElement(entry.transportationMode);
        const auto kept = std::find_if(children.begin(), children.end(),
            [](const GPXKeptChild& child) { return child.name == QStringLiteral("extensions"); });
        QString inner = kept == children.end() ? QString() : QString::fromUtf8(innerOf(*kept));
        if (inner.contains(existing))
            inner.replace(existing, mode);
        else
            inner.prepend(QStringLiteral("<trp:Trip>") + mode + QStringLiteral("</trp:Trip>"));
        replacements.append({ QStringLiteral("extensions"), extensionsElement(inner.toUtf8()) });
    }
    QByteArray out = read.element.startTag
        + (version == Version::gpx10 ? assembled(children, replacements, routeOrder10)
                                     : assembled(children, replacements, routeOrder));
    for (const GPXRoutePointEntry& point : entry.points)
        out += pointXML(point, entry.deviceType, version);
    return out + endTag(read.element.name);
}

QByteArray CurrentGPXWriter::routePointXML(
    const GPXRoutePointEntry& entry, GarminDeviceType deviceType, Version version)
{
    QByteArray out = pointStartTag(QStringLiteral("rtept"), entry.coordinate);
    if (entry.name)
        out += element(QStringLiteral("name"), gpx::escaped(*entry.name));
    return out + extensionsElement(generatedPointExtensions(entry, deviceType), version) + "</rtept>";
}

QByteArray CurrentGPXWriter::keptRoutePointXML(const GPXRoutePointEntry& entry, Version version)
{
    QByteArray out = pointStartTag(QStringLiteral("rtept"), entry.coordinate);
    if (entry.name)
        out += element(QStringLiteral("name"), gpx::escaped(*entry.name));
    return out + extensionsElement(entry.rawExtensionsXML, version) + "</rtept>";
}

QList<GPXWaypointEntry> CurrentGPXWriter::waypointEntries(
    const QList<GPXImportWaypoint>& waypoints, const QList<GPXWaypointEntry>& existing)
{
    QSet<QString> taken;
    for (const GPXWaypointEntry& entry : existing)
        taken.insert(entry.name.toLower());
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
            name, waypoint.coordinate, waypoint.resolvedSymbol, std::nullopt, waypoint.extraFieldsXML, {} });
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

QString CurrentGPXWriter::routeName(const QString& name, const QList<GPXRouteEntry>& existingRoutes)
{
    QSet<QString> taken;
    for (const GPXRouteEntry& route : existingRoutes)
        taken.insert(route.name.toLower());
    return taken.contains(name.toLower()) ? uniqueName(name, taken) : name;
}

GPXRouteEntry CurrentGPXWriter::routeEntry(
    const GPXImportRoute& route, const QString& name, GarminDeviceType deviceType)
{
    GPXRouteEntry entry { name, route.transportationMode, {}, deviceType, {} };
    for (const GPXImportRoutePoint& point : route.points)
        entry.points.append(GPXRoutePointEntry { point.coordinate, point.name, point.isViaPoint, point.routingMode,
            point.routePointExtension ? point.routePointExtension->subPoints : QList<Coordinate>(), std::nullopt, {} });
    return entry;
}

} // namespace wl
