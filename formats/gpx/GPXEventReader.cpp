#include "formats/gpx/GPXEventReader.h"

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXImportParserError.h"
#include "platform/XmlNamespaceScope.h"

#include <QHash>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace wl {

namespace {

// The reader's own failures become the GPX readers' error; a handler's exception passes.
template <typename Pass> auto gpxPass(Pass&& pass)
{
    try {
        return pass();
    } catch (const XmlReadError& error) {
        throw GPXImportParserError::parsingFailed(error.description());
    }
}

// The elements of GPX 1.1 and GPX 1.0, one bit each.
enum class Element : std::uint8_t {
    gpx,
    metadata,
    wpt,
    rte,
    trk,
    extensions,
    rtept,
    trkseg,
    trkpt,
    name,
    desc,
    author,
    copyright,
    link,
    time,
    keywords,
    bounds,
    ele,
    magvar,
    geoidheight,
    cmt,
    src,
    sym,
    type,
    fix,
    sat,
    hdop,
    vdop,
    pdop,
    ageofdgpsdata,
    dgpsid,
    number,
    email,
    year,
    license,
    text,
    url,
    urlname,
    course,
    speed,
    count,
    // Not a GPX element: the document around the root, an element of another namespace.
    none = 0xff,
};

constexpr std::uint64_t bit(Element e)
{
    return std::uint64_t(1) << unsigned(e);
}

template <typename... Elements> constexpr std::uint64_t bits(Elements... elements)
{
    return (bit(elements) | ...);
}

struct NamedElement {
    QStringView name;
    Element element;
};

constexpr NamedElement gpxElements[] = {
    { u"gpx", Element::gpx },
    { u"metadata", Element::metadata },
    { u"wpt", Element::wpt },
    { u"rte", Element::rte },
    { u"trk", Element::trk },
    { u"extensions", Element::extensions },
    { u"rtept", Element::rtept },
    { u"trkseg", Element::trkseg },
    { u"trkpt", Element::trkpt },
    { u"name", Element::name },
    { u"desc", Element::desc },
    { u"author", Element::author },
    { u"copyright", Element::copyright },
    { u"link", Element::link },
    { u"time", Element::time },
    { u"keywords", Element::keywords },
    { u"bounds", Element::bounds },
    { u"ele", Element::ele },
    { u"magvar", Element::magvar },
    { u"geoidheight", Element::geoidheight },
    { u"cmt", Element::cmt },
    { u"src", Element::src },
    { u"sym", Element::sym },
    { u"type", Element::type },
    { u"fix", Element::fix },
    { u"sat", Element::sat },
    { u"hdop", Element::hdop },
    { u"vdop", Element::vdop },
    { u"pdop", Element::pdop },
    { u"ageofdgpsdata", Element::ageofdgpsdata },
    { u"dgpsid", Element::dgpsid },
    { u"number", Element::number },
    { u"email", Element::email },
    { u"year", Element::year },
    { u"license", Element::license },
    { u"text", Element::text },
    { u"url", Element::url },
    { u"urlname", Element::urlname },
    { u"course", Element::course },
    { u"speed", Element::speed },
};
static_assert(std::size(gpxElements) == std::size_t(Element::count));
static_assert(std::size_t(Element::count) <= 64);

Element gpxElement(QStringView local)
{
    for (const NamedElement& candidate : gpxElements) {
        if (candidate.name.size() == local.size() && candidate.name == local)
            return candidate.element;
    }
    return Element::none;
}

// The GPX elements each GPX element may hold, as GPX 1.1 and GPX 1.0 allow them together
// (1.0 has no metadata and keeps url, urlname, course and speed in its points). What is
// not listed holds no GPX element: a text, or extensions, which hold only elements of
// other namespaces.
std::uint64_t allowedChildren(Element parent)
{
    using E = Element;
    constexpr std::uint64_t pointChildren = bits(E::ele, E::time, E::magvar, E::geoidheight, E::name, E::cmt, E::desc,
        E::src, E::link, E::sym, E::type, E::fix, E::sat, E::hdop, E::vdop, E::pdop, E::ageofdgpsdata, E::dgpsid,
        E::extensions, E::url, E::urlname, E::course, E::speed);
    constexpr std::uint64_t listChildren
        = bits(E::name, E::cmt, E::desc, E::src, E::link, E::number, E::type, E::extensions, E::url, E::urlname);
    switch (parent) {
    case E::none:
        return bit(E::gpx);
    case E::gpx:
        return bits(E::metadata, E::wpt, E::rte, E::trk, E::extensions, E::name, E::desc, E::author, E::email, E::url,
            E::urlname, E::time, E::keywords, E::bounds);
    case E::metadata:
        return bits(E::name, E::desc, E::author, E::copyright, E::link, E::time, E::keywords, E::bounds, E::extensions);
    case E::wpt:
    case E::rtept:
    case E::trkpt:
        return pointChildren;
    case E::rte:
        return listChildren | bit(E::rtept);
    case E::trk:
        return listChildren | bit(E::trkseg);
    case E::trkseg:
        return bits(E::trkpt, E::extensions);
    case E::author:
        return bits(E::name, E::email, E::link);
    case E::copyright:
        return bits(E::year, E::license);
    case E::link:
        return bits(E::text, E::type);
    default:
        return 0;
    }
}

using gpx::Vocabulary;

// Hands a GPX handler the elements of a document by namespace and where GPX allows them.
// Each name as written is resolved once while the namespaces in scope stay as they are
// (files declare them on the root, mostly): a name met again costs a comparison with the
// name last seen at the same place in the parser's table of names. A name is resolved
// through the namespace scope, whose lookups cost the same however many namespaces are
// declared, so the pass stays linear in the file whatever it declares where.
class GPXStructure : public XmlEventHandler {
public:
    explicit GPXStructure(XmlEventHandler& handler)
        : m_handler(handler)
    {
    }

