#include "platform/XmlEventReader.h"

#include "platform/ApplicationEnd.h"

#include <QStringDecoder>

#include <expat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wl {

namespace {

// The characters of a single-byte encoding Qt knows (windows-1252 and the like), byte by
// byte: -1 for a byte that stands for none. Nothing when Qt does not know the encoding.
std::optional<std::array<int, 256>> singleByteMap(const char* encodingName)
{
    QStringDecoder probe(encodingName);
    if (!probe.isValid())
        return std::nullopt;
    std::array<int, 256> map {};
    for (int byte = 0; byte < 256; ++byte) {
        QStringDecoder decoder(encodingName, QStringConverter::Flag::Stateless);
        const char c = char(byte);
        const QString decoded = decoder.decode(QByteArrayView(&c, 1));
        if (decoder.hasError() || decoded.size() != 1 || decoded.front() == QChar::ReplacementCharacter)
            map[std::size_t(byte)] = -1;
        else
            map[std::size_t(byte)] = decoded.front().unicode();
    }
    return map;
}

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
};

// Hands the parser's events to the handler: names and attribute texts are the parser's
// null-terminated UTF-8, text its UTF-8. Each name is converted once and kept (a document
// uses a few dozen over and over). An end tag needs no name: the parser has already
// checked that it closes the element opened last. Markup (comments, processing
// instructions, CDATA sections) arrives only for a handler that takes it.
class HandlerSink {
public:
    HandlerSink(XmlEventHandler& handler, int maximumDepth)
        : m_handler(handler)
        , m_utf8Text(handler.takesUtf8Text())
        , m_spilled(std::size_t(maximumDepth) + 1)
    {
    }

    void start(const char* name, const char* const* attributes, qsizetype count)
    {
        const QString& nameText = converted(name);
        m_open.push_back(&nameText);
        m_handler.startTag(nameText, XmlAttributes(attributes, count));
    }
    void text(QByteArrayView utf8)
    {
        if (m_utf8Text) {
            m_handler.utf8Characters(utf8);
            return;
        }
        m_text.resize(utf8.size());
        QChar* end = m_decoder.appendToBuffer(m_text.data(), utf8);
        m_text.truncate(end - m_text.constData());
        m_handler.characters(m_text);
    }
    void end()
    {
        const QString& name = *m_open.back();
        m_open.pop_back();
        m_handler.endElement(name);
    }
    void comment(QByteArrayView utf8) { m_handler.comment(QString::fromUtf8(utf8)); }
    void processingInstruction(QByteArrayView target, QByteArrayView data)
    {
        m_handler.processingInstruction(QString::fromUtf8(target), QString::fromUtf8(data));
    }
    void cdata(QByteArrayView utf8) { m_handler.cdata(QString::fromUtf8(utf8)); }

private:
    // The name as text, from a small table that a cheap mix of the name's length and ends
    // picks the entry of, then from all names met so far. Every name kept stays where it
    // is for the whole pass, so the open elements refer to their names without copying.
    const QString& converted(std::string_view utf8)
    {
        RecentName& recent = m_recent[recentSlot(utf8)];
        if (recent.key && *recent.key == utf8)
            return *recent.name;
        if (const auto it = m_names.find(utf8); it != m_names.end()) {
            recent = { &it->first, &it->second };
            return it->second;
        }
        // A hostile file may use millions of distinct names; keep only a vocabulary's
        // worth. A name past those lives in the slot of its depth until the next element
        // at that depth opens, by which time the element using it has closed.
        if (m_names.size() >= 512) {
            QString& spilled = m_spilled[m_open.size()];
            spilled = QString::fromUtf8(utf8);
            return spilled;
        }
        const auto it = m_names.emplace(std::string(utf8), QString::fromUtf8(utf8)).first;
        recent = { &it->first, &it->second };
        return it->second;
    }

    static std::size_t recentSlot(std::string_view utf8)
    {
        if (utf8.empty())
            return 0;
        return (utf8.size() * 31 + std::size_t(quint8(utf8.front())) * 7 + std::size_t(quint8(utf8.back())))
            % recentSlots;
    }

    struct RecentName {
        const std::string* key = nullptr;
        const QString* name = nullptr;
    };
    static constexpr std::size_t recentSlots = 64;

    XmlEventHandler& m_handler;
    const bool m_utf8Text;
    // Node-based: a name kept never moves.
    std::unordered_map<std::string, QString, StringHash, std::equal_to<>> m_names;
    std::array<RecentName, recentSlots> m_recent {};
    std::vector<QString> m_spilled;
    // The names of the open elements, innermost last (at most the reader's depth limit).
    std::vector<const QString*> m_open;
    QString m_text;
    QStringDecoder m_decoder { QStringDecoder::Utf8, QStringConverter::Flag::Stateless };
};

