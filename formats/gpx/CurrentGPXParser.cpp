#include "formats/gpx/CurrentGPXParser.h"

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXEventReader.h"
#include "formats/gpx/GPXImportParserError.h"

#include <algorithm>
#include <vector>

namespace wl {

QString GPXKeptElement::xml() const
{
    QString out = startTag;
    for (const GPXKeptChild& child : children)
        out += child.xml;
    out += QStringLiteral("</") + name + u'>';
    return out;
}

namespace {

// The file as a small tree: Current.gpx is a few hundred kilobytes at most, and a tree
// lets every element be kept whole or taken apart as its parent needs.
struct Node {
    QString name; // empty for text
    QString startTag; // or the escaped text
    std::vector<Node> children;

    bool isText() const { return name.isEmpty(); }

    void serialise(QString& out) const
    {
        out += startTag;
        if (isText())
            return;
        for (const Node& child : children)
            child.serialise(out);
        out += QStringLiteral("</") + name + u'>';
    }
    QString xml() const
    {
        QString out;
        serialise(out);
        return out;
    }
    QString innerXML() const
    {
        QString out;
        for (const Node& child : children)
            child.serialise(out);
        return out;
    }
    // The unescaped, trimmed text of the element's direct text children.
    QString text() const { return ownText.trimmed(); }
    QString ownText;
    QXmlStreamAttributes attributes;

    const Node* lastChild(QStringView childName) const
    {
        const Node* found = nullptr;
        for (const Node& child : children)
            if (!child.isText() && child.name == childName)
                found = &child;
        return found;
    }

    GPXKeptElement kept() const
    {
        GPXKeptElement element { name, startTag, {} };
        for (const Node& child : children)
            element.children.append(GPXKeptChild { child.name, child.xml() });
        return element;
    }
};

class TreeBuilder : public GPXEventHandler {
public:
    Node root;