    qint64 elementsOutOfPlace() const { return m_outOfPlace; }

    void startTag(QStringView name, const XmlAttributes& attributes) override
    {
        if (m_skipping > 0) {
            ++m_skipping;
            return;
        }
        m_scope.startElement(attributes);
        const Resolved& resolved = resolve(name);
        const Open* parent = m_open.empty() ? nullptr : &m_open.back();
        const Element parentElement = parent ? parent->element : Element::none;
        const bool parentIsGPX = !parent || parent->isGPX;
        // Whatever stands inside extensions is another vocabulary's business: what is left
        // out there is not counted, as nothing a reader uses is lost with it.
        const bool inExtensions
            = parent && (parent->inExtensions || (parent->isGPX && parent->element == Element::extensions));
        if (m_insideMetadata > 0) {
            startInMetadata(name, attributes, resolved, parentElement, parentIsGPX, inExtensions);
            return;
        }
        // The document's metadata, whatever namespace it makes its default: what it holds
        // reaches the handler as written, to be kept as the source wrote it.
        if (parentElement == Element::gpx && parentIsGPX
            && (resolved.element == Element::metadata || (resolved.collides && name == u"metadata"))) {
            m_insideMetadata = 1;
            m_open.push_back(Open { QStringLiteral("metadata"), Element::metadata, true, false });
            m_handler.startTag(m_open.back().name, attributes);
            return;
        }
        // The root is GPX's gpx or nothing is read. An element of another namespace is handed
        // on as written unless its name as written would read as a GPX element or one of the
        // application's own. One whose prefix is one of the application's own, bound
        // elsewhere, and an unprefixed one named like a GPX element inside an element of
        // another namespace (the "speed" of an extension's default namespace), are handed on
        // under a prefix of their own, declared on them, so that they are kept as the source
        // meant them and read as nothing else; directly in a GPX element, an unprefixed one
        // named like a GPX element is left out.
        const bool amongOthers = parent && !parent->isGPX;
        bool inPlace = parent && (!resolved.collides || amongOthers);
        const bool renamed = !resolved.declaration.isEmpty() && (!resolved.collides || amongOthers);
        if (resolved.isGPX)
            inPlace = parentIsGPX && resolved.element != Element::none
                && (allowedChildren(parentElement) & bit(resolved.element)) != 0;
        if (!inPlace) {
            m_scope.endElement();
            if (!inExtensions)
                ++m_outOfPlace;
            m_skipping = 1;
            return;
        }
        m_open.push_back(
            Open { renamed ? resolved.renamed : resolved.name, resolved.element, resolved.isGPX, inExtensions });
        if (!renamed) {
            m_handler.startTag(m_open.back().name, attributes);
            return;
        }
        std::vector<const char*> pairs;
        pairs.reserve(std::size_t(attributes.size() + 1) * 2);
        for (qsizetype i = 0; i < attributes.size(); ++i) {
            pairs.push_back(attributes.utf8NameText(i));
            pairs.push_back(attributes.utf8Value(i).data());
        }
        pairs.push_back(resolved.declaration.constData());
        pairs.push_back(resolved.uri.constData());
        m_handler.startTag(m_open.back().name, XmlAttributes(pairs.data(), attributes.size() + 1));
    }