// Drives expat for one pass and turns its callbacks into events for the handler. Expat hands
// out UTF-8 whatever the file's encoding and text in pieces; the text of an element is
// gathered and handed on in one piece when a tag ends it.
class ExpatPass {
public:
    // What a pass needs to know of its handler, asked once before the pass.
    struct Settings {
        bool textBeforeStartTags = true;
        bool markup = false;
        bool longTextInChunks = false;
        int maximumDepth = 0;

        static Settings of(const XmlEventHandler& handler, int maximumDepth)
        {
            return { handler.usesTextBeforeStartTags(), handler.takesMarkup(), handler.takesLongTextInChunks(),
                std::max(maximumDepth, 1) };
        }
    };

    ExpatPass(HandlerSink& sink, const Settings& settings)
        : m_sink(sink)
        , m_parser(XML_ParserCreate(nullptr))
        , m_textBeforeStartTags(settings.textBeforeStartTags)
        , m_markup(settings.markup)
        , m_longTextInChunks(settings.longTextInChunks)
        , m_maximumDepth(settings.maximumDepth)
    {
        if (!m_parser)
            throw std::bad_alloc();
        XML_Parser p = m_parser.get();
        XML_SetUserData(p, this);
        XML_SetElementHandler(p, &ExpatPass::onStart, &ExpatPass::onEnd);
        XML_SetCharacterDataHandler(p, &ExpatPass::onCharacters);
        // Without a handler the parser makes no copy of a comment or an instruction, and
        // the text around one stays one text.
        if (m_markup) {
            XML_SetCommentHandler(p, &ExpatPass::onComment);
            XML_SetProcessingInstructionHandler(p, &ExpatPass::onProcessingInstruction);
        }
        XML_SetStartDoctypeDeclHandler(p, &ExpatPass::onDoctype);
        XML_SetEntityDeclHandler(p, &ExpatPass::onEntityDeclaration);
        XML_SetSkippedEntityHandler(p, &ExpatPass::onSkippedEntity);
        // Never read anything outside the file itself.
        XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetExternalEntityRefHandler(p, &ExpatPass::onExternalEntity);
        XML_SetUnknownEncodingHandler(p, &ExpatPass::onUnknownEncoding, nullptr);
        if (m_markup)
            XML_SetCdataSectionHandler(p, &ExpatPass::onCdataStart, &ExpatPass::onCdataEnd);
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

    // Parses bytes of the caller's, copied into the parser's buffer; false once the pass
    // has stopped.
    bool parseCopy(const char* data, qsizetype size, bool last)
    {
        if (XML_Parse(m_parser.get(), data, int(size), last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK)
            return true;
        finish();
        return false;
    }

    // Bytes of the document that the parser never sees start here, where it has parsed up
    // to: what it counts after them is moved by them.
    void beginLeftOut()
    {
        const Position parsed = parserPosition();
        m_leftOutStart = written(parsed);
        m_anchorWrittenColumn = m_leftOutStart.column;
        m_anchorLine = parsed.line;
        m_anchorColumn = parsed.column;
    }

    // The next bytes left out, counted as the parser counts lines and characters.
    void leftOut(const char* data, qsizetype size)
    {
        const char* end = data + size;
        const char* lineStart = data;
        while (const void* lineFeed = std::memchr(lineStart, '\n', std::size_t(end - lineStart))) {
            ++m_linesLeftOut;
            m_anchorWrittenColumn = 0;
            lineStart = static_cast<const char*>(lineFeed) + 1;
        }
        qint64 characters = 0;
        for (const char* c = lineStart; c != end; ++c)
            characters += (quint8(*c) & 0xc0) != 0x80;
        m_anchorWrittenColumn += characters;
    }

    // Refuses a token the parser has been holding unparsed for longer than a reader may
    // keep one.
    void refuseLongToken(qint64 fed)
    {
        if (unparsedBytes(fed) <= XmlEventReader::maximumToken)
            return;
        raise(XmlReadError::Kind::tooLong,
            QStringLiteral("A tag, an attribute value or a comment is longer than %1 MB")
                .arg(XmlEventReader::maximumToken / (1024 * 1024)));
        finish();
    }

    // Refuses the document where the bytes left out last begin, or where they end.
    void refuseLeftOut(const QString& message, bool atTheirEnd)
    {
        if (!m_stopped) {
            const Position at
                = atTheirEnd ? Position { m_anchorLine + m_linesLeftOut, m_anchorWrittenColumn } : m_leftOutStart;
            m_error = XmlReadError(XmlReadError::Kind::notWellFormed, message, at.line, at.column);
            stop();
        }
        finish();
    }

    // Throws what ended the pass: a handler's exception, a rule of this reader, or the
    // parser's own error.
    void finish()
    {
        if (m_exception)
            std::rethrow_exception(m_exception);
        if (m_error)
            throw *m_error;
        const XML_Error code = XML_GetErrorCode(m_parser.get());
        if (code == XML_ERROR_NONE)
            return;
        const char* text = XML_ErrorString(code);
        throw errorHere(XmlReadError::Kind::notWellFormed,
            text && *text ? QString::fromUtf8(text) : QStringLiteral("Unknown parsing error"));
    }

private:
    static ExpatPass& self(void* userData) { return *static_cast<ExpatPass*>(userData); }

    XmlReadError errorHere(XmlReadError::Kind kind, const QString& message) const
    {
        const Position at = written(parserPosition());
        return XmlReadError(kind, message, at.line, at.column);
    }

    struct Position {
        qint64 line;
        qint64 column;
    };

    Position parserPosition() const
    {
        return { qint64(XML_GetCurrentLineNumber(m_parser.get())), qint64(XML_GetCurrentColumnNumber(m_parser.get())) };
    }

    // A place the parser counts, as a place in the document: the bytes left out before the
    // parser saw them (see leftOut()) moved everything after them.
    Position written(Position parsed) const
    {
        if (parsed.line == m_anchorLine)
            return { parsed.line + m_linesLeftOut, m_anchorWrittenColumn + (parsed.column - m_anchorColumn) };
        return { parsed.line + m_linesLeftOut, parsed.column };
    }

    void raise(XmlReadError::Kind kind, const QString& message)
    {
        if (m_stopped)
            return;
        m_error = errorHere(kind, message);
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

    void flushText()
    {
        if (m_text.empty())
            return;
        m_sink.text(QByteArrayView(m_text.data(), qsizetype(m_text.size())));
        m_text.clear();
    }

    static void XMLCALL onStart(void* userData, const XML_Char* elementName, const XML_Char** attributes)
    {
        ExpatPass& pass = self(userData);
        pass.guarded([&] {
            if (pass.m_textBeforeStartTags)
                pass.flushText();
            else
                pass.m_text.clear();
            if (++pass.m_depth > pass.m_maximumDepth) {
                pass.raise(XmlReadError::Kind::tooDeep,
                    QStringLiteral("Elements are nested more than %1 levels deep").arg(pass.m_maximumDepth));
                return;
            }
            qsizetype count = 0;
            while (attributes[2 * count])
                ++count;
            pass.m_sink.start(elementName, attributes, count);
        });
    }

    static void XMLCALL onEnd(void* userData, const XML_Char*)
    {
        ExpatPass& pass = self(userData);
        pass.guarded([&] {
            pass.flushText();
            --pass.m_depth;
            pass.m_sink.end();
        });
    }

    static void XMLCALL onCharacters(void* userData, const XML_Char* text, int length)
    {
        ExpatPass& pass = self(userData);
        if (pass.m_stopped)
            return;
        pass.m_text.append(text, std::size_t(length));
        // Expat hands over whole characters, so a chunk ends between two of them. A CDATA
        // section a handler takes as markup stays whole.
        if (pass.m_longTextInChunks && !pass.m_insideCdata
            && pass.m_text.size() >= std::size_t(XmlEventReader::textChunk))
            pass.guarded([&] { pass.flushText(); });
    }

    // Only for a handler that takes markup.
    static void XMLCALL onComment(void* userData, const XML_Char* text)
    {
        ExpatPass& pass = self(userData);
        pass.guarded([&] {
            pass.flushText();
            pass.m_sink.comment(QByteArrayView(text));
        });
    }

    static void XMLCALL onProcessingInstruction(void* userData, const XML_Char* target, const XML_Char* data)
    {
        ExpatPass& pass = self(userData);
        pass.guarded([&] {
            pass.flushText();
            pass.m_sink.processingInstruction(QByteArrayView(target), QByteArrayView(data));
        });
    }

    // Only for a handler that takes markup: the section's text is handed on by itself.
    static void XMLCALL onCdataStart(void* userData)
    {
        ExpatPass& pass = self(userData);
        pass.guarded([&] { pass.flushText(); });
        pass.m_insideCdata = true;
    }

    static void XMLCALL onCdataEnd(void* userData)
    {
        ExpatPass& pass = self(userData);
        pass.m_insideCdata = false;
        pass.guarded([&] {
            pass.m_sink.cdata(QByteArrayView(pass.m_text.data(), qsizetype(pass.m_text.size())));
            pass.m_text.clear();
        });
    }

    static void XMLCALL onDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        self(userData).raise(
            XmlReadError::Kind::documentType, QStringLiteral("Document type declarations are not supported"));
    }

    // Unreachable while document type declarations are refused; kept so that an entity
    // can never be defined, expanded or fetched even if that rule changes.
    static void XMLCALL onEntityDeclaration(void* userData, const XML_Char* entityName, int, const XML_Char*, int,
        const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        self(userData).raise(XmlReadError::Kind::entityDeclaration,
            QStringLiteral("Entity declarations are not supported (&%1;)").arg(QString::fromUtf8(entityName)));
    }

    static void XMLCALL onSkippedEntity(void* userData, const XML_Char* entityName, int)
    {
        self(userData).raise(XmlReadError::Kind::unresolvedEntity,
            QStringLiteral("Unresolved entity reference &%1;").arg(QString::fromUtf8(entityName)));
    }

    static int XMLCALL onExternalEntity(
        XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        ExpatPass& pass = self(XML_GetUserData(parser));
        pass.raise(XmlReadError::Kind::externalEntity, QStringLiteral("External entities are not supported"));
        return XML_STATUS_ERROR;
    }

    // Expat reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII itself; any other single-byte
    // encoding Qt knows (windows-1252 and the like) is mapped here byte by byte.
    static int XMLCALL onUnknownEncoding(void*, const XML_Char* encodingName, XML_Encoding* info)
    {
        const std::optional<std::array<int, 256>> map = singleByteMap(encodingName);
        if (!map)
            return XML_STATUS_ERROR;
        std::copy(map->begin(), map->end(), info->map);
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
    }

    HandlerSink& m_sink;
    std::unique_ptr<XML_ParserStruct, ParserDeleter> m_parser;
    std::string m_text;
    bool m_textBeforeStartTags;
    bool m_markup;
    bool m_longTextInChunks;
    bool m_insideCdata = false;
    int m_maximumDepth;
    int m_depth = 0;
    bool m_stopped = false;
    std::optional<XmlReadError> m_error;
    std::exception_ptr m_exception;
    // What the bytes left out so far move: every line the parser counts comes that many
    // lines later, and on the parser's line `m_anchorLine` the characters after its column
    // `m_anchorColumn` stand from `m_anchorWrittenColumn` on.
    qint64 m_linesLeftOut = 0;
    qint64 m_anchorLine = -1;
    qint64 m_anchorColumn = 0;
    qint64 m_anchorWrittenColumn = 0;
    Position m_leftOutStart { 1, 0 };
};

} // namespace

XmlReadError::XmlReadError(Kind kind, QString message, qint64 line, qint64 column)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_line(line)
    , m_column(column)
    , m_description(located(m_message, line, column))
    , m_what(m_description.toStdString())
{
}

QString XmlReadError::located(const QString& message, qint64 line, qint64 column)
{
    return QStringLiteral("%1 (line %2, column %3)").arg(message, QString::number(line), QString::number(column));
}

std::optional<QByteArrayView> XmlAttributes::utf8Value(QByteArrayView name) const
{
    if (const char* value = utf8ValueText(name))
        return QByteArrayView(value);
    return std::nullopt;
}

const char* XmlAttributes::utf8ValueText(QByteArrayView name) const
{
    for (qsizetype i = 0; i < m_count; ++i) {
        // Compared byte by byte up to the first difference: a name as written never holds a
        // NUL, so the end of a shorter candidate is a difference, and nothing past it is read.
        const char* candidate = m_pairs[2 * i];
        qsizetype same = 0;
        while (same < name.size() && candidate[same] == name[same])
            ++same;
        if (same == name.size() && candidate[same] == '\0')
            return m_pairs[2 * i + 1];
    }
    return nullptr;
}

const QXmlStreamAttributes& XmlAttributes::list() const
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

// Tells the characters XML allows apart from the bytes that are none, in the encoding of a
// document, as the parser tells them: UTF-8 (sequences of at most four bytes, no surrogate,
// nothing shorter written longer), or a single-byte encoding by the character each byte
// stands for. Keeps an unfinished UTF-8 sequence from one piece to the next.
class CharacterCheck {
public:
    static CharacterCheck utf8() { return CharacterCheck(); }
    static CharacterCheck singleByte(const std::array<int, 256>& map)
    {
        CharacterCheck check;
        check.m_utf8 = false;
        for (std::size_t byte = 0; byte < 256; ++byte)
            check.m_allowed[byte] = map[byte] >= 0 && allowed(char32_t(map[byte]));
        return check;
    }

