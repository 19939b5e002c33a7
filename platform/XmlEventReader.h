#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <exception>
#include <optional>
#include <string>

namespace wl {

// The attributes of one start tag in the order written: names as written, values with
// references resolved, both as the XML parser hands them over (UTF-8). A value becomes
// text only when a reader asks for it, so the attributes a reader never looks at cost
// nothing.
class XmlAttributes {
public:
    // `pairs` holds name, value, name, value ... for `count` attributes.
    XmlAttributes(const char* const* pairs, qsizetype count)
        : m_pairs(pairs)
        , m_count(count)
    {
    }

    qsizetype size() const { return m_count; }
    QByteArrayView utf8Name(qsizetype i) const { return QByteArrayView(m_pairs[2 * i]); }
    // The name as the parser's NUL-terminated UTF-8: a reader that looks only at how a
    // name begins need not measure it.
    const char* utf8NameText(qsizetype i) const { return m_pairs[2 * i]; }
    QByteArrayView utf8Value(qsizetype i) const { return QByteArrayView(m_pairs[2 * i + 1]); }
    // The value of the first attribute with this name as written; nothing when absent.
    std::optional<QByteArrayView> utf8Value(QByteArrayView name) const;
    // The same value as the parser's NUL-terminated UTF-8, null when absent: for a reader
    // that scans the value anyway, without measuring it first.
    const char* utf8ValueText(QByteArrayView name) const;
    QString name(qsizetype i) const { return QString::fromUtf8(utf8Name(i)); }
    QString value(qsizetype i) const { return QString::fromUtf8(utf8Value(i)); }
    // All of them as Qt's attribute list, made on the first call.
    const QXmlStreamAttributes& list() const;

private:
    const char* const* m_pairs;
    qsizetype m_count;
    mutable std::optional<QXmlStreamAttributes> m_list;
};

// What a reader does with the events of one pass over a document. Element names and
// attribute names arrive exactly as written (prefix included); character data arrives
// with entities and character references resolved, CDATA sections included. Comments and
// processing instructions are passed over unless the handler takes markup: the text
// between two tags then arrives in one piece, except where it runs long for a handler
// that takes long text in chunks.
class XmlEventHandler {
public:
    virtual ~XmlEventHandler() = default;
    // A start tag. Handlers override one of the two: the first hands the attributes over
    // as the parser read them, and by default converts them all for the second.
    virtual void startTag(QStringView name, const XmlAttributes& attributes) { startElement(name, attributes.list()); }
    virtual void startElement(QStringView name, const QXmlStreamAttributes& attributes)
    {
        Q_UNUSED(name);
        Q_UNUSED(attributes);
    }
    virtual void characters(QStringView text) = 0;
    virtual void endElement(QStringView name) = 0;
    // False for a handler that keeps only the text an end tag closes: the text in front of
    // a start tag (the line breaks between elements, mostly) is then not handed over, but
    // for the chunks of a long one that a handler taking long text in chunks gets before
    // the tag is read.
    virtual bool usesTextBeforeStartTags() const { return true; }
    // True for a handler that takes character data as the parser hands it over: valid
    // UTF-8, in the same pieces, given to utf8Characters() instead of characters(). A
    // handler that reads only some of its text then converts only what it reads.
    virtual bool takesUtf8Text() const { return false; }
    virtual void utf8Characters(QByteArrayView text) { Q_UNUSED(text); }
    // True for a handler that gathers the text between two tags itself (text arriving in
    // two calls belongs together): a text longer than XmlEventReader::textChunk bytes then
    // arrives in chunks of about that size, as the parser reads it, instead of being kept
    // whole until the next tag (a file of mostly blanks between elements would otherwise
    // have the reader hold them all, in two encodings). A chunk never splits a character.
    virtual bool takesLongTextInChunks() const { return false; }

    // True for a handler that keeps a document's markup as well: comments and processing
    // instructions (inside the root element and around it) reach the three calls below,
    // and each CDATA section arrives on its own through cdata() (also when empty) instead
    // of joining the text around it. White space outside the root element is not reported.
    virtual bool takesMarkup() const { return false; }
    virtual void comment(QStringView text) { Q_UNUSED(text); }
    virtual void processingInstruction(QStringView target, QStringView data)
    {
        Q_UNUSED(target);
        Q_UNUSED(data);
    }
    virtual void cdata(QStringView text) { Q_UNUSED(text); }
};

// Why a pass over a document stopped, where it stopped. The message is the XML parser's
// own description of what is not well-formed, or one of this reader's refusals.
class XmlReadError : public std::exception {
public:
    enum class Kind {
        notWellFormed,
        documentType, // a document type declaration
        tooDeep, // elements nested past the reader's limit
        tooLong, // a tag (attribute values included) past XmlEventReader::maximumToken
        entityDeclaration,
        unresolvedEntity,
        externalEntity,
    };

    XmlReadError(Kind kind, QString message, qint64 line, qint64 column);

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    qint64 line() const { return m_line; }
    qint64 column() const { return m_column; }
    // "<message> (line <l>, column <c>)".
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

    // The same place with another message, for a reader that words a refusal its own way.
    static QString located(const QString& message, qint64 line, qint64 column);

private:
    Kind m_kind;
    QString m_message;
    qint64 m_line;
    qint64 m_column;
    QString m_description;
    std::string m_what;
};

// One streaming pass over the bytes of an XML document without namespace processing, so
// names stay as written and undeclared prefixes are no error. Document type declarations
// (and with them any entity definitions) are refused and element nesting is capped, so a
// hostile file cannot make the reader expand or recurse without bound; the work per
// element grows linearly with its attributes, however many there are (duplicate
// attributes are found through a hash, not by comparing every pair). A tag longer than
// maximumToken is refused, and for a handler that does not take markup, comments and
// processing instructions are left out as the bytes arrive, whatever their length (in a
// document of UTF-8, ASCII or a single-byte ISO 8859 or Windows encoding; in another
// encoding one longer than maximumToken is refused). Memory then stays near the size of
// a piece of input, however long a text, comment or instruction runs. A document reads
// the same either way, and however its bytes arrive: what the parser refuses in markup is
// refused where it is left out too. Throws XmlReadError
// when the document is not well-formed or is refused. An exception thrown by the handler
// ends the pass and reaches the caller unchanged.
class XmlEventReader {
public:
    // How much text, in UTF-8 bytes, a handler that takes long text in chunks gets at most
    // at a time, give or take what the parser reads in one go.
    static constexpr qsizetype textChunk = 64 * 1024;
    // The longest single token, in bytes, that the parser must hold whole to read: a start
    // tag with its attribute values, or, for a handler that takes markup, a comment or an
    // instruction.
    static constexpr qint64 maximumToken = 16 * 1024 * 1024;

    // Both return how many bytes the XML parser scanned in all (a token cut by the end of
    // a piece is scanned again when the next piece arrives): at most a small multiple of
    // the document, whatever its shape. Elements may nest `maximumDepth` levels.
    static qint64 read(const QByteArray& data, XmlEventHandler& handler, int maximumDepth);
    // The same pass over an open device, read piece by piece, so a large file never has
    // to sit in memory whole.
    static qint64 read(QIODevice& device, XmlEventHandler& handler, int maximumDepth);
};

} // namespace wl