    void characters(QStringView text) override
    {
        if (m_skipping == 0)
            m_handler.characters(text);
    }

    void utf8Characters(QByteArrayView text) override
    {
        if (m_skipping == 0)
            m_handler.utf8Characters(text);
    }

    void endElement(QStringView) override
    {
        if (m_skipping > 0) {
            --m_skipping;
            return;
        }
        const Open open = std::move(m_open.back());
        m_open.pop_back();
        if (m_insideMetadata > 0)
            --m_insideMetadata;
        m_handler.endElement(open.name);
        m_scope.endElement();
    }

    bool usesTextBeforeStartTags() const override { return m_handler.usesTextBeforeStartTags(); }
    bool takesUtf8Text() const override { return m_handler.takesUtf8Text(); }
    bool takesLongTextInChunks() const override { return m_handler.takesLongTextInChunks(); }
    bool takesMarkup() const override { return m_handler.takesMarkup(); }
    void comment(QStringView text) override
    {
        if (m_skipping == 0)
            m_handler.comment(text);
    }
    void processingInstruction(QStringView target, QStringView data) override
    {
        if (m_skipping == 0)
            m_handler.processingInstruction(target, data);
    }
    void cdata(QStringView text) override
    {
        if (m_skipping == 0)
            m_handler.cdata(text);
    }

private:
    struct Resolved;

    // Inside metadata a name stays as written (its texts may hold markup, its extensions
    // elements of any namespace, and the prefixes in scope are those the source declared);
    // only what GPX gives no place there is left out: an item of the document or a part of
    // one (counted), and a GPX element inside extensions.
    void startInMetadata(QStringView name, const XmlAttributes& attributes, const Resolved& resolved, Element parent,
        bool parentIsGPX, bool inExtensions)
    {
        using E = Element;
        constexpr std::uint64_t items
            = bits(E::gpx, E::metadata, E::wpt, E::rte, E::trk, E::rtept, E::trkseg, E::trkpt);
        const bool outOfPlace = resolved.isGPX
            && ((resolved.element != E::none && (bit(resolved.element) & items) != 0)
                || (parentIsGPX && parent == E::extensions));
        if (outOfPlace) {
            m_scope.endElement();
            if (!inExtensions)
                ++m_outOfPlace;
            m_skipping = 1;
            return;
        }
        ++m_insideMetadata;
        m_open.push_back(Open { name.toString(), resolved.element, resolved.isGPX, inExtensions });
        m_handler.startTag(m_open.back().name, attributes);
    }

    struct Resolved {
        QString name; // as the handler gets it
        Element element = Element::none;
        bool isGPX = false;
        bool collides = false;
        // For a name of another namespace that would read as GPX's or the application's: the
        // name under a prefix of its own, the attribute that declares that prefix
        // ("xmlns:<prefix>") and the namespace it stands for, both UTF-8.
        QString renamed;
        QByteArray declaration;
        QByteArray uri;
    };
    struct Open {
        QString name;
        Element element;
        bool isGPX;
        // Inside an extensions element of GPX's, at any depth.
        bool inExtensions;
    };
    struct Recent {
        QString key;
        std::uint64_t generation = 0;
        Resolved resolved;
    };

    const Resolved& resolve(QStringView written)
    {
        const std::uint64_t generation = m_scope.generation();
        // The parser hands each name over as one text that stays where it is for the whole
        // pass, so where it stands picks its slot; two slots side by side take it, so that
        // two names that meet in one slot do not push each other out at every element.
        const std::size_t slot = recentSlot(written);
        const auto holds = [&](const Recent& recent) {
            return !recent.key.isNull() && recent.generation == generation && recent.key.size() == written.size()
                && QStringView(recent.key) == written;
        };
        if (holds(m_recent[slot]))
            return m_recent[slot].resolved;
        if (holds(m_recent[slot + 1]))
            return m_recent[slot + 1].resolved;
        // The first slot of the two, unless it holds a name of these bindings and the second
        // does not.
        const bool firstTaken = !m_recent[slot].key.isNull() && m_recent[slot].generation == generation;
        const bool secondTaken = !m_recent[slot + 1].key.isNull() && m_recent[slot + 1].generation == generation;
        Recent& recent = firstTaken && !secondTaken ? m_recent[slot + 1] : m_recent[slot];
        // What was resolved under other bindings is forgotten as it is met: a change of the
        // bindings costs nothing by itself, however many names were resolved before it.
        if (m_resolvedGeneration != generation) {
            m_resolved.clear();
            m_resolvedGeneration = generation;
        }
        QString key = written.toString();
        auto found = m_resolved.constFind(key);
        if (found == m_resolved.cend()) {
            // A hostile file may use millions of names; keep a vocabulary's worth.
            if (m_resolved.size() >= 1024)
                m_resolved.clear();
            found = m_resolved.insert(key, resolved(written));
        }
        recent.key = std::move(key);
        recent.generation = generation;
        recent.resolved = *found;
        return recent.resolved;
    }