    // The first byte of [from, to) that begins no character XML allows (for a UTF-8
    // sequence, where the sequence begins, as far as it lies in these bytes); -1 when all
    // are characters.
    qsizetype firstFault(const char* data, qsizetype from, qsizetype to)
    {
        for (qsizetype i = from; i < to; ++i) {
            const auto byte = quint8(data[i]);
            if (!m_utf8) {
                if (!m_allowed[byte])
                    return i;
                continue;
            }
            if (m_needed == 0) {
                if (byte < 0x80) {
                    if (!allowed(byte))
                        return i;
                    continue;
                }
                m_begin = i;
                if (byte >= 0xC2 && byte <= 0xDF) {
                    m_needed = 1;
                    m_code = byte & 0x1F;
                    m_least = 0x80;
                } else if (byte >= 0xE0 && byte <= 0xEF) {
                    m_needed = 2;
                    m_code = byte & 0x0F;
                    m_least = 0x800;
                } else if (byte >= 0xF0 && byte <= 0xF4) {
                    m_needed = 3;
                    m_code = byte & 0x07;
                    m_least = 0x10000;
                } else {
                    return i;
                }
                continue;
            }
            if ((byte & 0xC0) != 0x80) {
                m_needed = 0;
                return std::max(m_begin, from);
            }
            m_code = (m_code << 6) | (byte & 0x3F);
            if (--m_needed == 0 && (m_code < m_least || !allowed(m_code))) {
                return std::max(m_begin, from);
            }
        }
        return -1;
    }

