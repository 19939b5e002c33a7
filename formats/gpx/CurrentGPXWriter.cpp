#include "formats/gpx/CurrentGPXWriter.h"

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXEventReader.h"
#include "platform/XmlNamespaceScope.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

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

// Kept XML with each trp:TransportationMode element in it, at any depth, replaced by
// `mode`; none when it holds none or does not read as XML. Read as elements, a mode
// written with attributes is found as well, and text that only looks like one is not.
std::optional<QByteArray> withTransportationMode(const QByteArray& kept, const QByteArray& mode)
{
    const std::optional<QList<GPXKeptChild>> children = CurrentGPXParser::fragmentChildren(QString::fromUtf8(kept));
    if (!children)
        return std::nullopt;
    bool replaced = false;
    QByteArray out;
    for (const GPXKeptChild& child : *children) {
        if (child.name == u"trp:TransportationMode") {
            out += mode;
            replaced = true;
            continue;
        }
        const std::optional<QByteArray> inner
            = child.name.isEmpty() ? std::nullopt : withTransportationMode(innerOf(child), mode);
        if (!inner) {
            out += child.text();
        } else if (!child.endTag.isEmpty()) {
            out += child.xml + *inner + child.endTag;
            replaced = true;
        } else {
            const qsizetype open = child.xml.indexOf('>') + 1;
            out += child.xml.first(open) + *inner + child.xml.sliced(child.xml.lastIndexOf("</"));
            replaced = true;
        }
    }
    return replaced ? std::optional(out) : std::nullopt;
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

namespace {

// A document as the pieces it is made of, in order: what was kept from the file goes in
// as the text it was kept in, shared and never copied, so a long kept text costs its
// bytes once however the document is then checked and written; what is written anew
// runs together in pieces of its own.
class Pieces {
public:
    void add(const QByteArray& bytes)
    {
        if (bytes.size() < gathered) {
            gpx::appendGrowing(m_small, bytes);
            return;
        }
        flush();
        m_pieces.append(bytes);
    }

    const QByteArrayList& list()
    {
        flush();
        return m_pieces;
    }

private:
    static constexpr qsizetype gathered = 4096;

    void flush()
    {
        if (m_small.isEmpty())
            return;
        m_pieces.append(std::move(m_small));
        m_small = QByteArray();
    }

    QByteArrayList m_pieces;
    QByteArray m_small;
};

// The pieces of a document one after the other, read as one sequential device.
class PiecesDevice : public QIODevice {
public:
    explicit PiecesDevice(const QByteArrayList& pieces)
        : m_pieces(pieces)
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 done = 0;
        while (done < maxSize && m_piece < m_pieces.size()) {
            const QByteArray& piece = m_pieces[m_piece];
            const qint64 size = std::min<qint64>(maxSize - done, piece.size() - m_at);
            std::memcpy(data + done, piece.constData() + m_at, std::size_t(size));
            done += size;
            m_at += size;
            if (m_at == piece.size()) {
                ++m_piece;
                m_at = 0;
            }
        }
        return done;
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArrayList& m_pieces;
    qsizetype m_piece = 0;
    qsizetype m_at = 0;
};

// One document of its pieces, each let go once taken.
QByteArray joined(QByteArrayList pieces)
{
    qsizetype size = 0;
    for (const QByteArray& piece : pieces)
        size += piece.size();
    QByteArray out;
    out.reserve(size);
    for (QByteArray& piece : pieces) {
        out.append(piece);
        piece = QByteArray();
    }
    return out;
}

} // namespace

// The document for the content as its pieces, checked before anything is made of them.
QByteArrayList CurrentGPXWriter::documentPieces(
    const CurrentGPXParser::ParsedContent& content, GarminDeviceType deviceType)
{
    QList<GPXWaypointEntry> waypoints = content.waypoints;
    sortByName(waypoints);
    QList<GPXRouteEntry> routes = content.routes;
    sortByName(routes);

    const Version fileVersion = version(content.gpxOpenTag);
    Pieces out;
    out.add(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    out.add((content.gpxOpenTag ? withExtensionNamespaces(*content.gpxOpenTag, deviceType, fileVersion)
                                : generatedOpenTag(deviceType))
                .toUtf8());
    const auto add = [&out](const QByteArray& xml) { out.add(xml); };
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
    QByteArrayList pieces = out.list();
    checkWritten(pieces, content);
    return pieces;
}

QByteArray CurrentGPXWriter::document(const CurrentGPXParser::ParsedContent& content, GarminDeviceType deviceType)
{
    return joined(documentPieces(content, deviceType));
}

namespace {

// The file's content with the waypoints and the route of an import added.
CurrentGPXParser::ParsedContent merged(const std::optional<QByteArray>& existingData,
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
    content.waypoints += CurrentGPXWriter::waypointEntries(waypoints, content.waypoints);
    if (route)
        content.routes.append(CurrentGPXWriter::routeEntry(
            *route, CurrentGPXWriter::routeName(route->name, content.routes), deviceType));
    return content;
}

} // namespace

QByteArray CurrentGPXWriter::write(const std::optional<QByteArray>& existingData,
    const QList<GPXImportWaypoint>& waypoints, const std::optional<GPXImportRoute>& route, GarminDeviceType deviceType)
{
    // The content is let go before the document is put together: only its pieces remain.
    return joined(documentPieces(merged(existingData, waypoints, route, deviceType), deviceType));
}

void CurrentGPXWriter::write(const std::optional<QByteArray>& existingData, const QList<GPXImportWaypoint>& waypoints,
    const std::optional<GPXImportRoute>& route, GarminDeviceType deviceType, QIODevice& device)
{
    QByteArrayList pieces = documentPieces(merged(existingData, waypoints, route, deviceType), deviceType);
    // Each piece is let go once written: the pieces hold the last of what was read.
    for (QByteArray& piece : pieces) {
        if (device.write(piece) != piece.size())
            throw GPXWriterError::writeError(
                QStringLiteral("the rewritten Current.gpx could not be written (%1)").arg(device.errorString()));
        piece = QByteArray();
    }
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

namespace {

const QByteArray xmlNamespace = "http://www.w3.org/XML/1998/namespace";
const QByteArray xmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// Whether a document's names and namespace declarations are as a reader with namespaces
// takes them (the pass under it has seen it well-formed without them): every name one
// name or a prefix and a name, every prefix declared where it is used, no declaration
// that takes a prefix back or binds the reserved ones otherwise, and no two attributes of
// one tag alike once their prefixes are resolved. Only names and attributes are looked
// at: text passes unseen, however long it runs. The first fault is thrown as a write
// error.
class NamespaceCheck : public XmlEventHandler {
public:
    bool takesUtf8Text() const override { return true; }
    bool takesLongTextInChunks() const override { return true; }
    bool usesTextBeforeStartTags() const override { return false; }
    void characters(QStringView) override { }

    void startTag(QStringView name, const XmlAttributes& attributes) override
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

    void endElement(QStringView) override { m_scope.endElement(); }

private:
    static GPXWriterError unreadable(const QString& fault)
    {
        return GPXWriterError::writeError(
            QStringLiteral("the rewritten Current.gpx would not be readable (%1); the file was left as it is")
                .arg(fault));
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
};

} // namespace

void CurrentGPXWriter::checkWritten(const QByteArray& document, const CurrentGPXParser::ParsedContent& content)
{
    checkWritten(QByteArrayList { document }, content);
}

void CurrentGPXWriter::checkWritten(const QByteArrayList& pieces, const CurrentGPXParser::ParsedContent& content)
{
    // The navigator's file is replaced by what is made here, so a document that is not
    // well-formed (an undeclared prefix included) or that would read back with fewer
    // waypoints, routes or tracks than were meant to be written is refused before anything
    // is replaced. Both passes read the pieces as they stand and keep nothing of their
    // texts, so the check costs about what the entries take, whatever the kept texts hold.
    Inventory written;
    try {
        PiecesDevice device(pieces);
        written = Inventory::of(CurrentGPXParser::entries(device));
    } catch (const GPXWriterError& error) {
        throw GPXWriterError::writeError(
            QStringLiteral("the rewritten Current.gpx would not be readable (%1); the file was left as it is")
                .arg(error.detail()));
    }
    NamespaceCheck namespaces;
    PiecesDevice device(pieces);
    GPXEventReader::read(device, namespaces);
    if (written != Inventory::of(content))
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
    // The version the reader read the file's elements in: the root's namespace decides,
    // its version attribute only where it has none.
    const QString name = elementName(*gpxOpenTag);
    const qsizetype colon = name.indexOf(u':');
    const QXmlStreamAttributes attributes = tagAttributes(*gpxOpenTag);
    const QString declaration = colon < 0 ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + name.first(colon);
    std::optional<QByteArray> versionAttribute;
    if (attributes.hasAttribute(QStringLiteral("version")))
        versionAttribute = attributes.value(QStringLiteral("version")).toUtf8();
    const gpx::GPXVersion version = gpx::documentVersion(attributes.value(declaration).toUtf8(),
        versionAttribute ? std::optional<QByteArrayView>(*versionAttribute) : std::nullopt);
    return version == gpx::GPXVersion::gpx10 ? Version::gpx10 : Version::gpx11;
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
    if (entry.transportationMode != read.transportationMode && version == Version::gpx10) {
        // GPX 1.0 holds trp:Trip directly in the route.
        const QByteArray mode = transportationModeElement(entry.transportationMode).toUtf8();
        const auto kept = std::find_if(children.begin(), children.end(),
            [](const GPXKeptChild& child) { return child.name == QStringLiteral("trp:Trip"); });
        QByteArray trip = kept == children.end() ? QByteArray("<trp:Trip></trp:Trip>") : kept->xml;
        if (std::optional<QByteArray> edited = withTransportationMode(trip, mode))
            trip = std::move(*edited);
        else
            trip.insert(trip.indexOf('>') + 1, mode);
        replacements.append({ QStringLiteral("trp:Trip"), trip });
    } else if (entry.transportationMode != read.transportationMode) {
        const QByteArray mode = transportationModeElement(entry.transportationMode).toUtf8();
        const auto kept = std::find_if(children.begin(), children.end(),
            [](const GPXKeptChild& child) { return child.name == QStringLiteral("extensions"); });
        QByteArray inner = kept == children.end() ? QByteArray() : innerOf(*kept);
        if (std::optional<QByteArray> edited = withTransportationMode(inner, mode))
            inner = std::move(*edited);
        else
            inner.prepend("<trp:Trip>" + mode + "</trp:Trip>");
        replacements.append({ QStringLiteral("extensions"), extensionsElement(inner) });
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
