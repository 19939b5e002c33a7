#include "formats/gpx/GPXEventReader.h"

#include "formats/gpx/GPXImportParserError.h"

#include <QStringDecoder>

#include <expat.h>

#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wl {

namespace {

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
};

// Drives expat for one pass and turns its callbacks into handler events. Expat hands
// out UTF-8 whatever the file's encoding; the handlers want UTF-16, so names (a GPX
// file uses a few dozen over and over) are converted once and kept, and the text of an
// element is gathered as bytes and converted once when a tag ends it.
class ExpatPass {
public:
    explicit ExpatPass(GPXEventHandler& handler)
        : m_handler(handler)
        , m_parser(XML_ParserCreate(nullptr))
    {
        if (!m_parser)
            throw std::bad_alloc();
        XML_Parser p = m_parser.get();
        XML_SetUserData(p, this);
        XML_SetElementHandler(p, &ExpatPass::onStart, &ExpatPass::onEnd);
        XML_SetCharacterDataHandler(p, &ExpatPass::onCharacters);
        XML_SetCommentHandler(p, &ExpatPass::onComment);
        XML_SetProcessingInstructionHandler(p, &ExpatPass::onProcessingInstruction);
        XML_SetStartDoctypeDeclHandler(p, &ExpatPass::onDoctype);
        XML_SetEntityDeclHandler(p, &ExpatPass::onEntityDeclaration);
        XML_SetSkippedEntityHandler(p, &ExpatPass::onSkippedEntity);
        // Never read anything outside the file itself.
        XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetExternalEntityRefHandler(p, &ExpatPass::onExternalEntity);
        XML_SetUnknownEncodingHandler(p, &ExpatPass::onUnknownEncoding, nullptr);
    }

    // Room for the next `size` bytes in the parser's own buffer, behind what it still
    // holds unparsed. Writing the input there saves the parser copying it once more.
    char* buffer(qsizetype size)
    {
        if (void* room = XML_GetBuffer(m_parser.get(), int(size)))
            return static_cast<char*>(room);
        finish();
        throw std::bad_alloc();
    }

