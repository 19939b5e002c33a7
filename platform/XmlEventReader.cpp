#include "platform/XmlEventReader.h"

#include <QStringDecoder>

#include <expat.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace wl {

namespace {

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
};

// Where a pass puts the events it has read: a handler directly, or a queue to a handler
// on another thread. Names, attribute texts and text are the parser's UTF-8, names and
// attribute texts null-terminated. An end tag needs no name: the parser has already
// checked that it closes the element opened last. Markup (comments, processing
// instructions, CDATA sections) reaches a sink only for a handler that takes it.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void start(const char* name, const char* const* attributes, qsizetype count) = 0;
    virtual void text(QByteArrayView utf8) = 0;
    virtual void end() = 0;
    virtual void comment(QByteArrayView utf8) = 0;
    virtual void processingInstruction(QByteArrayView target, QByteArrayView data) = 0;
    virtual void cdata(QByteArrayView utf8) = 0;
};

// Hands events to the handler, each name converted once and kept (a document uses a few
// dozen over and over), and text converted to UTF-16 here, so that on two threads the
// conversion runs beside the parser rather than in its way.
class HandlerSink final : public EventSink {
public:
    HandlerSink(XmlEventHandler& handler, int maximumDepth)
        : m_handler(handler)
        , m_utf8Text(handler.takesUtf8Text())
        , m_spilled(std::size_t(maximumDepth) + 1)
    {
    }

    void start(const char* name, const char* const* attributes, qsizetype count) override
    {
        start(std::string_view(name), attributes, count);
    }
    // The same with the name's length known.
    void start(std::string_view name, const char* const* attributes, qsizetype count)
    {
        const QString& nameText = converted(name);
        m_open.push_back(&nameText);
        m_handler.startTag(nameText, XmlAttributes(attributes, count));
    }
    void text(QByteArrayView utf8) override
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
    void end() override
    {
        const QString& name = *m_open.back();
        m_open.pop_back();
        m_handler.endElement(name);
    }
    void comment(QByteArrayView utf8) override { m_handler.comment(QString::fromUtf8(utf8)); }
    void processingInstruction(QByteArrayView target, QByteArrayView data) override
    {
        m_handler.processingInstruction(QString::fromUtf8(target), QString::fromUtf8(data));
    }
    void cdata(QByteArrayView utf8) override { m_handler.cdata(QString::fromUtf8(utf8)); }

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

// Drives expat for one pass and turns its callbacks into events for a sink. Expat hands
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

    ExpatPass(EventSink& sink, const Settings& settings)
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
        XML_SetCommentHandler(p, &ExpatPass::onComment);
        XML_SetProcessingInstructionHandler(p, &ExpatPass::onProcessingInstruction);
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
        return XmlReadError(kind, message, qint64(XML_GetCurrentLineNumber(m_parser.get())),
            qint64(XML_GetCurrentColumnNumber(m_parser.get())));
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

    static void XMLCALL onComment(void* userData, const XML_Char* text)
    {
        ExpatPass& pass = self(userData);
        pass.guarded([&] {
            pass.flushText();
            if (pass.m_markup)
                pass.m_sink.comment(QByteArrayView(text));
        });
    }