    Resolved resolved(QStringView written) const
    {
        const QStringView local = gpx::localName(written);
        const QStringView prefix
            = local.size() == written.size() ? QStringView() : written.first(written.size() - local.size() - 1);
        const QByteArray* uri = m_scope.uri(prefix.toUtf8());
        const Vocabulary vocabulary
            = uri ? gpx::vocabularyOf(*uri, prefix.isEmpty()) : gpx::undeclaredVocabulary(prefix);
        Resolved r;
        switch (vocabulary) {
        case Vocabulary::gpx:
            r.name = local.toString();
            r.element = gpxElement(local);
            r.isGPX = true;
            break;
        case Vocabulary::gpxx:
            r.name = prefixed(gpx::gpxxPrefix, local);
            break;
        case Vocabulary::trp:
            r.name = prefixed(gpx::trpPrefix, local);
            break;
        case Vocabulary::gpxwl:
            r.name = prefixed(gpx::gpxwlPrefix, local);
            break;
        case Vocabulary::other:
            r.name = written.toString();
            r.collides = prefix.isEmpty() && gpxElement(local) != Element::none;
            if (r.collides || (!prefix.isEmpty() && gpx::undeclaredVocabulary(prefix) != Vocabulary::other)) {
                // The first prefix made of the written one (or "ns") that nothing in scope binds.
                const QString stem = prefix.isEmpty() ? QStringLiteral("ns") : prefix.toString() + u'_';
                QString own = stem;
                for (int n = 2; m_scope.uri(own.toUtf8()); ++n)
                    own = stem + QString::number(n);
                r.renamed = own;
                r.renamed += u':';
                r.renamed += local;
                r.declaration = "xmlns:" + own.toUtf8();
                r.uri = *uri;
            }
            break;
        }
        return r;
    }

    static QString prefixed(const char16_t* prefix, QStringView local)
    {
        QString name = QString::fromUtf16(prefix);
        name += u':';
        name += local;
        return name;
    }

    // Mixed by a multiplication, so that texts made one after another, at addresses a few
    // dozen bytes apart, spread over the table.
    static std::size_t recentSlot(QStringView written)
    {
        const std::uint64_t key = std::uint64_t(std::uintptr_t(written.data())) ^ std::uint64_t(written.size());
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - recentBits));
    }

    static constexpr int recentBits = 7;
    // One more than the slots a name picks from, for the second of its two.
    static constexpr std::size_t recentSlots = (std::size_t(1) << recentBits) + 1;

    XmlEventHandler& m_handler;
    XmlNamespaceScope m_scope;
    std::vector<Open> m_open;
    QHash<QString, Resolved> m_resolved;
    std::uint64_t m_resolvedGeneration = 0;
    std::array<Recent, recentSlots> m_recent;
    // The depth inside an element left out, 0 outside any.
    qint64 m_skipping = 0;
    // The open elements from the document's metadata in, 0 outside it.
    qint64 m_insideMetadata = 0;
    qint64 m_outOfPlace = 0;
};

template <typename Source> GPXDocumentPass readAsGPX(Source& source, GPXEventHandler& handler)
{
    GPXStructure structure(handler);
    GPXDocumentPass pass;
    pass.scannedBytes = gpxPass([&] { return XmlEventReader::read(source, structure, GPXEventReader::maximumDepth); });
    pass.elementsOutOfPlace = structure.elementsOutOfPlace();
    return pass;
}

} // namespace

GPXDocumentPass GPXEventReader::readDocument(const QByteArray& data, GPXEventHandler& handler)
{
    return readAsGPX(data, handler);
}

GPXDocumentPass GPXEventReader::readDocument(QIODevice& device, GPXEventHandler& handler)
{
    return readAsGPX(device, handler);
}

qint64 GPXEventReader::read(const QByteArray& data, GPXEventHandler& handler)
{
    return gpxPass([&] { return XmlEventReader::read(data, handler, maximumDepth); });
}

qint64 GPXEventReader::read(QIODevice& device, GPXEventHandler& handler)
{
    return gpxPass([&] { return XmlEventReader::read(device, handler, maximumDepth); });
}

} // namespace wl