    void startElement(QStringView name, const QXmlStreamAttributes& attributes) override
    {
        Node& parent = m_path.empty() ? root : *m_path.back();
        parent.children.push_back(
            Node { name.toString(), CurrentGPXParser::openTag(name, attributes), {}, {}, attributes });
        m_path.push_back(&parent.children.back());
    }
    void characters(QStringView text) override
    {
        Node& parent = m_path.empty() ? root : *m_path.back();
        parent.ownText += text;
        if (!parent.children.empty() && parent.children.back().isText())
            parent.children.back().startTag += gpx::escaped(text);
        else
            parent.children.push_back(Node { {}, gpx::escaped(text), {}, {}, {} });
    }
    void endElement(QStringView) override { m_path.pop_back(); }

private:
    // Pointers stay valid: a node's children only grow while it is the innermost open one.
    std::vector<Node*> m_path;
};

Node buildTree(const QByteArray& data)
{
    TreeBuilder builder;
    GPXEventReader::read(data, builder);
    return std::move(builder.root);
}

std::optional<Coordinate> position(const Node& node)
{
    const auto lat = gpx::latitudeAttribute(node.attributes);
    const auto lon = gpx::longitudeAttribute(node.attributes);
    if (!lat || !lon)
        return std::nullopt;
    return Coordinate { *lat, *lon };
}

std::optional<QString> unlessEmpty(QString text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// trp:ViaPoint, trp:ShapingPoint, trp:CalculationMode and gpxx:rpt count only where they
// stand outside the point's extensions, which are kept as text instead.
void readRoutePointHints(const Node& node, GPXKeptRoutePoint& point)
{
    for (const Node& child : node.children) {
        if (child.isText() || child.name == QStringLiteral("extensions"))
            continue;
        if (child.name == QStringLiteral("trp:ViaPoint")) {
            point.isViaPoint = true;
        } else if (child.name == QStringLiteral("trp:ShapingPoint")) {
            point.isViaPoint = false;
        } else if (child.name == QStringLiteral("gpxx:rpt")) {
            if (const auto at = position(child))
                point.extensionPoints.append(*at);
        }
        readRoutePointHints(child, point);
        if (child.name == QStringLiteral("trp:CalculationMode")) {
            if (const auto mode = gpx::calculationMode(child.text()))
                point.routingMode = *mode;
        }
    }
}

std::optional<GPXRoutePointEntry> readRoutePoint(const Node& node)
{
    const auto at = position(node);
    if (!at)
        return std::nullopt;
    GPXKeptRoutePoint read;
    read.coordinate = *at;
    if (const Node* name = node.lastChild(QStringLiteral("name")))
        read.name = name->text();
    readRoutePointHints(node, read);
    if (const Node* extensions = node.lastChild(QStringLiteral("extensions")))
        read.rawExtensionsXML = unlessEmpty(extensions->innerXML());
    read.element = node.kept();
    GPXRoutePointEntry entry { read.coordinate, read.name, read.isViaPoint, read.routingMode, read.extensionPoints,
        read.rawExtensionsXML, {} };
    entry.asRead = std::move(read);
    return entry;
}

// The route's own trp:TransportationMode: anywhere in the route but its points.
void findTransportationMode(const Node& node, GPXTransportationMode& mode)
{
    for (const Node& child : node.children) {
        if (child.isText() || child.name == QStringLiteral("rtept"))
            continue;
        if (child.name == QStringLiteral("trp:TransportationMode"))
            mode = transportationModeFromGpxText(child.text());
        findTransportationMode(child, mode);
    }
}

} // namespace

QString CurrentGPXParser::openTag(QStringView name, const QXmlStreamAttributes& attributes)
{
    std::vector<const QXmlStreamAttribute*> sorted;
    for (const QXmlStreamAttribute& attribute : attributes)
        sorted.push_back(&attribute);
    std::stable_sort(sorted.begin(), sorted.end(), [](const QXmlStreamAttribute* a, const QXmlStreamAttribute* b) {
        return a->qualifiedName() < b->qualifiedName();
    });
    QString tag = u'<' + name.toString();
    for (const QXmlStreamAttribute* attribute : sorted) {
        tag += u' ' + attribute->qualifiedName().toString() + QStringLiteral("=\"");
        gpx::appendEscapedKeepingApostrophes(tag, attribute->value());
        tag += u'"';
    }
    tag += u'>';
    return tag;
}

CurrentGPXParser::ParsedContent CurrentGPXParser::parse(const QByteArray& data)
{
    Node tree;
    try {
        tree = buildTree(data);
    } catch (const GPXImportParserError& e) {
        throw GPXWriterError::parseError(e.reason().isEmpty() ? QStringLiteral("Unknown error") : e.reason());
    }

    ParsedContent content;
    const Node* gpx = nullptr;
    for (const Node& child : tree.children)
        if (!child.isText())
            gpx = &child;
    if (!gpx)
        return content;
    if (gpx->name == QStringLiteral("gpx"))
        content.gpxOpenTag = gpx->startTag;
    const bool gpx10 = gpx->attributes.value(QStringLiteral("version")) == u"1.0";
    static const QStringList documentFields { QStringLiteral("name"), QStringLiteral("desc"), QStringLiteral("author"),
        QStringLiteral("email"), QStringLiteral("url"), QStringLiteral("urlname"), QStringLiteral("time"),
        QStringLiteral("keywords"), QStringLiteral("bounds") };

    for (const Node& node : gpx->children) {
        if (node.isText())
            continue;
        if (gpx10 && documentFields.contains(node.name)) {
            content.documentFieldsXML += node.xml();
        } else if (gpx10 && node.name.contains(u':')) {
            content.foreignXML += node.xml();
        } else if (node.name == QStringLiteral("metadata")) {
            content.metadata
                = (QStringLiteral("<metadata>") + node.innerXML() + QStringLiteral("</metadata>")).toUtf8();
        } else if (node.name == QStringLiteral("trk")) {
            content.tracks.append((QStringLiteral("<trk>") + node.innerXML() + QStringLiteral("</trk>")).toUtf8());
        } else if (node.name == QStringLiteral("extensions")) {
            // One extensions element per parent: a second one's content joins the first.
            content.extensionsXML = content.extensionsXML.value_or(QString()) + node.innerXML();
        } else if (node.name == QStringLiteral("wpt")) {
            const auto at = position(node);
            if (!at)
                continue;
            GPXKeptWaypoint read;
            read.coordinate = *at;
            const Node* name = node.lastChild(QStringLiteral("name"));
            if (name)
                read.name = name->text();
            const Node* symbol = node.lastChild(QStringLiteral("sym"));
            read.symbol = symbol ? symbol->text() : QStringLiteral("Waypoint");
            if (const Node* extensions = node.lastChild(QStringLiteral("extensions")))
                read.extensionsXML = unlessEmpty(extensions->innerXML());
            read.element = node.kept();
            GPXWaypointEntry entry { read.name, read.coordinate, read.symbol, read.extensionsXML, {}, {} };
            entry.asRead = std::move(read);
            (name ? content.waypoints : content.unnamedWaypoints).append(std::move(entry));
        } else if (node.name == QStringLiteral("rte")) {
            GPXKeptRoute read;
            const Node* name = node.lastChild(QStringLiteral("name"));
            if (name)
                read.name = name->text();
            findTransportationMode(node, read.transportationMode);
            for (const Node& child : node.children) {
                if (child.isText() || child.name != QStringLiteral("rtept"))
                    continue;
                if (auto point = readRoutePoint(child))
                    read.points.append(std::move(*point));
                else
                    read.complete = false;
            }
            read.element = node.kept();
            GPXRouteEntry entry { read.name, read.transportationMode, read.points, GarminDeviceType::zumoXT2, {} };
            entry.asRead = std::move(read);
            (name ? content.routes : content.unnamedRoutes).append(std::move(entry));
        }
    }
    return content;
}

std::optional<QList<GPXKeptChild>> CurrentGPXParser::fragmentChildren(const QString& fragment)
{
    Node tree;
    try {
        tree = buildTree(("<f>" + fragment + "</f>").toUtf8());
    } catch (const GPXImportParserError&) {
        return std::nullopt;
    }
    QList<GPXKeptChild> children;
    if (!tree.children.empty())
        for (const Node& child : tree.children.front().children)
            children.append(GPXKeptChild { child.name, child.xml() });
    return children;
}

} // namespace wl