    // Parses the `size` bytes just put into buffer(); false once the pass has stopped (see
    // finish()).
    bool parse(int size, bool last)
    {
        if (XML_ParseBuffer(m_parser.get(), size, last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK)
            return true;
        finish();
        return false;
    }

    // The bytes fed so far that expat still holds unparsed: the start of an unfinished
    // token.
    qint64 unparsedBytes(qint64 fed) const
    {
        const XML_Index parsed = XML_GetCurrentByteIndex(m_parser.get());
        return parsed < 0 ? fed : fed - qint64(parsed);
    }

    // Throws what ended the pass: a handler's exception, a rule of this reader, or the
    // parser's own error.
    void finish()
    {
        if (m_exception)
            std::rethrow_exception(m_exception);
        if (m_error)
            throw GPXImportParserError::parsingFailed(*m_error);
        const XML_Error code = XML_GetErrorCode(m_parser.get());
        if (code == XML_ERROR_NONE)
            return;
        const char* text = XML_ErrorString(code);
        throw GPXImportParserError::parsingFailed(
            located(text && *text ? QString::fromUtf8(text) : QStringLiteral("Unknown parsing error")));
    }

private:
    static ExpatPass& self(void* userData) { return *static_cast<ExpatPass*>(userData); }

    QString located(const QString& message) const
    {
        return QStringLiteral("%1 (line %2, column %3)")
            .arg(message, QString::number(XML_GetCurrentLineNumber(m_parser.get())),
                QString::number(XML_GetCurrentColumnNumber(m_parser.get())));
    }

    void raise(const QString& message)
    {
        if (m_stopped)
            return;
        m_error = located(message);
        stop();
    }

    void stop()
    {
        m_stopped = true;
        XML_StopParser(m_parser.get(), XML_FALSE);
    }

    // Exceptions must not unwind through expat's C frames: they are kept and thrown
    // again once XML_Parse has returned.
    template <typename Body> void guarded(Body&& body)
    {
        if (m_stopped)
            return;
        try {
            body();
        } catch (...) {
            m_exception = std::current_exception();
            stop();
        }
    }

    const QString& name(const char* utf8)
    {
        const std::string_view key(utf8);
        if (const auto it = m_names.find(key); it != m_names.end())
            return it->second;
        // A hostile file may use millions of distinct names; keep only a GPX vocabulary's
        // worth.
        if (m_names.size() >= 512)
            m_names.clear();
        return m_names.emplace(std::string(key), QString::fromUtf8(utf8)).first->second;
    }

    void flushText()
    {
        if (m_text.empty())
            return;
        m_textUtf16.resize(qsizetype(m_text.size()));
        QChar* end = m_decoder.appendToBuffer(m_textUtf16.data(), m_text);
        m_textUtf16.truncate(end - m_textUtf16.constData());
        m_text.clear();
        m_handler.characters(m_textUtf16);
    }

    static void XMLCALL onStart(void* userData, const XML_Char* elementName, const XML_Char** attributes)
    {
        ExpatPass& pass = self(userData);
        pass.guarded([&] {
            pass.flushText();
            if (++pass.m_depth > GPXEventReader::maximumDepth) {
                pass.raise(
                    QStringLiteral("Elements are nested more than %1 levels deep").arg(GPXEventReader::maximumDepth));
                return;
            }
            qsizetype count = 0;
            while (attributes[2 * count])
                ++count;
            pass.m_handler.startTag(pass.name(elementName), GPXAttributes(attributes, count));
        });
    }

    static void XMLCALL onEnd(void* userData, const XML_Char* elementName)
    {
        ExpatPass& pass = self(userData);
        pass.guarded([&] {
            pass.flushText();
            --pass.m_depth;
            const QString elementNameText = pass.name(elementName);
            pass.m_handler.endElement(elementNameText);
        });
    }

    static void XMLCALL onCharacters(void* userData, const XML_Char* text, int length)
    {
        ExpatPass& pass = self(userData);
        if (!pass.m_stopped)
            pass.m_text.append(text, std::size_t(length));
    }

    static void XMLCALL onComment(void* userData, const XML_Char*)
    {
        ExpatPass& pass = self(userData);
        pass.guarded([&] { pass.flushText(); });
    }

    static void XMLCALL onProcessingInstruction(void* userData, const XML_Char*, const XML_Char*)
    {
        ExpatPass& pass = self(userData);
        pass.guarded([&] { pass.flushText(); });
    }

    static void XMLCALL onDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        self(userData).raise(QStringLiteral("Document type declarations are not supported"));
    }

    // Unreachable while document type declarations are refused; kept so that an entity
    // can never be defined, expanded or fetched even if that rule changes.
    static void XMLCALL onEntityDeclaration(void* userData, const XML_Char* entityName, int, const XML_Char*, int,
        const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        self(userData).raise(
            QStringLiteral("Entity declarations are not supported (&%1;)").arg(QString::fromUtf8(entityName)));
    }

    static void XMLCALL onSkippedEntity(void* userData, const XML_Char* entityName, int)
    {
        self(userData).raise(QStringLiteral("Unresolved entity reference &%1;").arg(QString::fromUtf8(entityName)));
    }

    static int XMLCALL onExternalEntity(
        XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        ExpatPass& pass = self(XML_GetUserData(parser));
        pass.raise(QStringLiteral("External entities are not supported"));
        return XML_STATUS_ERROR;
    }

