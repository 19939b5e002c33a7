#include "formats/gpx/CurrentGPXParser.h"

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXElementText.h"
#include "formats/gpx/GPXEventReader.h"
#include "formats/gpx/GPXImportParserError.h"
#include "platform/XmlNamespaceScope.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace wl {

namespace {

// The GPX elements each element that is read takes as children; any other GPX element
// there is out of place and is read as if it were not there, with all it holds.
constexpr std::array<QStringView, 5> documentChildren { u"metadata", u"wpt", u"rte", u"trk", u"extensions" };
constexpr std::array<QStringView, 12> documentChildren10 { u"name", u"desc", u"author", u"email", u"url", u"urlname",
    u"time", u"keywords", u"bounds", u"wpt", u"rte", u"trk" };
constexpr std::array<QStringView, 19> pointChildren { u"ele", u"time", u"magvar", u"geoidheight", u"name", u"cmt",
    u"desc", u"src", u"link", u"sym", u"type", u"fix", u"sat", u"hdop", u"vdop", u"pdop", u"ageofdgpsdata",
    u"dgpsid", u"extensions" };
constexpr std::array<QStringView, 19> pointChildren10 { u"ele", u"time", u"magvar", u"geoidheight", u"name",
    u"cmt", u"desc", u"src", u"url", u"urlname", u"sym", u"type", u"fix", u"sat", u"hdop", u"vdop", u"pdop",
    u"ageofdgpsdata", u"dgpsid" };
constexpr std::array<QStringView, 9> routeChildren { u"name", u"cmt", u"desc", u"src", u"link", u"number", u"type",
    u"extensions", u"rtept" };
constexpr std::array<QStringView, 8> routeChildren10 { u"name", u"cmt", u"desc", u"src", u"url", u"urlname",
    u"number", u"rtept" };
constexpr std::array<QStringView, 2> linkChildren { u"text", u"type" };

template <std::size_t N> bool among(const std::array<QStringView, N>& names, QStringView name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

QByteArray endTagOf(QStringView name)
{
    return "</" + name.toUtf8() + '>';
}

// A start tag kept by the tag rule, made from the parser's UTF-8 as it stands: a long
// value is escaped straight into the tag, never held as text.
QByteArray keptTag(QStringView name, const GPXAttributes& attributes)
{
    // Names in the order of their text, as the tag rule has them.
    std::vector<std::pair<QString, qsizetype>> sorted;
    sorted.reserve(std::size_t(attributes.size()));
    for (qsizetype i = 0; i < attributes.size(); ++i)
        sorted.emplace_back(attributes.name(i), i);
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray tag = '<' + name.toUtf8();
    for (const auto& [text, index] : sorted) {
        Q_UNUSED(text);
        tag += ' ';
        tag += attributes.utf8Name(index);
        tag += "=\"";
        gpx::appendEscapedAttributeValue(tag, attributes.utf8Value(index));
        tag += '"';
    }
    tag += '>';
    return tag;
}

std::optional<Coordinate> position(const GPXAttributes& attributes)
{
    const auto lat = gpx::latitudeAttribute(attributes);
    const auto lon = gpx::longitudeAttribute(attributes);
    if (!lat || !lon)
        return std::nullopt;
    return Coordinate { *lat, *lon };
}

// One pass over a document for its entries, or over a fragment for the children of its
// outer element, kept as text. Read for its entries, a document keeps no text but the
// texts read into them, however long its other texts run.
class Reader : public GPXEventHandler {
public:
    enum class Mode { fragment, entries };

    explicit Reader(Mode mode)
        : m_mode(mode)
    {
    }

    CurrentGPXParser::ParsedContent content;
    // Fragment mode: the children of the outer element.
    QList<GPXKeptChild> fragment;

    bool takesLongTextInChunks() const override { return true; }
    // Kept text stays the parser's UTF-8, escaped on the way.
    bool takesUtf8Text() const override { return true; }

    void startTag(QStringView name, const GPXAttributes& attributes) override
    {
        const int depth = int(m_frames.size());
        m_scope.startElement(attributes);
        Frame frame;
        // The name as written is kept only for the markup a fragment keeps.
        if (keepsText())
            frame.name = name.toString();
        const QByteArray* uri = namespaceOf(name);
        const int parent = depth - 1;
        if (parent < 0) {
            startRoot(frame, name, uri, attributes);
            m_frames.push_back(std::move(frame));
            return;
        }
        frame.isGPX = m_isGPX && (uri ? *uri == m_gpxNamespace : m_gpxNamespace.isEmpty() && !name.contains(u':'));
        frame.local = frame.isGPX ? gpxLocalName(gpx::localName(name)) : frame.name;
        Frame& up = m_frames[std::size_t(parent)];
        frame.outOfPlace = up.outOfPlace || (frame.isGPX && !allowedIn(up, frame.local));
        frame.pointFrame = up.pointFrame;
        frame.routeFrame = up.routeFrame;
        if (frame.outOfPlace || (frame.isGPX && frame.local == QStringLiteral("extensions")))
            frame.pointFrame = -1;
        if (frame.outOfPlace || (frame.isGPX && frame.local == QStringLiteral("rtept")))
            frame.routeFrame = -1;

        switch (up.role) {
        case Role::dropped:
            frame.role = Role::dropped;
            break;
        case Role::root:
            startTopElement(frame, attributes);
            break;
        case Role::item:
            if (up.isGPX && up.local == QStringLiteral("rte") && frame.isGPX && !frame.outOfPlace
                && frame.local == QStringLiteral("rtept")) {
                startItem(frame);
                frame.pointFrame = depth;
                frame.hasPosition = position(attributes);
            } else {
                frame.role = Role::child;
                if (keepsText())
                    frame.xml = keptTag(name, attributes);
                frame.wantsText = frame.isGPX && !frame.outOfPlace
                    && (frame.local == QStringLiteral("name")
                        || (frame.local == QStringLiteral("sym") && up.local == QStringLiteral("wpt")));
            }
            break;
        case Role::owner:
        case Role::child:
        case Role::nested:
            frame.role = Role::nested;
            frame.owner = up.role == Role::nested ? up.owner : parent;
            if (keepsText())
                gpx::appendGrowing(m_frames[std::size_t(frame.owner)].xml, keptTag(name, attributes));
            break;
        }
        if (frame.pointFrame >= 0 || frame.routeFrame >= 0)
            frame.own = ownElement(name, uri);
        if (frame.role != Role::dropped && frame.pointFrame >= 0 && frame.pointFrame != depth)
            readRoutePointHint(frame, attributes);
        if ((frame.pointFrame >= 0 && frame.own == Own::calculationMode)
            || (frame.routeFrame >= 0 && frame.own == Own::transportationMode))
            frame.wantsText = true;
        m_frames.push_back(std::move(frame));
    }

    void characters(QStringView) override { }

    void utf8Characters(QByteArrayView text) override
    {
        if (m_frames.empty())
            return;
        Frame& frame = m_frames.back();
        if (frame.wantsText)
            gpx::appendGrowing(frame.text, text);
        if (!keepsText())
            return;
        switch (frame.role) {
        case Role::item:
            if (frame.children.isEmpty() || !frame.children.back().name.isEmpty())
                frame.children.append(GPXKeptChild {});
            gpx::appendEscapedText(frame.children.back().xml, text);
            break;
        case Role::owner:
        case Role::child:
            gpx::appendEscapedText(frame.xml, text);
            break;
        case Role::nested:
            gpx::appendEscapedText(m_frames[std::size_t(frame.owner)].xml, text);
            break;
        case Role::root:
        case Role::dropped:
            break;
        }
    }

    void endElement(QStringView) override
    {
        const int depth = int(m_frames.size()) - 1;
        m_scope.endElement();
        Frame& top = m_frames.back();
        if (top.role == Role::dropped || top.role == Role::root) {
            m_frames.pop_back();
            return;
        }
        if (top.pointFrame >= 0 && top.pointFrame != depth && top.own == Own::calculationMode) {
            if (const auto mode = gpx::calculationMode(textOf(top.text)))
                m_frames[std::size_t(top.pointFrame)].point.routingMode = *mode;
        }
        if (top.routeFrame >= 0 && top.routeFrame != depth && top.own == Own::transportationMode)
            m_frames[std::size_t(top.routeFrame)].transportationMode = transportationModeFromGpxText(textOf(top.text));
        if (top.role == Role::nested) {
            if (keepsText())
                gpx::appendGrowing(m_frames[std::size_t(top.owner)].xml, endTagOf(top.name));
            m_frames.pop_back();
            return;
        }
        Frame frame = std::move(top);
        m_frames.pop_back();
        if (frame.role == Role::child)
            endChild(std::move(frame));
        else if (frame.role == Role::owner)
            endTopBlock(frame);
        else
            endItem(std::move(frame));
    }

private:
    enum class Role {
        root,
        // Not read and not kept: out of place directly in gpx, or inside such an element.
        dropped,
        // A waypoint, route or route point, or the outer element of a fragment: the
        // fragment's children are kept one by one.
        item,
        // A child of an item, kept whole in its own text in a fragment.
        child,
        // A block directly in gpx that is no item (a track, metadata, extensions, GPX 1.0's
        // document fields and foreign elements): passed over.
        owner,
        // Inside a child or a block: its markup goes into the text of that one.
        nested,
    };

    // Inside a route, the elements of the application's extension vocabularies a route or
    // route point takes a hint from, by namespace and local name, whatever the prefix.
    enum class Own : std::uint8_t { none, viaPoint, shapingPoint, subPoint, calculationMode, transportationMode };

    struct Frame {
        QString name; // as written (kept only in a fragment)
        // The local name of a GPX element; else the name as written (kept only in a
        // fragment, which is all that reads it).
        QString local;
        Own own = Own::none;
        bool isGPX = false;
        bool outOfPlace = false;
        Role role = Role::dropped;
        int owner = -1;
        // The route point whose hints (trp:ViaPoint ...) this element may carry, and the
        // route whose transportation mode it may carry.
        int pointFrame = -1;
        int routeFrame = -1;
        bool wantsText = false;
        // The element's text as the parser handed it over (UTF-8).
        QByteArray text;
        // child: the kept text.
        QByteArray xml;
        // item:
        QList<GPXKeptChild> children;
        std::optional<Coordinate> hasPosition;
        std::optional<QString> itemName;
        std::optional<QString> symbol;
        GPXRoutePointEntry point;
        GPXTransportationMode transportationMode = GPXTransportationMode::motorcycling;
        QList<GPXRoutePointEntry> points;
    };

    bool keepsText() const { return m_mode != Mode::entries; }

    // An element's text, trimmed: the blanks at its ends are left out before it becomes
    // text, however many there are.
    static QString textOf(const QByteArray& utf8) { return gpx::ElementText(utf8).toString(); }

    // The namespace of an element name; null for an undeclared prefix, and for no prefix
    // where no default namespace is declared. A prefix of ASCII, as prefixes mostly are, is
    // looked up where it stands, without a copy.
    const QByteArray* namespaceOf(QStringView name) const
    {
        const qsizetype colon = name.indexOf(u':');
        if (colon < 0)
            return m_scope.uri(QByteArrayView());
        const QStringView prefix = name.first(colon);
        std::array<char, 64> ascii;
        if (prefix.size() <= qsizetype(ascii.size())) {
            qsizetype i = 0;
            for (; i < prefix.size() && prefix[i].unicode() < 0x80; ++i)
                ascii[std::size_t(i)] = char(prefix[i].unicode());
            if (i == prefix.size())
                return m_scope.uri(QByteArrayView(ascii.data(), i));
        }
        return m_scope.uri(prefix.toUtf8());
    }

    // The local name of a GPX element as text: one GPX knows is a literal, shared at no
    // cost by every element of that name.
    static QString gpxLocalName(QStringView local)
    {
        static const std::array<QString, 40> known { QStringLiteral("gpx"), QStringLiteral("metadata"),
            QStringLiteral("wpt"), QStringLiteral("rte"), QStringLiteral("trk"), QStringLiteral("extensions"),
            QStringLiteral("rtept"), QStringLiteral("trkseg"), QStringLiteral("trkpt"), QStringLiteral("name"),
            QStringLiteral("desc"), QStringLiteral("author"), QStringLiteral("copyright"), QStringLiteral("link"),
            QStringLiteral("time"), QStringLiteral("keywords"), QStringLiteral("bounds"), QStringLiteral("ele"),
            QStringLiteral("magvar"), QStringLiteral("geoidheight"), QStringLiteral("cmt"), QStringLiteral("src"),
            QStringLiteral("sym"), QStringLiteral("type"), QStringLiteral("fix"), QStringLiteral("sat"),
            QStringLiteral("hdop"), QStringLiteral("vdop"), QStringLiteral("pdop"), QStringLiteral("ageofdgpsdata"),
            QStringLiteral("dgpsid"), QStringLiteral("number"), QStringLiteral("email"), QStringLiteral("year"),
            QStringLiteral("license"), QStringLiteral("text"), QStringLiteral("url"), QStringLiteral("urlname"),
            QStringLiteral("course"), QStringLiteral("speed") };
        for (const QString& name : known) {
            if (name.size() == local.size() && QStringView(name) == local)
                return name;
        }
        return local.toString();
    }

    // Which element of the application's extension vocabularies, by its namespace (see
    // GPXEventReader::readDocument), a route or route point takes a hint from.
    static Own ownElement(QStringView name, const QByteArray* uri)
    {
        const QStringView local = gpx::localName(name);
        const QStringView prefix
            = local.size() == name.size() ? QStringView() : name.first(name.size() - local.size() - 1);
        const gpx::Vocabulary vocabulary
            = uri ? gpx::vocabularyOf(*uri, prefix.isEmpty()) : gpx::undeclaredVocabulary(prefix);
        if (vocabulary == gpx::Vocabulary::trp) {
            if (local == u"ViaPoint")
                return Own::viaPoint;
            if (local == u"ShapingPoint")
                return Own::shapingPoint;
            if (local == u"CalculationMode")
                return Own::calculationMode;
            if (local == u"TransportationMode")
                return Own::transportationMode;
        } else if (vocabulary == gpx::Vocabulary::gpxx && local == u"rpt") {
            return Own::subPoint;
        }
        return Own::none;
    }

    void startRoot(Frame& frame, QStringView name, const QByteArray* uri, const GPXAttributes& attributes)
    {
        if (m_mode == Mode::fragment) {
            // The fragment's own elements count as GPX when they carry no prefix.
            m_isGPX = true;
            m_gpxNamespace = QByteArray();
            frame.role = Role::item;
            frame.local = QStringLiteral("fragment");
            return;
        }
        // A document without a namespace is taken as GPX when its root is an unprefixed
        // gpx: many programs leave the declaration out.
        const bool unprefixed = !name.contains(u':');
        m_isGPX = gpx::localName(name) == u"gpx"
            && (uri ? gpx::gpxNamespaceVersion(*uri) || (uri->isEmpty() && unprefixed) : unprefixed);
        if (!m_isGPX) {
            frame.role = Role::dropped;
            return;
        }
        m_gpxNamespace = uri ? *uri : QByteArray();
        frame.isGPX = true;
        frame.local = QStringLiteral("gpx");
        frame.role = Role::root;
        m_gpx10 = gpx::documentVersion(m_gpxNamespace, attributes.utf8Value(QByteArrayView("version")))
            == gpx::GPXVersion::gpx10;
    }

    bool allowedIn(const Frame& parent, QStringView child) const
    {
        if (!parent.isGPX)
            return true;
        if (parent.local == QStringLiteral("gpx"))
            return m_gpx10 ? among(documentChildren10, child) : among(documentChildren, child);
        if (parent.local == QStringLiteral("wpt") || parent.local == QStringLiteral("rtept"))
            return m_gpx10 ? among(pointChildren10, child) : among(pointChildren, child);
        if (parent.local == QStringLiteral("rte"))
            return m_gpx10 ? among(routeChildren10, child) : among(routeChildren, child);
        if (parent.local == QStringLiteral("link"))
            return among(linkChildren, child);
        if (parent.local == QStringLiteral("fragment"))
            return true;
        // Text elements (name, desc ...) hold no GPX elements; the content of tracks,
        // metadata and extensions is kept whole and never read.
        return parent.role == Role::owner || parent.role == Role::nested;
    }

    void startTopElement(Frame& frame, const GPXAttributes& attributes)
    {
        // What else stands directly in gpx is passed over whole: a waypoint inside an
        // element of another namespace, or inside a GPX element out of place there
        // (metadata or extensions in a GPX 1.0 file), is no waypoint.
        frame.role = Role::owner;
        if (!frame.isGPX || frame.outOfPlace)
            return;
        const int depth = int(m_frames.size());
        if (frame.local == QStringLiteral("wpt")) {
            startItem(frame);
            frame.hasPosition = position(attributes);
        } else if (frame.local == QStringLiteral("rte")) {
            startItem(frame);
            frame.routeFrame = depth;
        }
    }

    static void startItem(Frame& frame) { frame.role = Role::item; }

    void readRoutePointHint(const Frame& frame, const GPXAttributes& attributes)
    {
        GPXRoutePointEntry& point = m_frames[std::size_t(frame.pointFrame)].point;
        if (frame.own == Own::viaPoint) {
            point.isViaPoint = true;
        } else if (frame.own == Own::shapingPoint) {
            point.isViaPoint = false;
        } else if (frame.own == Own::subPoint) {
            if (const auto at = position(attributes))
                point.extensionPoints.append(*at);
        }
    }

    void endChild(Frame frame)
    {
        Frame& item = m_frames.back();
        if (frame.isGPX && !frame.outOfPlace) {
            if (frame.local == QStringLiteral("name"))
                item.itemName = textOf(frame.text);
            else if (frame.local == QStringLiteral("sym"))
                item.symbol = textOf(frame.text);
        }
        if (!keepsText())
            return;
        gpx::appendGrowing(frame.xml, endTagOf(frame.name));
        item.children.append(GPXKeptChild { frame.local, std::move(frame.xml) });
    }

    void endTopBlock(const Frame& frame)
    {
        if (frame.isGPX && !frame.outOfPlace && frame.local == QStringLiteral("trk"))
            ++content.tracks;
    }

    void endItem(Frame frame)
    {
        if (m_frames.empty()) {
            fragment = std::move(frame.children);
            return;
        }
        if (frame.local == QStringLiteral("rtept")) {
            if (!frame.hasPosition)
                return;
            GPXRoutePointEntry point = std::move(frame.point);
            point.coordinate = *frame.hasPosition;
            point.name = frame.itemName;
            m_frames.back().points.append(std::move(point));
        } else if (frame.local == QStringLiteral("wpt")) {
            if (!frame.hasPosition)
                return;
            GPXWaypointEntry entry { frame.itemName.value_or(QString()), *frame.hasPosition,
                frame.symbol.value_or(QStringLiteral("Waypoint")) };
            (frame.itemName ? content.waypoints : content.unnamedWaypoints).append(std::move(entry));
        } else {
            GPXRouteEntry entry { frame.itemName.value_or(QString()), frame.transportationMode,
                std::move(frame.points) };
            (frame.itemName ? content.routes : content.unnamedRoutes).append(std::move(entry));
        }
    }

    Mode m_mode;
    bool m_isGPX = false;
    bool m_gpx10 = false;
    QByteArray m_gpxNamespace;
    std::vector<Frame> m_frames;
    XmlNamespaceScope m_scope;
};

} // namespace

namespace {

// The reader's events, and its tags to a second handler as well.
class WithTags final : public GPXEventHandler {
public:
    WithTags(Reader& reader, GPXEventHandler& tags)
        : m_reader(reader)
        , m_tags(tags)
    {
    }