    // Forgets a UTF-8 sequence the bytes up to `end` leave unfinished; how many of its
    // bytes lie before `end`, to be checked again with the rest of it.
    qsizetype forgetUnfinished(qsizetype end)
    {
        if (!m_utf8 || m_needed == 0)
            return 0;
        m_needed = 0;
        return end - m_begin;
    }

private:
    // Char of XML 1.0.
    static bool allowed(char32_t c)
    {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
            || (c >= 0x10000 && c <= 0x10FFFF);
    }

    bool m_utf8 = true;
    std::array<bool, 256> m_allowed {};
    int m_needed = 0;
    char32_t m_code = 0;
    char32_t m_least = 0;
    qsizetype m_begin = -1;
};

// Finds the comments and processing instructions of a document as its bytes arrive, so
// that they are left out before the parser sees them: the parser holds a whole comment in
// memory, twice, before it can pass it over. Reads the bytes of an encoding in which '<',
// '!', '?', '-', '[', ']', '>' and the quotes are single bytes never part of another
// character (see markupSkipping()). A document reads the same with its markup left out
// as without: only a comment or instruction where the parser would read one is left out
// (never one inside a tag, where an attribute value holds it as text, or one the parser
// would refuse there), and what is left out is refused as the parser would refuse it: a
// byte that is no character of the document's encoding, "--" inside a comment, a comment
// or instruction before the XML declaration. An instruction whose target is not a plain
// name, a CDATA section, the XML declaration and everything from a document type
// declaration on (which the parser refuses) pass unchanged. Needs no more than the bytes
// of one piece at a time.
class MarkupSkipper {
public:
    // `bomBytes`: the byte order mark the document begins with, which the parser takes for
    // no content.
    MarkupSkipper(CharacterCheck check, qsizetype bomBytes)
        : m_check(check)
        , m_bomBytes(bomBytes)
    {
    }

