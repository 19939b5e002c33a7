/*
 * Writes device lists, file lists and listing failures as JSON in a single pass. Each public
 * function fills one JsonOut, whose chained calls append to the same buffer, and then moves the
 * text out with take. Keys and punctuation go through raw, which escapes nothing, so text from the
 * records has to go through string for the JSON to stay valid.
 */
#include "engine/JsonText.h"

#include <charconv>

namespace wl::engine {

namespace {

// Listings are the hot path (a navigator folder can hold thousands of entries), so the texts
// are written directly rather than through a document tree.
class JsonOut {
public:
    // Moves the buffer out, so it has to be the last call on a writer.
    std::string take() { return std::move(m_text); }

    JsonOut& raw(std::string_view text)
    {
        m_text.append(text);
        return *this;
    }

    template<typename Integer>
    JsonOut& number(Integer value)
    {
        // The longest 64-bit values take 20 characters (-9223372036854775808), so to_chars cannot
        // run out of room. It writes no terminator, hence the append up to its end pointer.
        char buffer[24];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        m_text.append(buffer, end);
        return *this;
    }

    JsonOut& boolean(bool value) { return raw(value ? "true" : "false"); }

    // A JSON string; bytes that are not well-formed UTF-8 become U+FFFD, one per bad byte.
    JsonOut& string(std::string_view text)
    {
        m_text.push_back('"');
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t size = text.size();
        for (std::size_t i = 0; i < size;) {
            const unsigned char c = bytes[i];
            if (c < 0x80) {
                escapeAscii(c);
                ++i;
                continue;
            }
            const std::size_t length = sequenceLength(bytes + i, size - i);
            // Stepping one byte on, rather than past the whole broken sequence, keeps valid text
            // that follows: E2 82 41 gives two U+FFFD and then A.
            if (length == 0) {
                m_text.append("\xEF\xBF\xBD");
                ++i;
                continue;
            }
            m_text.append(text.substr(i, length));
            i += length;
        }
        m_text.push_back('"');
        return *this;
    }

private:
    // Escapes what JSON forbids in raw form inside a string: the quote, the backslash and control
    // characters below 0x20. 0x7F is permitted and stays as it is.
    void escapeAscii(unsigned char c)
    {
        switch (c) {
        case '"': m_text.append("\\\""); return;
        case '\\': m_text.append("\\\\"); return;
        case '\b': m_text.append("\\b"); return;
        case '\f': m_text.append("\\f"); return;
        case '\n': m_text.append("\\n"); return;
        case '\r': m_text.append("\\r"); return;
        case '\t': m_text.append("\\t"); return;
        default: break;
        }
        if (c < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            m_text.append(escaped, sizeof escaped);
            return;
        }
        m_text.push_back(char(c));
    }

    // Length of the well-formed UTF-8 sequence starting at s (lead byte >= 0x80), 0 if none:
    // no overlong forms, no surrogates, nothing above U+10FFFF.
    static std::size_t sequenceLength(const unsigned char* s, std::size_t available)
    {
        // The bound is tested before the byte is read, so a sequence cut off at the end of the
        // text yields 0 instead of a read past it.
        auto continuation = [&](std::size_t at, unsigned char low = 0x80, unsigned char high = 0xBF) {
            return at < available && s[at] >= low && s[at] <= high;
        };
        const unsigned char lead = s[0];
        // C0 and C1 could start only overlong forms, and 80 to BF are continuation bytes; as leads
        // they fall through to the final return.
        if (lead >= 0xC2 && lead <= 0xDF)
            return continuation(1) ? 2 : 0;
        // A second byte below A0 would encode a value under U+0800, which fits in two bytes.
        if (lead == 0xE0)
            return continuation(1, 0xA0) && continuation(2) ? 3 : 0;
        if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
            return continuation(1) && continuation(2) ? 3 : 0;
        // ED A0 80 would be U+D800, the first surrogate, so the second byte stops at 9F.
        if (lead == 0xED)
            return continuation(1, 0x80, 0x9F) && continuation(2) ? 3 : 0;
        // With a second byte below 90 the value would lie under U+10000 and fit in three bytes.
        if (lead == 0xF0)
            return continuation(1, 0x90) && continuation(2) && continuation(3) ? 4 : 0;
        if (lead >= 0xF1 && lead <= 0xF3)
            return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
        // F4 90 80 80 would be U+110000, one past the last code point.
        if (lead == 0xF4)
            return continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3) ? 4 : 0;
        return 0;
    }

    std::string m_text;
};

} // namespace

std::string devicesJson(const std::vector<DeviceRecord>& devices)
{
    JsonOut out;
    out.raw("[");
    for (std::size_t d = 0; d < devices.size(); ++d) {
        const DeviceRecord& device = devices[d];
        // The comma goes before entries from the second one on, so an empty list comes out as [].
        out.raw(d ? ",{\"id\":" : "{\"id\":").number(device.id);
        out.raw(",\"name\":").string(device.name);
        out.raw(",\"manufacturer\":").string(device.manufacturer);
        out.raw(",\"model\":").string(device.model);
        out.raw(",\"serialNumber\":").string(device.serialNumber);
        out.raw(",\"storage\":[");
        for (std::size_t s = 0; s < device.storages.size(); ++s) {
            const StorageRecord& storage = device.storages[s];
            out.raw(s ? ",{\"id\":" : "{\"id\":").number(storage.id);
            out.raw(",\"description\":").string(storage.description);
            out.raw(",\"freeSpace\":").number(storage.freeSpace);
            out.raw(",\"maxCapacity\":").number(storage.maxCapacity).raw("}");
        }
        out.raw("],\"mtpSupport\":{\"mtpVersion\":").string(device.mtpVersion);
        out.raw(",\"deviceVersion\":").string(device.deviceVersion);
        out.raw(",\"vendorExtension\":").string(device.vendorExtension).raw("}");
        out.raw(",\"vendorId\":").number(device.vendorId).raw("}");
    }
    out.raw("]");
    return out.take();
}

std::string filesJson(const std::vector<FileRecord>& files)
{
    JsonOut out;
    out.raw("[");
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileRecord& file = files[i];
        out.raw(i ? ",{\"id\":" : "{\"id\":").number(file.id);
        out.raw(",\"parentId\":").number(file.parentId);
        out.raw(",\"storageId\":").number(file.storageId);
        out.raw(",\"name\":").string(file.name);
        out.raw(",\"size\":").number(file.size);
        out.raw(",\"isFolder\":").boolean(file.isFolder);
        out.raw(",\"modTime\":").number(file.modTime).raw("}");
    }
    out.raw("]");
    return out.take();
}

// An object where filesJson gives an array, so the two answers to a listing can be told apart by
// their outermost type.
std::string listFailureJson(const ListFailure& failure)
{
    JsonOut out;
    out.raw("{\"error\":").string(failure.error).raw(",\"message\":").string(failure.message).raw("}");
    return out.take();
}

} // namespace wl::engine
