/*
 * Turns the bytes of a binary model layer (signature "PXR-USDC") into a UsdLayer of prims and
 * properties. CrateReader checks the header and the table of contents, then loads the tables of
 * tokens, strings, fields, field sets and paths, which refer to one another by index. buildLayer
 * comes last: it walks the specs, looks up their paths and fields in those tables and decodes a
 * value only when a spec needs it. Tokens must be loaded before paths, whose names are made from
 * them. Cursor checks ranges of the file as they are read, and one Budget is drawn down by all
 * steps. An inconsistency found on the way throws UsdReadError, so the caller gets no half-built
 * layer.
 */
#include "vehicles/usd/UsdcCrateReader.h"

#include "vehicles/usd/UsdReadError.h"

#include <lz4.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <type_traits>

namespace wl::usd {

namespace {

// Gives these errors one form: damaged("the path tree is malformed") throws "The model file is
// damaged: the path tree is malformed.", so the detail starts in lower case and has no full stop.
// Being noreturn, it lets a check stand as a plain if with no return behind it.
[[noreturn]] void damaged(const std::string& what)
{
    throw UsdReadError("The model file is damaged: " + what + ".");
}

// LZ4 cannot expand a byte into more than 255, so no honest block claims more than this.
constexpr quint64 maxExpansion = 255;
// The ceiling for one decompressed block, 256 MiB. It also keeps output sizes within the int that
// LZ4 takes.
constexpr quint64 maxDecompressed = quint64(256) << 20;
// An array with fewer elements is read as plain numbers even when its compressed bit is set.
constexpr quint64 minCompressedArraySize = 16;
// Applied twice: readPaths counts levels while it walks the tree, and buildLayer counts the
// slashes of the finished path.
constexpr int maxPathDepth = 128;

// What the reader may make of a file, in bytes: every buffer, number, token, path and text it
// creates from a count or size the file states is charged here before it is allocated. A few
// bytes can claim huge counts (LZ4 turns one byte into up to 255, and the integer coding packs
// four values into a byte), so the file's own size bounds the work. An honest model stays far
// below this (its points and normals are stored uncompressed); the floor leaves small files
// room for what compresses well.
constexpr quint64 budgetPerFileByte = 32;
constexpr quint64 budgetFloor = quint64(16) << 20;
constexpr quint64 valueCost = sizeof(double); // a number or index as the layer keeps it
constexpr quint64 textCost = sizeof(std::string); // a token, path or text before its characters

// The allowance only goes down: releasing a temporary buffer gives nothing back, so it bounds the
// total work and not just the memory in use at one time. A file of 1 MiB starts with 32 MiB + 16
// MiB = 48 MiB.
class Budget {
public:
    explicit Budget(quint64 fileSize)
        : m_left(fileSize * budgetPerFileByte + budgetFloor)
    {
    }