    // Bytes of one piece to leave out; `starts` for the first bytes of a comment or an
    // instruction (the others continue one from the piece before).
    struct Range {
        qsizetype begin;
        qsizetype end;
        bool starts;
    };

    // The longest instruction target told apart: one longer goes to the parser.
    static constexpr qsizetype longestTarget = 64;
    // The most bytes scan() may hand back to come again.
    static constexpr qsizetype longestUndecided = longestTarget + 4;

    // Scans the next piece, appending the ranges to leave out. Returns how many bytes at
    // its end cannot be told yet (a '<' whose next bytes are still to come): they are to
    // come again at the start of the next piece. Stops at the first fault (see fault()).
    qsizetype scan(const char* data, qsizetype size, bool last, std::vector<Range>& ranges)
    {
        qsizetype i = 0;
        if (m_bomBytes > 0) {
            i = std::min(m_bomBytes, size);
            m_bomBytes -= i;
        }
        qsizetype rangeBegin = 0;
        bool starts = false;
        while (i < size) {
            switch (m_state) {
            case State::off:
                return 0;
            case State::content: {
                const void* found = std::memchr(data + i, '<', std::size_t(size - i));
                if (!found) {
                    m_atStart = false;
                    return 0;
                }
                const qsizetype at = static_cast<const char*>(found) - data;
                if (at > i)
                    m_atStart = false;
                const qsizetype available = size - at;
                if (available < longestUndecided && !last && !decided(data + at, available))
                    return available;
                i = at + 1;
                m_marks = 0;
                if (available < 2) {
                    m_atStart = false;
                    break;
                }
                if (data[at + 1] == '?') {
                    const Instruction kind = instruction(data + at + 2, available - 2);
                    if (kind == Instruction::declaration && m_leftOutAtStart && m_atStart) {
                        // The parser would have met the markup left out first.
                        m_fault = Fault::declarationNotAtStart;
                        return 0;
                    }
                    m_state = kind == Instruction::leftOut ? State::instruction : State::passed;
                    i = at + 2;
                } else if (data[at + 1] == '!') {
                    if (available >= 4 && data[at + 2] == '-' && data[at + 3] == '-') {
                        m_state = State::comment;
                        i = at + 4;
                    } else if (available >= 9 && std::memcmp(data + at + 2, "[CDATA[", 7) == 0) {
                        m_state = State::cdata;
                        i = at + 9;
                    } else {
                        m_state = State::off;
                        return 0;
                    }
                } else {
                    m_state = State::tag;
                    m_quote = 0;
                }
                if (m_state == State::comment || m_state == State::instruction) {
                    rangeBegin = at;
                    starts = true;
                    m_leftOutAtStart = m_leftOutAtStart || m_atStart;
                } else {
                    m_atStart = false;
                }
                break;
            }
            case State::tag:
                if (passTag(data, size, i))
                    m_state = State::content;
                break;
            case State::comment:
            case State::instruction: {
                const bool comment = m_state == State::comment;
                const qsizetype from = i;
                bool ended = comment ? passEnd(data, size, i, '-', 2, true) : passEnd(data, size, i, '?', 1, false);
                if (const qsizetype fault = m_check.firstFault(data, from, i); fault >= 0) {
                    m_fault = Fault::invalidToken;
                    i = fault;
                }
                // A character cut by the end of the piece comes again whole with the next
                // one, so that a fault in it is found where it begins.
                const qsizetype unfinished
                    = !ended && !last && m_fault == Fault::none ? m_check.forgetUnfinished(i) : 0;
                ranges.push_back(Range { rangeBegin, i - unfinished, starts });
                if (m_fault != Fault::none)
                    return 0;
                if (unfinished > 0)
                    return unfinished;
                rangeBegin = i;
                starts = false;
                if (ended)
                    m_state = State::content;
                break;
            }
            case State::passed:
                if (passEnd(data, size, i, '?', 1, false))
                    m_state = State::content;
                break;
            case State::cdata:
                if (passEnd(data, size, i, ']', 2, false))
                    m_state = State::content;
                break;
            }
        }
        // A comment or instruction that began in the piece's last bytes.
        if (insideLeftOut() && rangeBegin < size)
            ranges.push_back(Range { rangeBegin, size, starts });
        return 0;
    }