    static void XMLCALL onProcessingInstruction(void* userData, const XML_Char* target, const XML_Char* data)
    {
        ExpatPass& pass = self(userData);
        pass.guarded([&] {
            pass.flushText();
            if (pass.m_markup)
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

    EventSink& m_sink;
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
    for (qsizetype i = 0; i < m_count; ++i) {
        const char* candidate = m_pairs[2 * i];
        if (std::strncmp(candidate, name.data(), size_t(name.size())) == 0 && candidate[name.size()] == '\0')
            return utf8Value(i);
    }
    return std::nullopt;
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

// Encoded events: the first `size` of `capacity` bytes are written.
struct EventBlock {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;
};

// Blocks of encoded events on their way from the parsing thread to the handler's thread.
// At most a few dozen blocks wait at a time, so the memory a pass takes does not grow with
// the file; used blocks go back to the parsing thread to be filled again.
class EventQueue {
public:
    // A block to fill: an emptied one that came back, or a new one.
    EventBlock emptyBlock()
    {
        std::lock_guard lock(m_mutex);
        if (m_emptied.empty())
            return {};
        EventBlock block = std::move(m_emptied.back());
        m_emptied.pop_back();
        block.size = 0;
        return block;
    }

    // Waits for room; false once the handler's side has stopped.
    bool push(EventBlock&& block)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_filled.size() < maximumWaiting || m_stopped; });
        if (m_stopped)
            return false;
        m_filled.push_back(std::move(block));
        m_waiting.notify_one();
        return true;
    }

    // No more blocks will come.
    void finish()
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_waiting.notify_one();
    }

    // Waits for the next block; false when the queue is finished and empty.
    bool pop(EventBlock& block)
    {
        std::unique_lock lock(m_mutex);
        m_waiting.wait(lock, [&] { return !m_filled.empty() || m_finished; });
        if (m_filled.empty())
            return false;
        block = std::move(m_filled.front());
        m_filled.pop_front();
        m_room.notify_one();
        return true;
    }

    void giveBack(EventBlock&& block)
    {
        std::lock_guard lock(m_mutex);
        if (m_emptied.size() < maximumWaiting)
            m_emptied.push_back(std::move(block));
    }

    // The handler's side has failed: the parsing side stops at its next block.
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_filled.clear();
        m_room.notify_one();
    }

private:
    // About 2 MB of events: enough for the parser to read on while the handler stops a
    // while at the end of a large element (a track log measures a whole track's legs
    // then), still small beside the file.
    static constexpr std::size_t maximumWaiting = 32;

    std::mutex m_mutex;
    std::condition_variable m_room;
    std::condition_variable m_waiting;
    std::deque<EventBlock> m_filled;
    std::vector<EventBlock> m_emptied;
    bool m_finished = false;
    bool m_stopped = false;
};

enum class EventKind : char { start, text, end, comment, processingInstruction, cdata };

// Thrown inside a pass when the handler's side has stopped; the handler's own exception
// is what reaches the caller.
struct HandlerStopped { };

// Writes events into blocks for the queue: a kind byte, then each name or attribute text
// as a 32-bit length and its bytes with their terminating null, text as a 32-bit length
// and its bytes; an end tag is its kind byte alone.
class QueueSink final : public EventSink {
public:
    explicit QueueSink(EventQueue& queue)
        : m_queue(queue)
        , m_block(queue.emptyBlock())
    {
    }

    void start(const char* name, const char* const* attributes, qsizetype count) override
    {
        put(EventKind::start);
        putString(name);
        putLength(std::size_t(count));
        for (qsizetype i = 0; i < 2 * count; ++i)
            putString(attributes[i]);
        sendIfFull();
    }
    void text(QByteArrayView utf8) override
    {
        put(EventKind::text);
        putBytes(utf8);
        sendIfFull();
    }
    void end() override
    {
        put(EventKind::end);
        sendIfFull();
    }
    void comment(QByteArrayView utf8) override
    {
        put(EventKind::comment);
        putBytes(utf8);
        sendIfFull();
    }
    void processingInstruction(QByteArrayView target, QByteArrayView data) override
    {
        put(EventKind::processingInstruction);
        putBytes(target);
        putBytes(data);
        sendIfFull();
    }
    void cdata(QByteArrayView utf8) override
    {
        put(EventKind::cdata);
        putBytes(utf8);
        sendIfFull();
    }

    // Sends what is written so far; false when the handler's side has stopped.
    bool send()
    {
        if (m_block.size == 0)
            return true;
        const bool sent = m_queue.push(std::move(m_block));
        m_block = m_queue.emptyBlock();
        return sent;
    }

private:
    // Large enough to make a lock per block cheap, small enough to stay in cache.
    static constexpr std::size_t blockSize = 64 * 1024;