    bool takesLongTextInChunks() const override { return m_reader.takesLongTextInChunks(); }
    bool takesUtf8Text() const override { return m_reader.takesUtf8Text(); }
    bool usesTextBeforeStartTags() const override { return m_reader.usesTextBeforeStartTags(); }

    void startTag(QStringView name, const GPXAttributes& attributes) override
    {
        m_reader.startTag(name, attributes);
        m_tags.startTag(name, attributes);
    }
    void characters(QStringView text) override { m_reader.characters(text); }
    void utf8Characters(QByteArrayView text) override { m_reader.utf8Characters(text); }
    void endElement(QStringView name) override
    {
        m_reader.endElement(name);
        m_tags.endElement(name);
    }

private:
    Reader& m_reader;
    GPXEventHandler& m_tags;
};

template <typename Source>
CurrentGPXParser::ParsedContent parsed(Source& source, Reader::Mode mode, GPXEventHandler* tags = nullptr)
{
    Reader reader(mode);
    try {
        if (tags) {
            WithTags both(reader, *tags);
            GPXEventReader::read(source, both);
        } else {
            GPXEventReader::read(source, reader);
        }
    } catch (const GPXImportParserError& e) {
        throw GPXWriterError::parseError(e.reason().isEmpty() ? QStringLiteral("Unknown error") : e.reason());
    }
    return std::move(reader.content);
}

} // namespace

CurrentGPXParser::ParsedContent CurrentGPXParser::entries(QIODevice& device)
{
    return parsed(device, Reader::Mode::entries);
}

CurrentGPXParser::ParsedContent CurrentGPXParser::entries(QIODevice& device, GPXEventHandler& tags)
{
    return parsed(device, Reader::Mode::entries, &tags);
}

std::optional<QList<GPXKeptChild>> CurrentGPXParser::fragmentChildren(const QString& fragment)
{
    Reader reader(Reader::Mode::fragment);
    try {
        GPXEventReader::read(("<f>" + fragment + "</f>").toUtf8(), reader);
    } catch (const GPXImportParserError&) {
        return std::nullopt;
    }
    return std::move(reader.fragment);
}

} // namespace wl
