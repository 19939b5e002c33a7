/*
 * Turns the bytes of a .trip file into a tree of named, typed items. parseItems checks the header
 * and has parseItem cut out one record after another; parseItem checks the lengths and hands the
 * value to decodeValue, which for a list goes through parseListItems and may come back into
 * parseItem. One Walk passes by reference through the recursion, so its element budget holds for
 * the file, not per list. After a failed top-level record the reader resumes at the next 0x09
 * byte.
 */
#include "formats/trip/TripFileParser.h"

#include "formats/trip/DeviceTime.h"
#include "formats/trip/Semicircles.h"
#include "formats/trip/TripParserInternals.h"
#include "platform/StandardOutput.h"

#include <QStringDecoder>

#include <array>
#include <bit>

namespace wl::TripFileParser {

using namespace detail;

namespace {

// What one read of a file has used up: list elements expanded into items and damaged
// records skipped. A crafted file must not be able to make the reader allocate or log
// far more than its own size.
struct Walk {
    QString fileName;
    qint64 elementsLeft = maxExpandedElements;
    qint64 recoveries = 0;
};

// The fixed 13-byte start of a file: the magic in bytes 0 to 3 and a big-endian record count in
// bytes 9 to 12. The first record begins at 13.
struct Header {
    quint32 itemCount = 0;
    qint64 dataStart = 13;
};

// The start of a log line of the walk: "[TripFileParser] [<file>".
QString fileTag(const QString& fileName)
{
    return QStringLiteral("[TripFileParser] [") + fileName;
}

bool isDateKey(const QString& name)
{
    static const std::array<QString, 3> dateKeys { QStringLiteral("mTripDate"), QStringLiteral("mArrival"),
        QStringLiteral("mAvoidancesChangedTimeAtSave") };
    for (const QString& key : dateKeys) {
        if (key == name)
            return true;
    }
    return false;
}

QString decodeName(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding runs during the conversion to QString, so the text must be built before hasError()
    // is asked. Stateless makes a sequence cut off at the end count as an error.
    QString text = decoder.decode(bytes);
    // ASCII is a subset of UTF-8, so a name that is not UTF-8 is not ASCII either.
    if (decoder.hasError())
        return QStringLiteral("<invalid name>");
    return text;
}

std::optional<Header> parseHeader(QByteArrayView data, const QString& fileName)
{
    if (data.size() < 13) {
        printLine(fileTag(fileName) + QStringLiteral("] File too small for header: %1 bytes").arg(data.size()));
        return std::nullopt;
    }
    const QByteArrayView magic = data.first(4);
    if (magic != QByteArrayView("TRPL")) {
        bool ascii = true;
        for (char c : magic)
            ascii = ascii && quint8(c) < 0x80;
        const QString shown
            = ascii ? QString::fromLatin1(magic) : QString::fromLatin1(magic.toByteArray().toHex().toUpper());
        printLine(
            fileTag(fileName) + QStringLiteral("] Invalid magic bytes: ") + shown + QStringLiteral(", expected TRPL"));
        return std::nullopt;
    }
    Header header;
    header.itemCount = be32(data, 9);
    printLine(fileTag(fileName) + QStringLiteral("] Header: magic=TRPL, itemCount=%1").arg(header.itemCount));
    return header;
}

TripValue decodeValue(quint8 datatype, QByteArrayView value, const QString& name, Walk& walk, int depth);

// `quiet` leaves the reason of a failure unlogged (the walk logs only its first recoveries).
std::optional<std::pair<TripFileItem, qint64>> parseItem(
    QByteArrayView data, qint64 offset, qint64 index, qint64 nestingLevel, Walk& walk, int depth, bool quiet = false)
{
    // A record is 0x09, a 4-byte name length, the name, a 4-byte value length, a datatype byte and
    // the value. For a record at 0 named "mAttr" with value length 5, the name ends at e = 10, the
    // datatype is at 14, the value covers 15 to 18 and the next record starts at 19. Lengths are
    // held as qint64, so adding a 32-bit length to an offset cannot overflow the checks.
    const qint64 size = data.size();
    // Takes the line as a callable so that a quiet walk does not even build it.
    const auto report = [quiet](const auto& text) {
        if (!quiet)
            printLine(text());
    };
    const QString item = fileTag(walk.fileName) + QStringLiteral("] Item %1").arg(index);
    if (offset < 0 || offset >= size || u8(data, offset) != 0x09) {
        report([&] { return item + QStringLiteral(": Invalid initiator at offset 0x") + hexUpper(offset); });
        return std::nullopt;
    }
    if (offset + 5 > size) {
        report([&] { return item + QStringLiteral(": Not enough bytes for name length"); });
        return std::nullopt;
    }
    const qint64 nameLength = be32(data, offset + 1);
    if (nameLength == 0 || offset + 5 + nameLength > size) {
        report([&] { return item + QStringLiteral(": Invalid name length %1").arg(nameLength); });
        return std::nullopt;
    }
    // The name is decoded only for a line that shows it or for a record that holds:
    // a damaged length may cover most of the file at every byte of a damaged stretch.
    const QByteArrayView nameBytes = data.sliced(offset + 5, nameLength);
    const auto named = [&] { return item + QStringLiteral(" '") + decodeName(nameBytes) + QStringLiteral("'"); };
    const qint64 e = offset + 5 + nameLength;
    if (e + 4 > size) {
        report([&] { return named() + QStringLiteral(": Not enough bytes for value length"); });
        return std::nullopt;
    }
    const qint64 valueLength = be32(data, e);
    if (e + 4 >= size) {
        report([&] { return named() + QStringLiteral(": Not enough bytes for datatype"); });
        return std::nullopt;
    }
    const quint8 datatype = u8(data, e + 4);
    // The stored value length counts the datatype byte, so 0 is invalid and 1 means an empty
    // value.
    if (valueLength == 0 || e + 5 + (valueLength - 1) > size) {
        report([&] { return named() + QStringLiteral(": Invalid value data length %1").arg(valueLength - 1); });
        return std::nullopt;
    }
    const QByteArrayView value = data.sliced(e + 5, valueLength - 1);
    const QString name = decodeName(nameBytes);
    TripFileItem result;
    result.name = name;
    result.rawType = datatype;
    result.rawData = value.toByteArray();
    // A value that cannot be decoded comes back as Unknown and does not fail the record, so the
    // walk still advances by the declared length.
    result.value = decodeValue(datatype, value, name, walk, depth);
    result.nestingLevel = nestingLevel;
    return std::pair { std::move(result), e + 5 + (valueLength - 1) };
}

// The size must match the type exactly, unlike in decodeValue, which accepts longer values; any
// other size or type is kept as Bytes.
TripValue decodeArrayElement(quint8 datatype, QByteArrayView value)
{
    if (datatype == 0x01 && value.size() == 1)
        return TripValue::Byte { u8(value, 0) };
    if (datatype == 0x03 && value.size() == 4)
        return TripValue::Cardinal { be32(value, 0) };
    if (datatype == 0x04 && value.size() == 4)
        return TripValue::Single { std::bit_cast<float>(be32(value, 0)) };
    if (datatype == 0x07 && value.size() == 1)
        return TripValue::Bool { u8(value, 0) != 0 };
    return TripValue::Bytes { value.toByteArray() };
}

// How many of `count` elements the walk may still expand; the rest get one summary item.
qint64 takeElements(Walk& walk, qint64 count)
{
    // The budget is used up in file order: with 4096 left, two lists of 3000 get 3000 and 1096,
    // and the second ends with a summary of 1904.
    const qint64 taken = std::min(count, walk.elementsLeft);
    walk.elementsLeft -= taken;
    return taken;
}

TripFileItem notExpandedItem(qint64 rest)
{
    TripFileItem item;
    item.name = QStringLiteral("[%1 more elements not expanded]").arg(rest);
    item.value = TripValue::Cardinal { quint32(std::min<qint64>(rest, 0xFFFFFFFF)) };
    item.nestingLevel = 1;
    return item;
}

std::vector<TripFileItem> parseRoutePreferenceList(QByteArrayView value, const QString& name, Walk& walk)
{
    // parseListItems has already checked that the 4-byte count is there. Entries are 2 bytes, so
    // the declared count is cut to what the value holds: 10 bytes give 3 entries even if 5 are
    // declared.
    const qint64 declared = be32(value, 0);
    const qint64 present = std::min(declared, (value.size() - 4) / 2);
    const qint64 count = takeElements(walk, present);
    RoutePreferenceType type = RoutePreferenceType::adventurousOption;
    if (name == QLatin1String("mRoutePreferences"))
        type = RoutePreferenceType::routingType;
    else if (name == QLatin1String("mRoutePreferencesAdventurousMode"))
        type = RoutePreferenceType::adventurousMode;
    std::vector<TripFileItem> items;
    items.reserve(size_t(count));
    for (qint64 j = 0; j < count; ++j) {
        TripFileItem item;
        item.name = QStringLiteral("Route Section %1").arg(j + 1);
        // The second byte of each pair is the preference; the first survives only in rawData.
        item.value = TripValue::RoutePreference { u8(value, 5 + 2 * j), type };
        item.rawType = 0x01;
        item.rawData = value.sliced(4 + 2 * j, 2).toByteArray();
        item.nestingLevel = 1;
        items.push_back(std::move(item));
    }
    if (count < present)
        items.push_back(notExpandedItem(present - count));
    return items;
}

std::vector<TripFileItem> parseLocationList(QByteArrayView value, Walk& walk, int depth)
{
    std::vector<TripFileItem> locations;
    const qint64 size = value.size();
    // Steps over the list's count, which is not used: locations are found by their LCTN mark until
    // the bytes run out.
    qint64 p = 4;
    while (p + 13 <= size) {
        if (value.sliced(p, 4) != QByteArrayView("LCTN")) {
            ++p;
            continue;
        }
        const qint64 length = be32(value, p + 4);
        const quint8 type = u8(value, p + 8);
        const qint64 fieldCount = be32(value, p + 9);
        // The length counts from the type byte at p + 8, so with p = 4 and a length of 100 the
        // location ends at 112.
        const qint64 end = p + 8 + length;
        std::vector<TripFileItem> fields;
        qint64 q = p + 13;
        while (qint64(fields.size()) < fieldCount && q < end && q < size) {
            if (u8(value, q) != 0x09) {
                ++q;
                continue;
            }
            auto parsed = parseItem(value, q, qint64(fields.size()), 2, walk, depth);
            // A broken field ends only this location: the fields read so far are kept and the
            // search goes on at the declared end.
            if (!parsed)
                break;
            fields.push_back(std::move(parsed->first));
            q = parsed->second;
        }
        TripFileItem location;
        location.name = QStringLiteral("Location %1").arg(locations.size() + 1);
        location.value = TripValue::List { fieldCount, std::move(fields) };
        location.rawType = type;
        location.nestingLevel = 1;
        locations.push_back(std::move(location));
        // Taken from the declared length and not from q. It lies at least 8 bytes further on, so a
        // length of 0 cannot stall the loop.
        p = end;
    }
    return locations;
}

std::vector<TripFileItem> parseListItems(QByteArrayView value, const QString& name, Walk& walk, int depth)
{
    if (value.size() < 4)
        return {};
    if (name == QLatin1String("mLocations"))
        return parseLocationList(value, walk, depth);
    if (name == QLatin1String("mAllRoutes"))
        return parseAllRoutes(value);
    if (name.startsWith(QLatin1String("mRoutePreferences")))
        return parseRoutePreferenceList(value, name, walk);

    const qint64 count = be32(value, 0);
    const qint64 payload = value.size() - 4;
    std::vector<TripFileItem> items;
    // A payload that divides evenly by the count is read as equal elements, each a type byte plus
    // a value: count 3 and 15 bytes give elements of 5. The test also guarantees at least one byte
    // per element, so reading the type byte stays in range.
    if (count != 0 && payload >= 1 && payload % count == 0) {
        const qint64 elementSize = payload / count;
        const qint64 expanded = takeElements(walk, count);
        items.reserve(size_t(expanded) + 1);
        for (qint64 k = 0; k < expanded; ++k) {
            const QByteArrayView element = value.sliced(4 + k * elementSize, elementSize);
            TripFileItem item;
            item.name = QStringLiteral("[%1]").arg(k);
            item.rawType = u8(element, 0);
            item.value = decodeArrayElement(item.rawType, element.sliced(1));
            item.rawData = element.toByteArray();
            item.nestingLevel = 1;
            items.push_back(std::move(item));
        }
        if (expanded < count)
            items.push_back(notExpandedItem(count - expanded));
        return items;
    }
    // Otherwise the payload is scanned for records, stepping over bytes that are not an initiator.
    // The count does not limit this loop; the first broken record ends it, and the items before it
    // are kept.
    qint64 offset = 4;
    while (offset + 9 < value.size()) {
        if (u8(value, offset) != 0x09) {
            ++offset;
            continue;
        }
        auto parsed = parseItem(value, offset, qint64(items.size()), 1, walk, depth);
        if (!parsed)
            break;
        items.push_back(std::move(parsed->first));
        offset = parsed->second;
    }
    return items;
}

TripValue unknown(quint8 datatype, QByteArrayView value)
{
    return TripValue::Unknown { datatype, value.toByteArray() };
}

// Maps a datatype byte to a typed value, with the name choosing a finer type where one datatype
// serves several uses. A value too short for its type becomes Unknown with its bytes kept, while
// extra bytes after a fixed-size number are ignored. depth counts the list values entered on the
// way here.
TripValue decodeValue(quint8 datatype, QByteArrayView value, const QString& name, Walk& walk, int depth)
{
    const QString& fileName = walk.fileName;
    switch (datatype) {
    case 0x01:
        if (value.size() < 1)
            return unknown(datatype, value);
        return TripValue::Byte { u8(value, 0) };
    case 0x03: {
        if (value.size() < 4)
            return unknown(datatype, value);
        const quint32 x = be32(value, 0);
        // 0 and 0xFFFFFFFF stay plain Cardinals; anything between is seconds after the device
        // epoch, so 86400 gives one day after it.
        if (isDateKey(name) && x >= 1 && x <= 0xFFFFFFFEu)
            return TripValue::CardinalDate { deviceEpoch().addSecs(x) };
        if (name == QLatin1String("mAttr"))
            return TripValue::LocationType { x };
        return TripValue::Cardinal { x };
    }
    case 0x04:
        if (value.size() < 4)
            return unknown(datatype, value);
        return TripValue::Single { std::bit_cast<float>(be32(value, 0)) };
    case 0x07:
        if (value.size() < 1)
            return unknown(datatype, value);
        return TripValue::Bool { u8(value, 0) != 0 };
    case 0x08: {
        if (value.size() < 4)
            return unknown(datatype, value);
        const qint64 length = be32(value, 0);
        if (value.size() < length + 4)
            return unknown(datatype, value);
        if (name == QLatin1String("mScPosn") && length >= 8) {
            // The position words are little-endian inside an otherwise big-endian record.
            const qint64 w = length & ~qint64(3);
            // Uses the last two whole words of the array. value still begins with its 4-byte
            // length, so the final word starts at w: a length of 8 reads at 4 and 8, a length of
            // 12 at 8 and 12.
            return TripValue::Coordinates { Semicircles::toDegrees(le32(value, w - 4)),
                Semicircles::toDegrees(le32(value, w)) };
        }
        // A length that is no multiple of 4 loses its last 1 to 3 bytes here; the item's rawData
        // still has them.
        TripValue::CardinalArray array;
        array.values.reserve(size_t(length / 4));
        for (qint64 i = 0; i < length / 4; ++i)
            array.values.push_back(be32(value, 4 + 4 * i));
        return array;
    }
    case 0x0A:
        return TripValue::Prefix { value.toByteArray() };
    case 0x0B:
        return TripValue::UdbHandle { value.toByteArray() };
    case 0x0C: {
        bool allZero = true;
        for (char c : value)
            allZero = allZero && c == 0;
        return TripValue::MapType { allZero ? QByteArray() : value.toByteArray() };
    }
    case 0x0E: {
        if (value.size() < 2)
            return unknown(datatype, value);
        // The length is in bytes, 4 per UTF-32 unit, so 12 means at most three characters. Because
        // a multiple of 4 is required here, decodeUTF32String below does return a text.
        const qint64 length = be16(value, 0);
        if (length % 4 != 0 || value.size() < length + 2) {
            printLine(fileTag(fileName) + QStringLiteral("] String '") + name
                + QStringLiteral("': Invalid string length %1").arg(length));
            return unknown(datatype, value);
        }
        return TripValue::String { decodeUTF32String(value.sliced(2, length)).value_or(QString()) };
    }
    case 0x80: {
        if (value.size() < 4)
            return unknown(datatype, value);
        const qint64 count = be32(value, 0);
        // Depths 0 to 15 are expanded, so 16 lists can be open inside one another; the next one
        // keeps just its count.
        if (depth >= maxListDepth)
            return TripValue::List { count, {} };
        return TripValue::List { count, parseListItems(value, name, walk, depth + 1) };
    }
    default:
        printLine(fileTag(fileName) + QStringLiteral("] Unknown datatype 0x")
            + QStringLiteral("%1").arg(datatype, 2, 16, QLatin1Char('0')).toUpper() + QStringLiteral(" for '") + name
            + QStringLiteral("'"));
        return unknown(datatype, value);
    }
}

std::optional<qint64> findNextInitiator(QByteArrayView data, qint64 from)
{
    const qsizetype at = data.indexOf('\x09', from);
    if (at < 0)
        return std::nullopt;
    return at;
}

} // namespace

std::optional<QString> decodeUTF32String(QByteArrayView bytes)
{
    if (bytes.size() % 4 != 0)
        return std::nullopt;
    QString text;
    text.reserve(bytes.size() / 4);
    for (qint64 i = 0; i < bytes.size(); i += 4) {
        const quint32 unit = le32(bytes, i);
        if (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF))
            continue;
        const char32_t scalar = unit;
        text.append(QString::fromUcs4(&scalar, 1));
    }
    return text;
}