    // Makes sure `bytes` more fit behind what is written.
    void room(std::size_t bytes)
    {
        if (m_block.capacity - m_block.size < bytes)
            grow(m_block.size + bytes);
    }
    void grow(std::size_t needed)
    {
        const std::size_t capacity = std::max({ needed, 2 * m_block.capacity, blockSize + 4096 });
        auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_block.size > 0)
            std::memcpy(bytes.get(), m_block.bytes.get(), m_block.size);
        m_block.bytes = std::move(bytes);
        m_block.capacity = capacity;
    }
    void put(EventKind kind)
    {
        room(1);
        m_block.bytes[m_block.size++] = char(kind);
    }
    void putLength(std::size_t length)
    {
        room(sizeof(std::uint32_t));
        const auto value = std::uint32_t(length);
        std::memcpy(m_block.bytes.get() + m_block.size, &value, sizeof value);
        m_block.size += sizeof value;
    }
    void putBytes(QByteArrayView bytes)
    {
        putLength(std::size_t(bytes.size()));
        room(std::size_t(bytes.size()));
        if (!bytes.isEmpty())
            std::memcpy(m_block.bytes.get() + m_block.size, bytes.data(), std::size_t(bytes.size()));
        m_block.size += std::size_t(bytes.size());
    }
    // Copies up to and with the terminating null while looking for it: names and values
    // are mostly a few bytes, where measuring them first costs more than the copy.
    void putString(const char* text)
    {
        putLength(0);
        const std::size_t lengthAt = m_block.size - sizeof(std::uint32_t);
        const std::size_t start = m_block.size;
        auto ended = [&](const char* after) {
            m_block.size = std::size_t(after - m_block.bytes.get());
            const auto length = std::uint32_t(m_block.size - start - 1);
            std::memcpy(m_block.bytes.get() + lengthAt, &length, sizeof length);
        };
        for (;;) {
            char* out = m_block.bytes.get() + m_block.size;
            char* const limit = m_block.bytes.get() + m_block.capacity;
            // Four bytes a round while the block has room for them: one test of the room
            // for four copies. No byte past the null is read.
            while (limit - out >= 4) {
                for (int i = 0; i < 4; ++i) {
                    const char c = text[i];
                    out[i] = c;
                    if (c == '\0') {
                        ended(out + i + 1);
                        return;
                    }
                }
                out += 4;
                text += 4;
            }
            while (out != limit) {
                const char c = *text++;
                *out++ = c;
                if (c == '\0') {
                    ended(out);
                    return;
                }
            }
            m_block.size = m_block.capacity;
            grow(m_block.capacity + 1);
        }
    }
    void sendIfFull()
    {
        if (m_block.size >= blockSize && !send())
            throw HandlerStopped {};
    }

    EventQueue& m_queue;
    EventBlock m_block;
};

// Reads the blocks of the queue back into events for the handler, on the handler's
// thread, until the queue ends or the handler throws (kept in `failure`).
void deliver(EventQueue& queue, XmlEventHandler& handler, int maximumDepth, std::exception_ptr& failure)
{
    try {
        HandlerSink sink(handler, maximumDepth);
        std::vector<const char*> attributes;
        EventBlock block;
        while (queue.pop(block)) {
            const char* at = block.bytes.get();
            const char* const end = at + block.size;
            auto length = [&] {
                std::uint32_t value = 0;
                std::memcpy(&value, at, sizeof value);
                at += sizeof value;
                return std::size_t(value);
            };
            auto string = [&] {
                const std::size_t size = length();
                const char* text = at;
                at += size + 1;
                return std::string_view(text, size);
            };
            auto bytes = [&] {
                const std::size_t size = length();
                const QByteArrayView text(at, qsizetype(size));
                at += size;
                return text;
            };
            while (at < end) {
                switch (EventKind(*at++)) {
                case EventKind::start: {
                    const std::string_view name = string();
                    const std::size_t count = length();
                    attributes.clear();
                    for (std::size_t i = 0; i < 2 * count; ++i)
                        attributes.push_back(string().data());
                    sink.start(name, attributes.data(), qsizetype(count));
                    break;
                }
                case EventKind::text:
                    sink.text(bytes());
                    break;
                case EventKind::end:
                    sink.end();
                    break;
                case EventKind::comment:
                    sink.comment(bytes());
                    break;
                case EventKind::processingInstruction: {
                    const QByteArrayView target = bytes();
                    sink.processingInstruction(target, bytes());
                    break;
                }
                case EventKind::cdata:
                    sink.cdata(bytes());
                    break;
                }
            }
            queue.giveBack(std::move(block));
        }
    } catch (...) {
        failure = std::current_exception();
        queue.stop();
    }
}

