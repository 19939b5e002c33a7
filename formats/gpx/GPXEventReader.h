#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <optional>

namespace wl {

// The attributes of one start tag in the order written: names as written, values with
// references resolved, both as the XML parser hands them over (UTF-8). A value becomes
// text only when a reader asks for it, so the attributes a reader never looks at cost
// nothing.
class GPXAttributes {
public:
    // `pairs` holds name, value, name, value ... for `count` attributes.
    GPXAttributes(const char* const* pairs, qsizetype count)
        : m_pairs(pairs)
        , m_count(count)
    {
    }

    qsizetype size() const { return m_count; }
    QByteArrayView utf8Name(qsizetype i) const { return QByteArrayView(m_pairs[2 * i]); }
    QByteArrayView utf8Value(qsizetype i) const { return QByteArrayView(m_pairs[2 * i + 1]); }
    // The value of the first attribute with this name as written; nothing when absent.
    std::optional<QByteArrayView> utf8Value(QByteArrayView name) const;
    QString name(qsizetype i) const { return QString::fromUtf8(utf8Name(i)); }
    QString value(qsizetype i) const { return QString::fromUtf8(utf8Value(i)); }
    // All of them as Qt's attribute list, made on the first call.
    const QXmlStreamAttributes& list() const;

private:
    const char* const* m_pairs;
    qsizetype m_count;
    mutable std::optional<QXmlStreamAttributes> m_list;
};

// What a GPX reader does with the events of one pass over a file. Element names and
// attribute names arrive exactly as written (prefix included); character data arrives
// with entities and character references resolved, CDATA sections included. The text
// between two tags arrives in one piece, except where a comment or a processing
// instruction splits it.
class GPXEventHandler {
public:
    virtual ~GPXEventHandler() = default;
    // A start tag. Handlers override one of the two: the first hands the attributes over
    // as the parser read them, and by default converts them all for the second.
    virtual void startTag(QStringView name, const GPXAttributes& attributes) { startElement(name, attributes.list()); }
    virtual void startElement(QStringView name, const QXmlStreamAttributes& attributes)
    {
        Q_UNUSED(name);
        Q_UNUSED(attributes);
    }
    virtual void characters(QStringView text) = 0;
    virtual void endElement(QStringView name) = 0;
    // False for a handler that keeps only the text an end tag closes: the text in front of
    // a start tag (the line breaks between elements, mostly) is then not handed over.
    virtual bool usesTextBeforeStartTags() const { return true; }
    // True for a handler that takes character data as the parser hands it over: valid
    // UTF-8, in the same pieces, given to utf8Characters() instead of characters(). A
    // handler that reads only some of its text then converts only what it reads.
    virtual bool takesUtf8Text() const { return false; }
    virtual void utf8Characters(QByteArrayView text) { Q_UNUSED(text); }
};

// One streaming pass over the bytes of a GPX file without namespace processing, so
// names stay as written and undeclared prefixes are no error. Document type
// declarations (and with them any entity definitions) are refused and element nesting
// is capped, so a hostile file cannot make the reader expand or recurse without bound;
// the work per element grows linearly with its attributes, however many there are. Throws
// GPXImportParserError::parsingFailed with the XML parser's description and position when the file is not well-formed.
// An exception thrown by the handler ends the pass and reaches the caller unchanged.
class GPXEventReader {
public:
    static constexpr int maximumDepth = 512;

    // Both return how many bytes the XML parser scanned in all (a token cut by the end of
    // a piece is scanned again when the next piece arrives): at most a small multiple of
    // the document, whatever its shape.
    static qint64 read(const QByteArray& data, GPXEventHandler& handler);
    // The same pass over an open device, read piece by piece, so a large file never has
    // to sit in memory whole.
    static qint64 read(QIODevice& device, GPXEventHandler& handler);

    // The same passes, for a document of a megabyte or more with the handler called on a
    // thread of its own while this thread reads and parses (the device is only ever read
    // here). The handler sees the same events in the same order and the pass ends the
    // same way as in read(); it must not need this thread. Smaller documents and devices
    // of unknown size are read as read() reads them.
    static qint64 readAlongside(const QByteArray& data, GPXEventHandler& handler);
    static qint64 readAlongside(QIODevice& device, GPXEventHandler& handler);
};

} // namespace wl