    // A comment or an instruction not closed yet.
    bool insideLeftOut() const { return m_state == State::comment || m_state == State::instruction; }

    // What the parser would refuse in the bytes left out, found where the last range ends.
    enum class Fault { none, invalidToken, declarationNotAtStart };
    Fault fault() const { return m_fault; }

private:
    enum class State : std::uint8_t { content, tag, comment, instruction, passed, cdata, off };
    enum class Instruction { leftOut, declaration, passed };

    static bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
    static bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Whether the bytes from a '<' on are enough to know what it starts: for an
    // instruction, its whole target and what follows it.
    static bool decided(const char* at, qsizetype available)
    {
        if (available < 2)
            return false;
        if (at[1] == '?') {
            for (qsizetype i = 2; i < available; ++i) {
                if (i - 2 > longestTarget || !isNameChar(at[i]))
                    return at[i] != '?' || i + 1 < available;
            }
            return false;
        }
        if (at[1] != '!')
            return true;
        if (available >= 3 && at[2] != '-' && at[2] != '[')
            return true;
        if (available >= 4 && at[2] == '-')
            return true;
        return available >= 9;
    }

    // What an instruction is by its target (the bytes after "<?"): the XML declaration
    // (target "xml"), whose encoding the parser reads and which it refuses where it does
    // not begin the document; one to leave out, whose target is a plain name followed by
    // white space or its end; or one the parser is to read itself.
    static Instruction instruction(const char* target, qsizetype available)
    {
        qsizetype end = 0;
        while (end < available && end <= longestTarget && isNameChar(target[end]))
            ++end;
        const bool closed = end < available
            && (isBlank(target[end]) || (target[end] == '?' && end + 1 < available && target[end + 1] == '>'));
        const auto lower = [](char c) { return char(c | 0x20); };
        if (end == 3 && lower(target[0]) == 'x' && lower(target[1]) == 'm' && lower(target[2]) == 'l')
            return Instruction::declaration;
        if (end == 0 || end > longestTarget || !isNameStart(target[0]) || !closed)
            return Instruction::passed;
        return Instruction::leftOut;
    }

    // Moves `i` past the end of a tag: '>' outside the quotes of an attribute value. True
    // when it ends in this piece.
    bool passTag(const char* data, qsizetype size, qsizetype& i)
    {
        while (i < size) {
            if (m_quote != 0) {
                const void* close = std::memchr(data + i, m_quote, std::size_t(size - i));
                if (!close) {
                    i = size;
                    return false;
                }
                i = static_cast<const char*>(close) - data + 1;
                m_quote = 0;
                continue;
            }
            const char c = data[i++];
            if (c == '>')
                return true;
            if (c == '"' || c == '\'')
                m_quote = c;
        }
        return false;
    }

    // Moves `i` past the end of a comment, instruction or section: `count` times `mark`
    // (or more), then '>'. False when the piece ends first; the marks seen so far carry
    // over to the next piece. In a comment, `strict`, the two marks must be followed by '>'.
    bool passEnd(const char* data, qsizetype size, qsizetype& i, char mark, int count, bool strict)
    {
        while (i < size) {
            const char c = data[i];
            if (m_marks >= count && c == '>') {
                ++i;
                m_marks = 0;
                return true;
            }
            if (strict && m_marks >= count) {
                m_fault = Fault::invalidToken;
                return true;
            }
            if (c == mark) {
                ++m_marks;
                ++i;
                continue;
            }
            m_marks = 0;
            const void* next = std::memchr(data + i, mark, std::size_t(size - i));
            i = next ? static_cast<const char*>(next) - data : size;
        }
        return false;
    }