// One pass with the handler on a thread of its own while this thread reads and parses.
// The handler sees the same events in the same order as in a pass on one thread, and
// the pass ends the same way: a handler's exception ends it where the handler threw, and
// otherwise a parsing error once the handler has had every event before it.
template <typename Feed> qint64 readAlongside(XmlEventHandler& handler, int maximumDepth, Feed&& feed)
{
    // Asked before the handler's thread starts.
    const ExpatPass::Settings settings = ExpatPass::Settings::of(handler, maximumDepth);
    EventQueue queue;
    std::exception_ptr handlerFailure;
    std::thread worker;
    try {
        worker = std::thread([&] { deliver(queue, handler, settings.maximumDepth, handlerFailure); });
    } catch (const std::system_error&) {
        // No thread to be had: the pass runs here.
        HandlerSink sink(handler, settings.maximumDepth);
        ExpatPass pass(sink, settings);
        return feed(pass);
    }
    qint64 scanned = 0;
    std::exception_ptr parseFailure;
    {
        QueueSink sink(queue);
        try {
            ExpatPass pass(sink, settings);
            scanned = feed(pass);
        } catch (...) {
            parseFailure = std::current_exception();
        }
        // The events read before a parsing error still reach the handler.
        sink.send();
    }
    queue.finish();
    worker.join();
    if (handlerFailure)
        std::rethrow_exception(handlerFailure);
    if (parseFailure)
        std::rethrow_exception(parseFailure);
    return scanned;
}

// One pass on this thread.
template <typename Fill> qint64 readHere(XmlEventHandler& handler, int maximumDepth, Fill&& fill)
{
    const ExpatPass::Settings settings = ExpatPass::Settings::of(handler, maximumDepth);
    HandlerSink sink(handler, settings.maximumDepth);
    ExpatPass pass(sink, settings);
    return feedPieces(pass, std::forward<Fill>(fill));
}

// From this size on a pass is worth a second thread.
constexpr qint64 alongsideFrom = 1024 * 1024;

} // namespace

qint64 XmlEventReader::read(const QByteArray& data, XmlEventHandler& handler, int maximumDepth)
{
    return readHere(handler, maximumDepth, memoryPieces(data));
}

qint64 XmlEventReader::read(QIODevice& device, XmlEventHandler& handler, int maximumDepth)
{
    return readHere(handler, maximumDepth, devicePieces(device));
}

qint64 XmlEventReader::readAlongside(const QByteArray& data, XmlEventHandler& handler, int maximumDepth)
{
    if (data.size() < alongsideFrom)
        return read(data, handler, maximumDepth);
    return wl::readAlongside(
        handler, maximumDepth, [&](ExpatPass& pass) { return feedPieces(pass, memoryPieces(data)); });
}

qint64 XmlEventReader::readAlongside(QIODevice& device, XmlEventHandler& handler, int maximumDepth)
{
    if (device.isSequential() || device.size() - device.pos() < alongsideFrom)
        return read(device, handler, maximumDepth);
    return wl::readAlongside(
        handler, maximumDepth, [&](ExpatPass& pass) { return feedPieces(pass, devicePieces(device)); });
}

} // namespace wl