    // Expat reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII itself; any other single-byte
    // encoding Qt knows (windows-1252 and the like) is mapped here byte by byte.
    static int XMLCALL onUnknownEncoding(void*, const XML_Char* encodingName, XML_Encoding* info)
    {
        QStringDecoder probe(encodingName);
        if (!probe.isValid())
            return XML_STATUS_ERROR;
        for (int byte = 0; byte < 256; ++byte) {
            QStringDecoder decoder(encodingName, QStringConverter::Flag::Stateless);
            const char c = char(byte);
            const QString decoded = decoder.decode(QByteArrayView(&c, 1));
            if (decoder.hasError() || decoded.size() != 1 || decoded.front() == QChar::ReplacementCharacter)
                info->map[byte] = -1;
            else
                info->map[byte] = decoded.front().unicode();
        }
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
    }

    GPXEventHandler& m_handler;
    std::unique_ptr<XML_ParserStruct, ParserDeleter> m_parser;
    std::unordered_map<std::string, QString, StringHash, std::equal_to<>> m_names;
    std::string m_text;
    QString m_textUtf16;
    QStringDecoder m_decoder { QStringDecoder::Utf8, QStringConverter::Flag::Stateless };
    int m_depth = 0;
    bool m_stopped = false;
    std::optional<QString> m_error;
    std::exception_ptr m_exception;
};

} // namespace

std::optional<QByteArrayView> GPXAttributes::utf8Value(QByteArrayView name) const
{
    for (qsizetype i = 0; i < m_count; ++i) {
        const char* candidate = m_pairs[2 * i];
        if (std::strncmp(candidate, name.data(), size_t(name.size())) == 0 && candidate[name.size()] == '\0')
            return utf8Value(i);
    }
    return std::nullopt;
}

const QXmlStreamAttributes& GPXAttributes::list() const
{
    if (!m_list) {
        QXmlStreamAttributes list;
        list.reserve(m_count);
        for (qsizetype i = 0; i < m_count; ++i)
            list.append(name(i), value(i));
        m_list = std::move(list);
    }
    return *m_list;
}

namespace {

// Feeds a pass piece by piece: `fill(into, room)` puts up to `room` bytes of the document
// at `into` and returns how many, 0 at its end. Returns the bytes the parser scanned.
template <typename Fill> qint64 feedPieces(ExpatPass& pass, Fill&& fill)
{
    // Pieces small enough to stay in the processor's cache between being written and
    // being parsed.
    constexpr qsizetype basePiece = 256 * 1024;
    constexpr qsizetype largestPiece = 64 * 1024 * 1024;
    qsizetype piece = basePiece;
    qint64 fed = 0;
    qint64 scanned = 0;
    for (;;) {
        const qint64 got = fill(pass.buffer(piece), piece);
        const bool last = got <= 0;
        scanned += pass.unparsedBytes(fed) + std::max<qint64>(got, 0);
        if (!pass.parse(last ? 0 : int(got), last))
            return scanned;
        if (last)
            break;
        fed += got;
        // Expat scans an unfinished token again from its start whenever more bytes
        // arrive, so a token much longer than a piece (a start tag with a hundred
        // thousand attributes) would cost time quadratic in its length. Doubling the
        // piece while such a token grows keeps the rescans linear in total.
        piece = pass.unparsedBytes(fed) > piece / 2 ? std::min(piece * 2, largestPiece) : basePiece;
    }
    pass.finish();
    return scanned;
}

} // namespace

qint64 GPXEventReader::read(const QByteArray& data, GPXEventHandler& handler)
{
    ExpatPass pass(handler);
    qsizetype offset = 0;
    return feedPieces(pass, [&](char* into, qsizetype room) {
        const qsizetype size = std::min(room, data.size() - offset);
        std::memcpy(into, data.constData() + offset, size_t(size));
        offset += size;
        return qint64(size);
    });
}

qint64 GPXEventReader::read(QIODevice& device, GPXEventHandler& handler)
{
    ExpatPass pass(handler);
    // A read error looks like the end of the file: the document is then cut short and the
    // parser says so; callers ask the device what really happened.
    return feedPieces(pass, [&](char* into, qsizetype room) { return device.read(into, room); });
}

} // namespace wl