    CharacterCheck m_check;
    qsizetype m_bomBytes;
    State m_state = State::content;
    int m_marks = 0;
    char m_quote = 0;
    // Nothing the parser reads as content has come yet, and markup was left out there.
    bool m_atStart = true;
    bool m_leftOutAtStart = false;
    Fault m_fault = Fault::none;
};

// Whether the document's first bytes show an encoding MarkupSkipper reads: UTF-8 (with or
// without its byte order mark), or a declared US-ASCII, ISO 8859 or Windows single-byte
// encoding. UTF-16, UTF-32 and anything the skipper could misread are left to the parser
// alone. The decision waits for the XML declaration, however the bytes arrive: nothing
// while the first bytes do not tell yet (`complete` when no more will come).
struct MarkupSkipping {
    bool decided = false;
    std::optional<MarkupSkipper> skipper;
};

MarkupSkipping markupSkipping(QByteArrayView start, bool complete)
{
    // An XML declaration longer than this one is left to the parser.
    constexpr qsizetype longestDeclaration = 1024;
    const QByteArrayView bom = "\xEF\xBB\xBF";
    const auto prefixOf = [](QByteArrayView bytes, QByteArrayView whole) {
        return bytes.size() < whole.size() && whole.startsWith(bytes);
    };
    if (!complete && prefixOf(start, bom))
        return {};
    const qsizetype bomBytes = start.startsWith(bom) ? bom.size() : 0;
    start = start.sliced(bomBytes);
    if (!complete && (start.size() < 4 || prefixOf(start, "<?xml")))
        return {};
    const auto skipping = [bomBytes](CharacterCheck check) {
        MarkupSkipping decision { true, std::nullopt };
        decision.skipper.emplace(check, bomBytes);
        return decision;
    };
    const MarkupSkipping none { true, std::nullopt };
    if (start.size() < 4 || start.first(4).contains('\0'))
        return none;
    if (!start.startsWith("<?xml")) {
        const char first = start.front();
        if (first == '<' || first == ' ' || first == '\t' || first == '\r' || first == '\n')
            return skipping(CharacterCheck::utf8());
        return none;
    }
    const qsizetype end = start.indexOf("?>");
    if (end < 0)
        return complete || start.size() >= longestDeclaration ? none : MarkupSkipping {};
    const QByteArrayView declaration = start.first(end);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return skipping(CharacterCheck::utf8());
    qsizetype i = at + 8;
    while (i < declaration.size() && (declaration[i] == ' ' || declaration[i] == '=' || declaration[i] == '\t'))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return none;
    const qsizetype close = declaration.indexOf(declaration[i], i + 1);
    if (close < 0)
        return none;
    const QByteArray name = declaration.sliced(i + 1, close - i - 1).toByteArray().toLower();
    // The encodings the parser reads itself, as it reads them; the others as the parser
    // is handed them (see ExpatPass::onUnknownEncoding).
    if (name == "utf-8")
        return skipping(CharacterCheck::utf8());
    const bool singleByte = name == "utf8" || name == "us-ascii" || name == "ascii" || name.startsWith("iso-8859-")
        || name.startsWith("iso8859-") || name == "latin1" || name.startsWith("windows-125")
        || name.startsWith("cp125");
    if (!singleByte)
        return none;
    std::array<int, 256> map {};
    if (name == "us-ascii" || name == "iso-8859-1") {
        for (int byte = 0; byte < 256; ++byte)
            map[std::size_t(byte)] = name == "us-ascii" && byte >= 0x80 ? -1 : byte;
    } else if (const std::optional<std::array<int, 256>> known = singleByteMap(name.constData())) {
        map = *known;
    } else {
        return none;
    }
    return skipping(CharacterCheck::singleByte(map));
}

// Feeds a pass piece by piece: `fill(into, room)` puts up to `room` bytes of the document
// at `into` and returns how many, 0 at its end. Returns the bytes the parser scanned. With
// `skipMarkup`, comments and instructions are left out on the way (see MarkupSkipper).
template <typename Fill> qint64 feedPieces(ExpatPass& pass, Fill&& fill, bool skipMarkup)
{
    // Pieces small enough to stay in the processor's cache between being written and
    // being parsed.
    constexpr qsizetype basePiece = 256 * 1024;
    constexpr qsizetype largestPiece = 64 * 1024 * 1024;
    qsizetype piece = basePiece;
    qint64 fed = 0;
    qint64 scanned = 0;
    std::optional<MarkupSkipper> skipper;
    bool decided = !skipMarkup;
    // The bytes to come again at the start of the next piece: the first bytes while they
    // do not yet tell whether to leave markup out, or the start of markup not yet told.
    std::vector<char> carry;
    qsizetype carried = 0;
    std::vector<MarkupSkipper::Range> ranges;
    std::vector<char> copy;
    for (;;) {
        // Between two pieces, never inside expat's frames.
        stopIfApplicationEnds();
        // The parser's own buffer takes the input: most pieces are parsed where they are.
        char* buffer = pass.buffer(carried + piece);
        if (carried > 0)
            std::memcpy(buffer, carry.data(), std::size_t(carried));
        const qint64 got = fill(buffer + carried, piece);
        const bool last = got <= 0;
        const qsizetype size = carried + qsizetype(std::max<qint64>(got, 0));
        carried = 0;
        if (!decided) {
            // However few bytes a read gives, the document is read as it would be whole.
            MarkupSkipping decision = markupSkipping(QByteArrayView(buffer, size), last);
            if (!decision.decided) {
                carry.assign(buffer, buffer + size);
                carried = size;
                continue;
            }
            decided = true;
            skipper = std::move(decision.skipper);
        }
        ranges.clear();
        if (skipper)
            carried = skipper->scan(buffer, size, last, ranges);
        const qsizetype kept = size - carried;
        carry.assign(buffer + kept, buffer + size);
        scanned += pass.unparsedBytes(fed);
        qsizetype at = 0;
        if (!ranges.empty()) {
            // The parser copies what it is given into its buffer, where the piece stands.
            copy.assign(buffer, buffer + kept);
            for (const MarkupSkipper::Range& range : ranges) {
                if (range.begin > at) {
                    if (!pass.parseCopy(copy.data() + at, range.begin - at, false))
                        return scanned;
                    scanned += range.begin - at;
                    fed += range.begin - at;
                }
                if (range.starts)
                    pass.beginLeftOut();
                pass.leftOut(copy.data() + range.begin, range.end - range.begin);
                at = range.end;
            }
        }
        // The parser's own messages and places for the same faults: "--" inside a comment
        // or a byte that is no character where it stands, the XML declaration after markup,
        // a comment or instruction cut off where it begins.
        if (skipper && skipper->fault() == MarkupSkipper::Fault::invalidToken)
            pass.refuseLeftOut(QStringLiteral("not well-formed (invalid token)"), true);
        if (skipper && skipper->fault() == MarkupSkipper::Fault::declarationNotAtStart)
            pass.refuseLeftOut(QStringLiteral("XML or text declaration not at start of entity"), true);
        if (skipper && last && skipper->insideLeftOut())
            pass.refuseLeftOut(QStringLiteral("unclosed token"), false);
        const bool parsed = ranges.empty() ? pass.parse(int(kept), last) : pass.parseCopy(copy.data() + at, kept - at, last);
        scanned += kept - at;
        if (!parsed)
            return scanned;
        fed += kept - at;
        if (last)
            break;
        pass.refuseLongToken(fed);
        // Expat scans an unfinished token again from its start whenever more bytes
        // arrive, so a token much longer than a piece (a start tag with a hundred
        // thousand attributes) would cost time quadratic in its length. Doubling the
        // piece while such a token grows keeps the rescans linear in total.
        const qint64 unparsed = pass.unparsedBytes(fed);
        piece = unparsed > piece / 2 ? std::min(piece * 2, largestPiece) : basePiece;
        // No piece takes a token past the longest one unseen: one that has not ended
        // within maximumToken + 1 bytes is still unparsed after the next piece.
        piece = qsizetype(std::min<qint64>(piece, std::max<qint64>(XmlEventReader::maximumToken + 1 - unparsed, 1)));
    }
    pass.finish();
    return scanned;
}

// The fill of feedPieces for a document in memory.
auto memoryPieces(const QByteArray& data)
{
    return [&data, offset = qsizetype(0)](char* into, qsizetype room) mutable {
        const qsizetype size = std::min(room, data.size() - offset);
        std::memcpy(into, data.constData() + offset, size_t(size));
        offset += size;
        return qint64(size);
    };
}

// The fill of feedPieces for an open device. A read error looks like the end of the
// file: the document is then cut short and the parser says so; callers ask the device
// what really happened.
auto devicePieces(QIODevice& device)
{
    return [&device](char* into, qsizetype room) { return device.read(into, room); };
}

// One pass, the handler called as the parser reads.
template <typename Fill> qint64 readHere(XmlEventHandler& handler, int maximumDepth, Fill&& fill)
{
    const ExpatPass::Settings settings = ExpatPass::Settings::of(handler, maximumDepth);
    HandlerSink sink(handler, settings.maximumDepth);
    ExpatPass pass(sink, settings);
    return feedPieces(pass, std::forward<Fill>(fill), !settings.markup);
}

} // namespace

qint64 XmlEventReader::read(const QByteArray& data, XmlEventHandler& handler, int maximumDepth)
{
    return readHere(handler, maximumDepth, memoryPieces(data));
}

qint64 XmlEventReader::read(QIODevice& device, XmlEventHandler& handler, int maximumDepth)
{
    return readHere(handler, maximumDepth, devicePieces(device));
}

} // namespace wl