std::vector<TripFileItem> parseItems(const QByteArray& bytes, const QString& fileName)
{
    printLine(QStringLiteral("[TripFileParser] Parsing all items from file: ") + fileName);
    const QByteArrayView data(bytes);
    const std::optional<Header> header = parseHeader(data, fileName);
    if (!header) {
        printLine(fileTag(fileName) + QStringLiteral("] Failed to parse header"));
        return {};
    }
    printLine(fileTag(fileName)
        + QStringLiteral("] Header parsed: %1 items, data starts at offset 0x").arg(header->itemCount)
        + hexUpper(header->dataStart));
    std::vector<TripFileItem> items;
    Walk walk { fileName };
    qint64 offset = header->dataStart;
    // i counts attempts, not items kept, so good records plus recoveries never exceed the header's
    // count. An inflated count does no more work than the data allows, since every attempt moves
    // forward and the loop stops at the end of the bytes.
    for (qint64 i = 0; i < qint64(header->itemCount); ++i) {
        if (offset >= data.size()) {
            printLine(fileTag(fileName) + QStringLiteral("] Reached end of data at item %1").arg(i));
            break;
        }
        // A file damaged everywhere fails at every byte: only its first recoveries are
        // logged, the rest are counted in one line at the end.
        const bool quiet = walk.recoveries >= loggedRecoveries;
        auto parsed = parseItem(data, offset, i, 0, walk, 0, quiet);
        if (parsed) {
            items.push_back(std::move(parsed->first));
            offset = parsed->second;
            continue;
        }
        ++walk.recoveries;
        if (!quiet) {
            printLine(
                fileTag(fileName) + QStringLiteral("] Failed to parse item %1 at offset 0x").arg(i) + hexUpper(offset));
        }
        // Searching from the failed offset itself could find the same 0x09 again and never move
        // on. The byte found may lie inside a value and not start a record; if the next attempt
        // fails, the search simply repeats.
        const std::optional<qint64> next = findNextInitiator(data, offset + 1);
        if (!next)
            break;
        if (!quiet)
            printLine(fileTag(fileName) + QStringLiteral("] Skipping to next initiator at 0x") + hexUpper(*next));
        offset = *next;
    }
    // quiet starts once 8 recoveries are counted, so the first 8 are logged in full and this line
    // appears from the ninth.
    if (walk.recoveries > loggedRecoveries) {
        printLine(fileTag(fileName)
            + QStringLiteral("] Skipped %1 damaged records in all; only the first %2 are logged")
                  .arg(walk.recoveries)
                  .arg(loggedRecoveries));
    }
    printLine(fileTag(fileName) + QStringLiteral("] Successfully parsed %1 items").arg(items.size()));
    return items;
}

} // namespace wl::TripFileParser