    void charge(quint64 bytes)
    {
        if (bytes > m_left)
            damaged("it claims more data than a file of its size can hold");
        m_left -= bytes;
    }
    // Dividing what is left, instead of multiplying the count, keeps a huge count from wrapping
    // round: 2^61 values at 8 bytes would multiply to 0 and pass as free. The cost must not be
    // zero.
    void chargeValues(quint64 count, quint64 cost = valueCost)
    {
        if (count > m_left / cost)
            damaged("it claims more data than a file of its size can hold");
        m_left -= count * cost;
    }

private:
    quint64 m_left;
};

// The values are the type numbers found in bits 48 to 55 of a packed value (see typeOf), so the
// order of the entries is part of the file format and nothing can be inserted or moved.
// numberLayout also relies on the twelve vector types forming one unbroken run.
enum class CrateType : int {
    boolean = 1,
    uchar,
    int32,
    uint32,
    int64,
    uint64,
    half,
    float32,
    float64,
    string,
    token,
    assetPath,
    matrix2d,
    matrix3d,
    matrix4d,
    quatd,
    quatf,
    quath,
    vec2d,
    vec2f,
    vec2h,
    vec2i,
    vec3d,
    vec3f,
    vec3h,
    vec3i,
    vec4d,
    vec4f,
    vec4h,
    vec4i,
    dictionary,
    tokenListOp,
    stringListOp,
    pathListOp,
    referenceListOp,
    intListOp,
    int64ListOp,
    uintListOp,
    uint64ListOp,
    pathVector,
    tokenVector,
    specifier,
    permission,
    variability,
    variantSelectionMap,
    timeSamples,
    payload,
    doubleVector,
    layerOffsetVector,
    stringVector,
};

enum class Scalar { none, f16, f32, f64, i32, u8, u32, i64, u64 };

// One element takes scalarSize(scalar) * components bytes in a plain array: 4 * 3 = 12 for a
// vec3f.
struct NumberLayout {
    Scalar scalar = Scalar::none;
    int components = 0; // numbers per element; 0: not a number type
    bool quaternion = false;
};

// Single numbers, matrices and quaternions are listed; vectors are worked out from their position
// below. For the remaining types the result has 0 components, which makes readValue return an
// empty value.
NumberLayout numberLayout(int type)
{
    switch (CrateType(type)) {
    case CrateType::boolean:
    case CrateType::uchar:
        return { Scalar::u8, 1 };
    case CrateType::int32:
        return { Scalar::i32, 1 };
    case CrateType::uint32:
        return { Scalar::u32, 1 };
    case CrateType::int64:
        return { Scalar::i64, 1 };
    case CrateType::uint64:
        return { Scalar::u64, 1 };
    case CrateType::half:
        return { Scalar::f16, 1 };
    case CrateType::float32:
        return { Scalar::f32, 1 };
    case CrateType::float64:
        return { Scalar::f64, 1 };
    case CrateType::matrix2d:
        return { Scalar::f64, 4 };
    case CrateType::matrix3d:
        return { Scalar::f64, 9 };
    case CrateType::matrix4d:
        return { Scalar::f64, 16 };
    case CrateType::quatd:
        return { Scalar::f64, 4, true };
    case CrateType::quatf:
        return { Scalar::f32, 4, true };
    case CrateType::quath:
        return { Scalar::f16, 4, true };
    default:
        break;
    }
    // The vector types run d, f, h, i for two components, then for three, then for four, so the
    // position in the run gives both answers. For vec3f (24, with vec2d at 19) it is 5: 5 % 4 = 1
    // picks f32, and 2 + 5 / 4 = 3 components.
    int type0 = type - int(CrateType::vec2d);
    if (type0 >= 0 && type0 < 12) {
        static constexpr Scalar scalars[] = { Scalar::f64, Scalar::f32, Scalar::f16, Scalar::i32 };
        return { scalars[type0 % 4], 2 + type0 / 4 };
    }
    return {};
}

// Gives 0 only for none. readNumbers divides by a size made from this, so it must be given layouts
// that have a real scalar.
int scalarSize(Scalar scalar)
{
    switch (scalar) {
    case Scalar::u8:
        return 1;
    case Scalar::f16:
        return 2;
    case Scalar::f32:
    case Scalar::i32:
    case Scalar::u32:
        return 4;
    case Scalar::f64:
    case Scalar::i64:
    case Scalar::u64:
        return 8;
    case Scalar::none:
        break;
    }
    return 0;
}

// Rebuilds the number from sign, 5-bit exponent and 10-bit mantissa; 0x400 is the leading one that
// normal numbers leave out. For 0xC000 the exponent is 16 and the mantissa 0: 1024 * 2^(16 - 25) =
// 2, and the sign bit makes it -2.
double halfToDouble(quint16 bits)
{
    int sign = bits >> 15;
    int exponent = (bits >> 10) & 0x1F;
    int mantissa = bits & 0x3FF;
    double value;
    // Exponent 0 means zero or a subnormal, which has no implied leading one: mantissa 1 is 2^-24.
    if (exponent == 0)
        value = std::ldexp(double(mantissa), -24);
    else if (exponent == 31)
        value = mantissa ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    else
        value = std::ldexp(double(mantissa | 0x400), exponent - 25);
    // The sign is applied last so that zero and infinity get it too.
    return sign ? -value : value;
}

// Values in the file need not be aligned for T, so they are copied out instead of read through a
// cast pointer. The bytes are taken in the machine's own order. The caller must have made sure
// that sizeof(T) bytes are there.
template <class T> T load(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// Every number becomes a double, the one form the layer keeps. 64-bit integers beyond 2^53 are
// rounded by this; the narrower types fit exactly.
double loadScalar(Scalar scalar, const char* at)
{
    switch (scalar) {
    case Scalar::u8:
        return quint8(*at);
    case Scalar::f16:
        return halfToDouble(load<quint16>(at));
    case Scalar::f32:
        return load<float>(at);
    case Scalar::f64:
        return load<double>(at);
    case Scalar::i32:
        return load<qint32>(at);
    case Scalar::u32:
        return load<quint32>(at);
    case Scalar::i64:
        return double(load<qint64>(at));
    case Scalar::u64:
        return double(load<quint64>(at));
    case Scalar::none:
        break;
    }
    return 0;
}

// A bounded view of the file: every read is checked against the range it was made for.
class Cursor {
public:
    // Only the pointer `where` is kept for later messages, so the text must outlive the cursor;
    // string literals do.
    Cursor(const QByteArray& bytes, quint64 begin, quint64 end, const char* where)
        : m_data(bytes.constData())
        , m_pos(begin)
        , m_end(end)
        , m_where(where)
    {
        if (begin > end || end > quint64(bytes.size()))
            damaged(std::string("the ") + where + " lies outside the file");
    }

    quint64 position() const { return m_pos; }
    quint64 remaining() const { return m_end - m_pos; }
    // Only the end is checked, so a seek may go back before the place the cursor was made at, as
    // the jumps of time samples may need. Seeking to the very end is allowed and leaves nothing to
    // read.
    void seek(quint64 at)
    {
        if (at > m_end)
            damaged(std::string("an offset in the ") + m_where + " points outside it");
        m_pos = at;
    }
    // The size comes from the file, so it is compared with what remains; m_pos + size could wrap
    // round. The result points into the file's own bytes and is not a copy.
    const char* take(quint64 size)
    {
        if (size > remaining())
            damaged(std::string("the ") + m_where + " is cut short");
        const char* at = m_data + m_pos;
        m_pos += size;
        return at;
    }
    template <class T> T read() { return load<T>(take(sizeof(T))); }
    // A count of elements of `elementSize` bytes each that must still fit in what is left.
    quint64 readCount(quint64 elementSize)
    {
        // The count itself is consumed first, so it is measured against what lies behind it: with
        // 24 bytes left and 8-byte elements, 3 is accepted and 4 is not.
        quint64 count = read<quint64>();
        if (elementSize > 0 && count > remaining() / elementSize)
            damaged(std::string("a count in the ") + m_where + " is larger than the data behind it");
        return count;
    }

private:
    const char* m_data;
    quint64 m_pos;
    quint64 m_end;
    const char* m_where;
};

// The first byte counts the chunks: 0 means that the rest is a single LZ4 block, otherwise each
// chunk follows its own 4-byte size. With `exact`, the output must have wantedSize bytes; without
// it, wantedSize is an upper bound and the size of the result tells how much came out.
std::vector<char> decompress(
    Budget& budget, const char* source, quint64 sourceSize, quint64 wantedSize, bool exact)
{
    if (sourceSize == 0)
        damaged("a compressed block is empty");
    // Callers that do not know the size pass a worst case. Cutting it to what the source could
    // yield keeps buffer and charge in proportion to the stored bytes: 10 of them allow at most 10
    // * 255 + 64 = 2614.
    if (!exact)
        wantedSize = std::min({ wantedSize, sourceSize * maxExpansion + 64, maxDecompressed });
    if (wantedSize > maxDecompressed || wantedSize > sourceSize * maxExpansion + 64)
        damaged("a compressed block claims more data than it can hold");
    // Charged before the buffer is made, so that a refused claim allocates nothing.
    budget.charge(wantedSize);
    std::vector<char> out(wantedSize);
    int chunks = quint8(source[0]);
    quint64 produced = 0;
    if (chunks == 0) {
        // The decoder writes no more than the capacity it is given and returns a negative number
        // for malformed input.
        int result = LZ4_decompress_safe(source + 1, out.data(), int(sourceSize - 1), int(wantedSize));
        if (result < 0)
            damaged("a compressed block cannot be decompressed");
        produced = quint64(result);
    } else {
        quint64 at = 1;
        for (int i = 0; i < chunks; ++i) {
            if (sourceSize - at < 4)
                damaged("a compressed block is cut short");
            qint32 chunkSize = load<qint32>(source + at);
            at += 4;
            if (chunkSize <= 0 || quint64(chunkSize) > sourceSize - at)
                damaged("a compressed block is cut short");
            // Chunks are unpacked one behind the other, so the capacity shrinks by what the
            // earlier ones produced.
            int result = LZ4_decompress_safe(source + at, out.data() + produced, chunkSize, int(wantedSize - produced));
            if (result < 0)
                damaged("a compressed block cannot be decompressed");
            produced += quint64(result);
            at += quint64(chunkSize);
        }
    }
    if (exact ? produced != wantedSize : produced > wantedSize)
        damaged("a compressed block holds a different amount of data than stated");
    // Drops the unused tail of a worst-case buffer; readCompressedInts takes the size of the
    // result as the end of its data.
    out.resize(produced);
    return out;
}

// The integer coding of the crate: a common delta, two-bit codes per value, then the deltas
// that are not the common one in 1, 2 or 4 bytes (8-bit, 16-bit, 32-bit for 32-bit values;
// 16, 32, 64 for 64-bit values).
template <class Int> std::vector<Int> readCompressedInts(Budget& budget, Cursor& cursor, quint64 count)
{
    using SInt = std::make_signed_t<Int>;
    using Small = std::conditional_t<sizeof(Int) == 4, qint8, qint16>;
    using Medium = std::conditional_t<sizeof(Int) == 4, qint16, qint32>;
    // The block is preceded by its compressed size, so the cursor ends up right behind it whatever
    // the block holds. Callers rely on this to read several blocks in a row.
    quint64 compressedSize = cursor.read<quint64>();
    if (compressedSize > cursor.remaining())
        damaged("a block of integers runs past its section");
    const char* compressed = cursor.take(compressedSize);
    // Two bits of code per value must fit in what a block can decompress to.
    if (count > std::min(maxDecompressed, compressedSize * maxExpansion + 64) * 4)
        damaged("a block of integers claims more values than it can hold");
    // Each value is kept (as an index or a number) by whoever asked for the block.
    budget.chargeValues(count);
    // Two bits per value, rounded up to whole bytes: 5 values need 10 bits, so 2 bytes. For 32-bit
    // values the worst case below is then 4 + 2 + 5 * 4 = 26 bytes, with every delta stored in
    // full.
    const quint64 codesSize = (count * 2 + 7) / 8;
    const quint64 maxEncoded = sizeof(Int) + codesSize + count * sizeof(Int);
    std::vector<char> encoded = decompress(budget, compressed, compressedSize, maxEncoded, false);
    // The codes of all values must be there before the values are made.
    if (encoded.size() < sizeof(Int) + codesSize)
        damaged("a block of integers is cut short");
    const char* p = encoded.data();
    const char* end = p + encoded.size();
    SInt common = load<SInt>(p);
    const char* codes = p + sizeof(Int);
    const char* values = codes + codesSize;
    std::vector<Int> out(count);
    // The sum starts at 0, so the first delta is the first value itself.
    SInt previous = 0;
    // The argument only carries the type. Each call reads one signed delta of that width, moves
    // `values` past it and widens it with its sign, so the calls must follow the order of the
    // codes.
    auto take = [&](auto tag) {
        using T = decltype(tag);
        if (end - values < qsizetype(sizeof(T)))
            damaged("a block of integers is cut short");
        T value = load<T>(values);
        values += sizeof(T);
        return SInt(value);
    };
    for (quint64 i = 0; i < count; ++i) {
        // Four codes share a byte, the first in the lowest bits. With a common delta of 1, the
        // code byte 0x41 and the small deltas 5 and -2, the codes are 1, 0, 0, 1 and the values
        // come out as 5, 6, 7, 5.
        int code = (quint8(codes[i / 4]) >> (2 * (i % 4))) & 3;
        SInt delta = code == 0 ? common : code == 1 ? take(Small {}) : code == 2 ? take(Medium {}) : take(SInt {});
        // Added as unsigned numbers because those wrap round in a defined way, while overflow of
        // signed ones is undefined.
        previous = SInt(std::make_unsigned_t<SInt>(previous) + std::make_unsigned_t<SInt>(delta));
        out[i] = Int(previous);
    }
    return out;
}

// A name, as an index into the token table, and a packed value that stays undecoded until
// buildLayer wants it.
struct Field {
    quint32 token = 0;
    // Bit 63 marks an array, bit 62 an inlined value and bit 61 a compressed one; bits 48 to 55
    // hold the CrateType and the low 48 bits the payload, which is either the value itself or its
    // offset in the file.
    quint64 rep = 0;
};

// Serves one call of read(): the tables are filled and the budget is spent on the way. It refers
// to the caller's bytes without copying them, so they must outlive it.
class CrateReader {
public:
    explicit CrateReader(const QByteArray& bytes)
        : m_bytes(bytes)
        , m_budget(quint64(bytes.size()))
    {
    }

    UsdLayer read()
    {
        readBootstrapAndSections();
        readTokens();
        readStrings();
        readFields();
        readFieldSets();
        readPaths();
        return buildLayer();
    }

private:
    struct Section {
        quint64 start = 0;
        quint64 size = 0;
    };

    void readBootstrapAndSections()
    {
        // The size is tested first because the comparison and the header cursor both count on
        // those bytes being there.
        if (m_bytes.size() < 88 || std::memcmp(m_bytes.constData(), "PXR-USDC", 8) != 0)
            throw UsdReadError("This is not a binary model layer (its \"PXR-USDC\" signature is missing).");
        Cursor boot(m_bytes, 8, 88, "file header");
        m_major = quint8(*boot.take(1));
        m_minor = quint8(*boot.take(1));
        m_patch = quint8(*boot.take(1));
        // Passing over five bytes brings the cursor to byte 16 (8 + 3 + 5), where the offset of
        // the table of contents lies.
        boot.take(5);
        if (m_major != 0 || m_minor < 7 || m_minor > 10)
            throw UsdReadError("The binary model layer has version " + std::to_string(m_major) + "."
                + std::to_string(m_minor) + "." + std::to_string(m_patch)
                + ", which this program cannot read (versions 0.7.0 to 0.10.0 are supported).");
        quint64 tocOffset = boot.read<quint64>();
        if (tocOffset < 88 || tocOffset >= quint64(m_bytes.size()))
            damaged("its table of contents lies outside the file");
        Cursor toc(m_bytes, tocOffset, quint64(m_bytes.size()), "table of contents");
        // An entry takes 32 bytes: 16 for the name, 8 for the start and 8 for the size.
        quint64 count = toc.readCount(32);
        for (quint64 i = 0; i < count; ++i) {
            const char* nameBytes = toc.take(16);
            // A name that fills all 16 bytes has no closing zero, so the search for one must stop
            // there.
            std::string name(nameBytes, strnlen(nameBytes, 16));
            // Inside braces the two reads are evaluated from left to right, so the start is read
            // before the size. As ordinary function arguments their order would be open.
            Section section { toc.read<quint64>(), toc.read<quint64>() };
            // The start is tested first so that the subtraction cannot wrap. sectionCursor may
            // then add start and size without overflow.
            if (section.start > quint64(m_bytes.size()) || section.size > quint64(m_bytes.size()) - section.start)
                damaged("its section " + name + " lies outside the file");
            // If a name is repeated, the last entry wins.
            m_sections[name] = section;
        }
    }

    // A section is looked for only when its reader asks for it, so additional sections with other
    // names do no harm.
    Cursor sectionCursor(const char* name)
    {
        auto it = m_sections.find(name);
        if (it == m_sections.end())
            damaged(std::string("its section ") + name + " is missing");
        return Cursor(m_bytes, it->second.start, it->second.start + it->second.size, name);
    }

    void readTokens()
    {
        Cursor cursor = sectionCursor("TOKENS");
        quint64 count = cursor.read<quint64>();
        quint64 uncompressedSize = cursor.read<quint64>();
        quint64 compressedSize = cursor.read<quint64>();
        if (compressedSize > cursor.remaining())
            damaged("the token block runs past its section");
        // Each token takes at least its closing zero byte, so there cannot be more tokens than
        // bytes.
        if (count > uncompressedSize)
            damaged("the token count is larger than the token data");
        // This pays for the string objects; their characters are paid for by the charge in
        // decompress.
        m_budget.chargeValues(count, textCost);
        std::vector<char> text
            = decompress(m_budget, cursor.take(compressedSize), compressedSize, uncompressedSize, true);
        m_tokens.reserve(count);
        size_t start = 0;
        // The bytes a, 0, b, c, 0 with a count of 2 give "a" and "bc". Text with no closing zero
        // does not become a token, and data behind the last counted token is ignored.
        for (size_t i = 0; i < text.size() && m_tokens.size() < count; ++i) {
            if (text[i] == '\0') {
                m_tokens.emplace_back(text.data() + start, i - start);
                start = i + 1;
            }
        }
        if (m_tokens.size() != count)
            damaged("the token data holds fewer tokens than stated");
    }

    // The index is checked here, so callers can pass on what the file states. The reference stays
    // valid because the table does not change after readTokens.
    const std::string& token(quint64 index) const
    {
        if (index >= m_tokens.size())
            damaged("a token index points past the token table");
        return m_tokens[index];
    }

    // A string is stored as the index of a token. The indexes are kept as they are and checked
    // only when string() resolves one.
    void readStrings()
    {
        Cursor cursor = sectionCursor("STRINGS");
        quint64 count = cursor.readCount(4);
        m_budget.chargeValues(count);
        m_strings.reserve(count);
        for (quint64 i = 0; i < count; ++i)
            m_strings.push_back(cursor.read<quint32>());
    }

    const std::string& string(quint64 index) const
    {
        if (index >= m_strings.size())
            damaged("a string index points past the string table");
        return token(m_strings[index]);
    }

    // A field is split over two blocks, the name tokens and the packed values; entry i of one
    // belongs to entry i of the other.
    void readFields()
    {
        Cursor cursor = sectionCursor("FIELDS");
        quint64 count = cursor.read<quint64>();
        std::vector<quint32> tokens = readCompressedInts<quint32>(m_budget, cursor, count);
        quint64 repsSize = cursor.read<quint64>();
        if (repsSize > cursor.remaining())
            damaged("the field values run past their section");
        // Keeps count * 8 within the limit of one block, which allows 33554432 fields.
        if (count > maxDecompressed / 8)
            damaged("the field count is too large");
        std::vector<char> reps = decompress(m_budget, cursor.take(repsSize), repsSize, count * 8, true);
        m_fields.resize(count);
        for (quint64 i = 0; i < count; ++i)
            m_fields[i] = { tokens[i], load<quint64>(reps.data() + i * 8) };
    }

    // The table is a sequence of runs of field indexes, each closed by 0xFFFFFFFF, and a spec
    // names the place where its run starts. In 3, 4, end, 0, end a spec with start 3 has field 0
    // alone.
    void readFieldSets()
    {
        Cursor cursor = sectionCursor("FIELDSETS");
        quint64 count = cursor.read<quint64>();
        m_fieldSets = readCompressedInts<quint32>(m_budget, cursor, count);
    }

    // Entry i is spread over three arrays: the slot its path takes in m_paths, the token of its
    // last element, and its jump. Parents come before their children, so each path is made by
    // extending a finished one.
    void readPaths()
    {
        Cursor cursor = sectionCursor("PATHS");
        quint64 pathCount = cursor.read<quint64>();
        quint64 count = cursor.read<quint64>();
        if (pathCount > count)
            damaged("the path count is larger than the paths stored");
        std::vector<quint32> pathIndexes = readCompressedInts<quint32>(m_budget, cursor, count);
        std::vector<qint32> elementTokens = readCompressedInts<qint32>(m_budget, cursor, count);
        std::vector<qint32> jumps = readCompressedInts<qint32>(m_budget, cursor, count);
        m_budget.chargeValues(pathCount, textCost);
        // Slots that the walk does not fill stay empty, and buildLayer skips specs that name them.
        m_paths.assign(pathCount, std::string());
        // An entry may be used once only, so the walk ends after at most `count` entries even if
        // two jumps lead to the same place.
        std::vector<bool> visited(count, false);
        // The paths are stored as a depth-first walk of the path tree; a jump says where an
        // entry's next sibling is when its first child follows it directly. Walked with an
        // explicit stack so that a crafted file cannot recurse without end.
        // Depth is capped as well: a chain of children would otherwise make paths whose
        // total length grows with the square of the count.
        struct Pending {
            quint64 index;
            std::string parent;
            int depth;
        };
        std::vector<Pending> pending;
        if (count > 0)
            pending.push_back({ 0, std::string(), 0 });
        while (!pending.empty()) {
            auto [current, parent, depth] = std::move(pending.back());
            pending.pop_back();
            while (true) {
                // Both a first child and a sibling without a jump lie directly behind the entry,
                // so one step forward serves both; whether `parent` was changed below makes the
                // difference.
                quint64 index = current++;
                if (index >= count || visited[index])
                    damaged("the path tree is malformed");
                visited[index] = true;
                std::string path;
                // An empty parent marks the top level, where the path is the root and the element
                // token is not looked at.
                if (parent.empty()) {
                    path = "/";
                } else {
                    qint32 element = elementTokens[index];
                    // The sign tells properties from prims. With "points" as token 12 and the
                    // parent "/Mesh", -12 gives "/Mesh.points" and 12 gives "/Mesh/points". The
                    // index is widened before it is negated because the lowest 32-bit number has
                    // no positive counterpart.
                    bool isProperty = element < 0;
                    const std::string& name = token(isProperty ? -qint64(element) : element);
                    m_budget.charge(parent.size() + 1 + name.size());
                    path = isProperty ? parent + "." + name : (parent == "/" ? "/" : parent + "/") + name;
                }
                if (pathIndexes[index] >= pathCount)
                    damaged("a path index points past the path table");
                m_paths[pathIndexes[index]] = path;
                qint32 jump = jumps[index];
                // A positive jump means a child and a sibling, -1 a child only, 0 a sibling only,
                // and other negative numbers neither. With the jumps -1, 2, -2, -2, entry 1 is the
                // child of entry 0, entry 2 the child of entry 1, and entry 3 (1 + 2) the sibling
                // of entry 1.
                bool hasChild = jump > 0 || jump == -1;
                bool hasSibling = jump >= 0;
                if (hasChild) {
                    if (hasSibling) {
                        if (quint64(jump) > count - index)
                            damaged("the path tree is malformed");
                        // Stored before parent and depth change below, since the sibling hangs on
                        // the same parent as this entry and not on the entry itself.
                        pending.push_back({ index + quint64(jump), parent, depth });
                    }
                    parent = path;
                    if (++depth > maxPathDepth)
                        damaged("its prims are nested too deeply");
                }
                if (!hasChild && !hasSibling)
                    break;
            }
        }
    }

    const std::string& path(quint64 index) const
    {
        if (index >= m_paths.size())
            damaged("a path index points past the path table");
        return m_paths[index];
    }

    // ---- values

    static int typeOf(quint64 rep) { return int((rep >> 48) & 0xFF); }
    static bool isArray(quint64 rep) { return rep >> 63; }
    static bool isInlined(quint64 rep) { return (rep >> 62) & 1; }
    static bool isCompressed(quint64 rep) { return (rep >> 61) & 1; }
    // For example, 0x4003000000000007 has bit 62 set, type 3 (int32) and payload 7: the inlined
    // integer 7.
    static quint64 payload(quint64 rep) { return rep & ((quint64(1) << 48) - 1); }

    // A value does not state where it ends, so the view reaches to the end of the file and the
    // reads are checked against that.
    Cursor at(quint64 offset)
    {
        if (offset >= quint64(m_bytes.size()))
            damaged("a value's offset points outside the file");
        return Cursor(m_bytes, offset, quint64(m_bytes.size()), "value data");
    }

    // Takes the value out of the payload itself, with no offset to follow: a single number lies in
    // the low 32 bits, the parts of anything larger in one byte each.
    UsdValue numbersFromInline(const NumberLayout& layout, int type, quint64 bits)
    {
        UsdValue value;
        value.kind = UsdValue::Kind::number;
        value.tupleSize = layout.components;
        if (layout.components == 1) {
            quint32 low = quint32(bits);
            switch (layout.scalar) {
            case Scalar::u8:
                value.numbers.push_back(low & 0xFF);
                break;
            case Scalar::f16:
                value.numbers.push_back(halfToDouble(quint16(low)));
                break;
            case Scalar::f32:
            case Scalar::f64: // an inlined double is stored as a float
                value.numbers.push_back(load<float>(reinterpret_cast<const char*>(&low)));
                break;
            case Scalar::u32:
            case Scalar::u64:
                // Widened without a sign, while the default case below keeps it: 0xFFFFFFFF is
                // 4294967295 here and -1 there.
                value.numbers.push_back(low);
                break;
            default:
                value.numbers.push_back(qint32(low));
                break;
            }
            return value;
        }
        // Small vectors and diagonal matrices are inlined as signed bytes.
        int matrixSide = type == int(CrateType::matrix2d) ? 2
            : type == int(CrateType::matrix3d)            ? 3
            : type == int(CrateType::matrix4d)            ? 4
                                                          : 0;
        // Only the diagonal is stored and the rest is zero. For a matrix4d the bits 0x01010101 put
        // 1 at places 0, 5, 10 and 15, the identity.
        if (matrixSide) {
            value.numbers.assign(size_t(matrixSide * matrixSide), 0.0);
            for (int i = 0; i < matrixSide; ++i)
                value.numbers[size_t(i * matrixSide + i)] = qint8(quint8(bits >> (8 * i)));
            return value;
        }
        // The 48-bit payload has room for six bytes. A vec3f with the bits 0xFF00 becomes (0, -1,
        // 0).
        for (int i = 0; i < layout.components && i < 6; ++i)
            value.numbers.push_back(qint8(quint8(bits >> (8 * i))));
        reorderQuaternions(layout, value);
        return value;
    }

    // Quaternions lie in the file as (x, y, z, w); the layer keeps (w, x, y, z).
    static void reorderQuaternions(const NumberLayout& layout, UsdValue& value)
    {
        if (!layout.quaternion)
            return;
        for (size_t i = 0; i + 3 < value.numbers.size(); i += 4) {
            // w is saved first because the shift overwrites its place, and the others move from
            // the back so that none is lost: (0, 0, 0, 1) becomes (1, 0, 0, 0).
            double w = value.numbers[i + 3];
            value.numbers[i + 3] = value.numbers[i + 2];
            value.numbers[i + 2] = value.numbers[i + 1];
            value.numbers[i + 1] = value.numbers[i];
            value.numbers[i] = w;
        }
    }

    // Handles the four ways numbers are stored: inlined, single at an offset, as a compressed
    // array and as a plain array. The layout must have components, as readValue ensures; otherwise
    // elementSize would be 0 and the division below would fail.
    UsdValue readNumbers(const NumberLayout& layout, quint64 rep)
    {
        const int type = typeOf(rep);
        if (isInlined(rep))
            return numbersFromInline(layout, type, payload(rep));
        UsdValue value;
        value.kind = UsdValue::Kind::number;
        value.tupleSize = layout.components;
        value.isArray = isArray(rep);
        const int size = scalarSize(layout.scalar);
        const quint64 elementSize = quint64(size * layout.components);
        if (!value.isArray) {
            Cursor cursor = at(payload(rep));
            const char* data = cursor.take(elementSize);
            for (int i = 0; i < layout.components; ++i)
                value.numbers.push_back(loadScalar(layout.scalar, data + i * size));
            reorderQuaternions(layout, value);
            return value;
        }
        // Offset 0 is the file's signature, so it cannot be where an array lies and is free to
        // mean an empty one.
        if (payload(rep) == 0)
            return value; // an empty array
        Cursor cursor = at(payload(rep));
        quint64 count = cursor.read<quint64>();
        if (isCompressed(rep) && layout.components == 1 && count >= minCompressedArraySize) {
            readCompressedNumbers(cursor, layout.scalar, count, value.numbers);
            return value;
        }
        // Comes before the products below, which therefore cannot overflow. 1000 elements of vec3f
        // need 12000 bytes in the file and are charged as 3000 numbers, 24000 bytes.
        if (count > cursor.remaining() / elementSize)
            damaged("an array is longer than the data behind it");
        // Many properties may name the same array: each reading is paid for.
        m_budget.chargeValues(count * quint64(layout.components));
        const char* data = cursor.take(count * elementSize);
        value.numbers.resize(count * quint64(layout.components));
        for (size_t i = 0; i < value.numbers.size(); ++i)
            value.numbers[i] = loadScalar(layout.scalar, data + i * size_t(size));
        reorderQuaternions(layout, value);
        return value;
    }

    // `out` needs no charge of its own here: readCompressedInts already charges each value at 8
    // bytes, the size of the double it becomes.
    void readCompressedNumbers(Cursor& cursor, Scalar scalar, quint64 count, std::vector<double>& out)
    {
        if (scalar == Scalar::i32 || scalar == Scalar::u32) {
            // Signed and unsigned arrays share this coding; the cast to qint32 below brings
            // negative numbers back.
            auto ints = readCompressedInts<quint32>(m_budget, cursor, count);
            out.reserve(count);
            for (quint32 v : ints)
                out.push_back(scalar == Scalar::i32 ? double(qint32(v)) : double(v));
            return;
        }
        if (scalar == Scalar::i64 || scalar == Scalar::u64) {
            auto ints = readCompressedInts<quint64>(m_budget, cursor, count);
            out.reserve(count);
            for (quint64 v : ints)
                out.push_back(scalar == Scalar::i64 ? double(qint64(v)) : double(v));
            return;
        }
        if (scalar != Scalar::f16 && scalar != Scalar::f32 && scalar != Scalar::f64)
            damaged("an array of this type cannot be compressed");
        char code = cursor.read<char>();
        if (code == 'i') {
            // With this code the floating-point numbers are stored as 32-bit signed whole numbers.
            auto ints = readCompressedInts<quint32>(m_budget, cursor, count);
            out.reserve(count);
            for (quint32 v : ints)
                out.push_back(double(qint32(v)));
        } else if (code == 't') {
            // With this code a table of values in the array's own scalar type comes first,
            // uncompressed, followed by a compressed index for each element. The table 0.5, 1.0
            // and indexes that begin 1, 0, 1 give 1.0, 0.5, 1.0.
            quint32 tableSize = cursor.read<quint32>();
            const int size = scalarSize(scalar);
            if (tableSize > cursor.remaining() / quint64(size))
                damaged("a value table is longer than the data behind it");
            m_budget.chargeValues(tableSize);
            const char* table = cursor.take(quint64(tableSize) * quint64(size));
            auto indexes = readCompressedInts<quint32>(m_budget, cursor, count);
            out.reserve(count);
            for (quint32 index : indexes) {
                if (index >= tableSize)
                    damaged("an array refers past its value table");
                out.push_back(loadScalar(scalar, table + quint64(index) * quint64(size)));
            }
        } else {
            damaged("a compressed array has an unknown coding");
        }
    }

    // Token, string and asset values, single or as arrays; paths by their index.
    UsdValue readTexts(quint64 rep, int type)
    {
        UsdValue value;
        value.kind = UsdValue::Kind::text;
        // Strings take one step more than tokens, through the string table. The charge comes
        // before the caller copies the text, so a long text that is named often is paid for each
        // time.
        auto name = [&](quint64 index) -> const std::string& {
            const std::string& text = type == int(CrateType::string) || type == int(CrateType::stringVector)
                ? string(index)
                : token(index);
            m_budget.chargeValues(1, textCost + text.size());
            return text;
        };
        bool vectorType = type == int(CrateType::tokenVector) || type == int(CrateType::stringVector);
        if (!isArray(rep) && !vectorType) {
            // A single value is one index, held either in the payload or as four bytes at the
            // offset.
            quint64 index = isInlined(rep) ? quint32(payload(rep)) : at(payload(rep)).read<quint32>();
            value.texts.push_back(name(index));
            return value;
        }
        value.isArray = true;
        if (payload(rep) == 0 && !vectorType)
            return value;
        Cursor cursor = at(payload(rep));
        quint64 count = cursor.readCount(4);
        for (quint64 i = 0; i < count; ++i)
            value.texts.push_back(name(cursor.read<quint32>()));
        return value;
    }

    // A pathVector is a count followed by path indexes. Other types are read as a list operation:
    // a header byte whose bits tell which such vectors follow it.
    std::vector<std::string> readPathList(quint64 rep)
    {
        std::vector<std::string> paths;
        Cursor cursor = at(payload(rep));
        auto readVector = [&] {
            quint64 count = cursor.readCount(4);
            for (quint64 i = 0; i < count; ++i) {
                const std::string& target = path(cursor.read<quint32>());
                m_budget.chargeValues(1, textCost + target.size());
                paths.push_back(target);
            }
        };
        if (typeOf(rep) == int(CrateType::pathVector)) {
            readVector();
            return paths;
        }
        quint8 header = cursor.read<quint8>();
        // Explicit, added, prepended, appended items are the targets; deleted and ordered
        // items name nothing new and are read past.
        static constexpr quint8 order[] = { 2, 4, 32, 64, 8, 16 };
        // The bits are tried in the order in which their vectors lie in the file, which is not the
        // order of their values. A header of 40 (32 + 8) means a prepended vector and then a
        // deleted one, of which only the first is kept.
        for (quint8 bit : order) {
            if (!(header & bit))
                continue;
            size_t before = paths.size();
            readVector();
            if (bit == 8 || bit == 16)
                paths.resize(before);
        }
        return paths;
    }

    // Chooses the decoder by the value's type. Only time samples call it again, for their first
    // sample, and `depth` limits that to one level.
    UsdValue readValue(quint64 rep, int depth = 0)
    {
        const int type = typeOf(rep);
        if (type == int(CrateType::timeSamples)) {
            if (depth > 0)
                damaged("a time sample holds time samples");
            // Two relative jumps: to the sample times, then to the value list.
            Cursor cursor = at(payload(rep));
            quint64 start = cursor.position();
            // The jump counts from the place where it is itself stored, so `start` is taken before
            // the read. A negative jump turned unsigned wraps round and the sum goes backwards:
            // 1000 with -200 gives 800. A sum past the end is refused by seek.
            cursor.seek(start + quint64(cursor.read<qint64>()));
            // Only read to get past it: the second jump is stored directly behind.
            cursor.read<quint64>(); // the times
            quint64 second = cursor.position();
            cursor.seek(second + quint64(cursor.read<qint64>()));
            quint64 count = cursor.readCount(8);
            if (count == 0)
                return {};
            // The list holds packed values, and the first of them is the sample that is kept.
            return readValue(cursor.read<quint64>(), depth + 1);
        }
        if (type == int(CrateType::token) || type == int(CrateType::string) || type == int(CrateType::assetPath)
            || type == int(CrateType::tokenVector) || type == int(CrateType::stringVector))
            return readTexts(rep, type);
        if (type == int(CrateType::specifier) || type == int(CrateType::variability)
            || type == int(CrateType::permission)) {
            UsdValue value;
            value.kind = UsdValue::Kind::number;
            // These types are small numbers held in the payload, so no offset is followed.
            value.numbers.push_back(quint32(payload(rep)));
            return value;
        }
        if (type == int(CrateType::doubleVector)) {
            UsdValue value;
            value.kind = UsdValue::Kind::number;
            value.isArray = true;
            Cursor cursor = at(payload(rep));
            quint64 count = cursor.readCount(8);
            m_budget.chargeValues(count);
            for (quint64 i = 0; i < count; ++i)
                value.numbers.push_back(cursor.read<double>());
            return value;
        }
        NumberLayout layout = numberLayout(type);
        if (layout.components > 0)
            return readNumbers(layout, rep);
        return {}; // a type a mesh and its materials do not need
    }

    // Entry i of the three arrays describes one spec: its path, the start of its field set and its
    // kind. Prims and properties are written into the layer as their specs come up; classes are
    // noted and taken out at the end.
    UsdLayer buildLayer()
    {
        Cursor cursor = sectionCursor("SPECS");
        quint64 count = cursor.read<quint64>();
        std::vector<quint32> pathIndexes = readCompressedInts<quint32>(m_budget, cursor, count);
        std::vector<quint32> fieldSetIndexes = readCompressedInts<quint32>(m_budget, cursor, count);
        std::vector<quint32> specTypes = readCompressedInts<quint32>(m_budget, cursor, count);
        UsdLayer layer;
        layer.root.path = "/";
        std::set<std::string> classPaths;
        for (quint64 i = 0; i < count; ++i) {
            const std::string& specPath = path(pathIndexes[i]);
            // Specs may share one long path: each one's walk along it is paid for.
            m_budget.charge(specPath.size());
            if (specPath.empty() || specPath.find('{') != std::string::npos)
                continue; // variant contents are not chosen here
            // A token may itself contain a slash, so a path can have more levels than readPaths
            // counted for it.
            if (std::count(specPath.begin(), specPath.end(), '/') > maxPathDepth)
                damaged("its prims are nested too deeply");
            std::vector<Field> fields;
            for (quint64 f = fieldSetIndexes[i];; ++f) {
                // Tested at each step, so it catches both a start beyond the table and a run
                // without its end mark.
                if (f >= m_fieldSets.size())
                    damaged("a field set runs past the field set table");
                if (m_fieldSets[f] == 0xFFFFFFFFu)
                    break;
                if (m_fieldSets[f] >= m_fields.size())
                    damaged("a field index points past the field table");
                // Specs may share one long field set: each walk through it is paid for.
                m_budget.chargeValues(1, sizeof(Field));
                fields.push_back(m_fields[m_fieldSets[f]]);
            }
            switch (specTypes[i]) {
            case 7: // the layer itself
                for (const Field& field : fields) {
                    if (token(field.token) == "upAxis") {
                        UsdValue axis = readValue(field.rep);
                        // Only the exact text "Z" selects Z; anything else, an empty text
                        // included, means Y.
                        layer.upAxis = axis.firstText() == "Z" ? 'Z' : 'Y';
                    }
                }
                break;
            case 6: { // a prim
                UsdPrim& prim = layer.primForWriting(specPath);
                // "active" and "specifier" are taken straight from the payload without readValue.
                // An "active" that is not inlined counts as true, and a specifier of 2 marks a
                // class.
                for (const Field& field : fields) {
                    const std::string& name = token(field.token);
                    if (name == "typeName")
                        prim.typeName = readValue(field.rep).firstText();
                    else if (name == "active")
                        prim.active = isInlined(field.rep) ? (payload(field.rep) & 1) != 0 : true;
                    else if (name == "specifier" && payload(field.rep) == 2)
                        classPaths.insert(specPath);
                }
                break;
            }
            case 1: // an attribute
            case 8: { // a relationship
                // Splits at the last dot: "/Mesh.points" gives the prim "/Mesh" and the property
                // "points". If a slash follows that dot, the path does not end in a property name
                // and the spec is skipped.
                size_t dot = specPath.rfind('.');
                size_t slash = specPath.rfind('/');
                if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
                    break;
                UsdPrim& prim = layer.primForWriting(specPath.substr(0, dot));
                UsdProperty& property = prim.propertyForWriting(specPath.substr(dot + 1));
                if (specTypes[i] == 8)
                    property.typeName = "rel";
                // Lets the default win over time samples in either order: a default that comes
                // later overwrites the sample, and one that came earlier blocks it.
                bool hasDefault = false;
                for (const Field& field : fields) {
                    const std::string& name = token(field.token);
                    if (name == "typeName" && specTypes[i] == 1) {
                        property.typeName = readValue(field.rep).firstText();
                    } else if (name == "default") {
                        property.value = readValue(field.rep);
                        property.hasValue = property.value.kind != UsdValue::Kind::none;
                        hasDefault = true;
                    } else if (name == "timeSamples" && !hasDefault) {
                        property.value = readValue(field.rep);
                        property.hasValue = property.value.kind != UsdValue::Kind::none;
                    } else if (name == "interpolation") {
                        property.interpolation = readValue(field.rep).firstText();
                    } else if (name == "connectionPaths" || name == "targetPaths") {
                        property.targets = readPathList(field.rep);
                    }
                }
                break;
            }
            default:
                break;
            }
        }
        // Done after all specs are read, because a later spec for something below a class would
        // ask primForWriting for a path through it again.
        for (const std::string& classPath : classPaths)
            removePrim(layer, classPath);
        return layer;
    }

    static void removePrim(UsdLayer& layer, const std::string& primPath)
    {
        // "/A/B" gives the parent "/A" and the name "B"; for "/A" the slash is at 0 and the parent
        // is the root.
        size_t slash = primPath.rfind('/');
        if (slash == std::string::npos)
            return;
        // findPrim hands out a pointer to const, but the layer passed in here is not const, so
        // writing through the cast is allowed.
        auto* parent = const_cast<UsdPrim*>(layer.findPrim(slash == 0 ? "/" : primPath.substr(0, slash)));
        // The paths come sorted, an outer class before one nested in it, so the parent of the
        // inner one may already be gone.
        if (!parent)
            return;
        parent->removeChildren(primPath.substr(slash + 1));
    }

    const QByteArray& m_bytes;
    Budget m_budget;
    int m_major = 0;
    int m_minor = 0;
    int m_patch = 0;
    std::map<std::string, Section> m_sections;
    std::vector<std::string> m_tokens;
    std::vector<quint32> m_strings;
    std::vector<Field> m_fields;
    std::vector<quint32> m_fieldSets;
    std::vector<std::string> m_paths;
};

} // namespace

// Each call makes a reader of its own, so neither tables nor budget carry over from one file to
// the next.
UsdLayer UsdcCrateReader::read(const QByteArray& bytes)
{
    return CrateReader(bytes).read();
}

} // namespace wl::usd
