/*
 * Pulls a trip file's name, imported flag, waypoint count, explore id and vehicle ids out of the
 * raw bytes by searching for key names instead of walking the records in sequence. parseSummary
 * drives this: lookUp finds where a record starts, then a reader for that kind of value steps
 * through the record and checks its fields against the file size. A value that can't be read does
 * not stop the others, so a damaged file still gives a partial summary. detectDeviceType works
 * apart from this, on records already parsed into items.
 */
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripParserInternals.h"
#include "platform/StandardOutput.h"

namespace wl::TripFileParser {

using namespace detail;

namespace {

QString fileTag(const QString& fileName)
{
    // The bracket around the file name stays open here, so the text a caller appends must begin
    // with its closing bracket.
    return QStringLiteral("[TripFileParser] [") + fileName;
}

// Gives spaced hex pairs: a key length of 9 shows as 00 00 00 09.
QString dump(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex(' '));
}

// The start of the first record whose name bytes occur in the file: five bytes (the
// initiator and the name length) before them, and it must hold the initiator.
struct Lookup {
    // Tells an absent name (false) from one whose bytes occur without a valid record start (true,
    // with recordStart empty).
    bool found = false;
    std::optional<qint64> recordStart;
};

Lookup lookUp(QByteArrayView data, const char* name)
{
    // Only the first occurrence is tried. String values take four bytes per character, so a trip
    // called mImported does not match the plain key bytes searched for here.
    const std::optional<qint64> at = findBytes(data, QByteArrayView(name));
    if (!at)
        return {};
    // A name found at offset 105 gives r = 100, with the key length at 101 to 104. A name within
    // the first five bytes gives a negative r, which must be refused before u8 reads there.
    const qint64 r = *at - 5;
    if (r < 0 || r >= data.size() || u8(data, r) != 0x09)
        return { true, std::nullopt };
    return { true, r };
}

// Needs an r inside data, which lookUp ensures, because the first byte is read before any size
// check. With r = 0 and a nine-byte key, the key starts at 5, the value region length at k = 14,
// the datatype is at 18, the two-byte string length at 19 and the text at 21. Each failed check
// prints its reason and returns nothing.
std::optional<QString> readStringRecordValue(QByteArrayView data, qint64 r, const QString& fileName)
{
    const qint64 size = data.size();
    const QString tag = fileTag(fileName);
    if (u8(data, r) != 0x09) {
        printLine(QStringLiteral("[TripFileParser] Invalid initiator at offset 0x") + hexUpper(r));
        return std::nullopt;
    }
    if (r + 5 > size) {
        printLine(tag + QStringLiteral("] Not enough bytes for key length at offset 0x") + hexUpper(r + 1));
        return std::nullopt;
    }
    // Held in 64 bits so that r + 5 + n can't wrap when a damaged file gives a huge length; the
    // comparison with size then rejects it.
    const qint64 n = be32(data, r + 1);
    printLine(tag + QStringLiteral("] Key length bytes at 0x") + hexUpper(r + 1) + QStringLiteral(": ")
        + dump(data.sliced(r + 1, 4)));
    printLine(tag + QStringLiteral("] Key length: %1 at offset 0x").arg(n) + hexUpper(r + 1));
    if (r + 5 + n > size) {
        printLine(QStringLiteral("[TripFileParser] Not enough bytes for key at offset 0x") + hexUpper(r + 5)
            + QStringLiteral(", need %1, have %2").arg(n).arg(size - (r + 5)));
        return std::nullopt;
    }
    printLine(QStringLiteral("[TripFileParser] Key bytes: ") + dump(data.sliced(r + 5, n)));
    const qint64 k = r + 5 + n;
    if (k + 4 > size) {
        printLine(
            QStringLiteral("[TripFileParser] Not enough bytes for value region length at offset 0x") + hexUpper(k));
        return std::nullopt;
    }
    const qint64 valueLength = be32(data, k);
    printLine(QStringLiteral("[TripFileParser] Value region length: %1 (0x").arg(valueLength) + hexUpper(valueLength)
        + QStringLiteral(") at offset 0x") + hexUpper(k));
    // After the check above, this fails only when size is exactly k + 4: the length field is
    // complete but the file ends before the datatype.
    if (k + 4 >= size) {
        printLine(QStringLiteral("[TripFileParser] Not enough bytes for datatype at offset 0x") + hexUpper(k + 4));
        return std::nullopt;
    }
    const quint8 datatype = u8(data, k + 4);
    printLine(QStringLiteral("[TripFileParser] Datatype: 0x") + hexUpper(datatype) + QStringLiteral(" at offset 0x")
        + hexUpper(k + 4));
    if (datatype != 0x0E) {
        printLine(QStringLiteral("[TripFileParser] Unexpected datatype for mTripName: 0x") + hexUpper(datatype)
            + QStringLiteral(", expected 0x0E"));
        return std::nullopt;
    }
    if (k + 7 > size) {
        printLine(tag + QStringLiteral("] Not enough bytes for string length at offset 0x") + hexUpper(k + 5));
        return std::nullopt;
    }
    const qint64 length = be16(data, k + 5);
    printLine(tag
        + QStringLiteral("] String byte length: %1 bytes = %2 characters at offset 0x").arg(length).arg(length / 4)
        + hexUpper(k + 5));
    // Zero counts as a failure, so an empty string record gives no value. A length of 16 yields
    // four characters, while 18 is refused because it would split a character.
    if (length != 0 && length % 4 == 0 && k + 7 + length <= size) {
        printLine(tag + QStringLiteral("] String data (first 20 bytes): ")
            + dump(data.sliced(k + 7, std::min<qint64>(20, length))));
        return decodeUTF32String(data.sliced(k + 7, length));
    }
    printLine(tag
        + QStringLiteral("] Invalid string byte length or not enough bytes: need %1, have %2")
              .arg(length)
              .arg(size - (k + 7)));
    return std::nullopt;
}

// Follows the same layout as readStringRecordValue and needs the same in-range r, but the value is
// a single byte after the datatype. With r = 100 and the nine-byte key, k is 114, the datatype is
// at 118 and the flag at 119. That offset is returned beside the flag, and parseSummary keeps it
// as mImportedOffset.
std::optional<std::pair<bool, qint64>> readImportedFlag(QByteArrayView data, qint64 r, const QString& fileName)
{
    const qint64 size = data.size();
    const QString tag = fileTag(fileName);
    if (u8(data, r) != 0x09) {
        printLine(QStringLiteral("[TripFileParser] Invalid initiator for mImported at offset 0x") + hexUpper(r));
        return std::nullopt;
    }
    if (r + 5 > size) {
        printLine(tag + QStringLiteral("] Not enough bytes for key length at offset 0x") + hexUpper(r + 1));
        return std::nullopt;
    }
    const qint64 n = be32(data, r + 1);
    printLine(tag + QStringLiteral("] mImported key length bytes at 0x") + hexUpper(r + 1) + QStringLiteral(": ")
        + dump(data.sliced(r + 1, 4)));
    printLine(tag + QStringLiteral("] mImported key length: %1 at offset 0x").arg(n) + hexUpper(r + 1));
    if (r + 5 + n > size) {
        printLine(QStringLiteral("[TripFileParser] Not enough bytes for mImported key at offset 0x") + hexUpper(r + 5));
        return std::nullopt;
    }
    const qint64 k = r + 5 + n;
    if (k + 4 > size) {
        printLine(tag + QStringLiteral("] Not enough bytes for value region length at offset 0x") + hexUpper(k));
        return std::nullopt;
    }
    const qint64 valueLength = be32(data, k);
    printLine(tag + QStringLiteral("] mImported value region length: %1 (0x").arg(valueLength) + hexUpper(valueLength)
        + QStringLiteral(") at offset 0x") + hexUpper(k));
    if (k + 4 >= size) {
        printLine(QStringLiteral("[TripFileParser] Not enough bytes for datatype at offset 0x") + hexUpper(k + 4));
        return std::nullopt;
    }
    const quint8 datatype = u8(data, k + 4);
    printLine(QStringLiteral("[TripFileParser] mImported datatype: 0x") + hexUpper(datatype)
        + QStringLiteral(" at offset 0x") + hexUpper(k + 4));
    if (datatype != 0x07) {
        printLine(QStringLiteral("[TripFileParser] Unexpected datatype for mImported: 0x") + hexUpper(datatype)
            + QStringLiteral(", expected 0x07"));
        return std::nullopt;
    }
    const qint64 v = k + 5;
    if (v >= size) {
        printLine(QStringLiteral("[TripFileParser] Not enough bytes for boolean value at offset 0x") + hexUpper(v));
        return std::nullopt;
    }
    // Only exactly 1 counts as imported; the navigator writes nothing else for true.
    const bool imported = u8(data, v) == 1;
    printLine(QStringLiteral("[TripFileParser] mImported value: 0x") + hexUpper(u8(data, v)) + QStringLiteral(" = ")
        + (imported ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" at offset 0x")
        + hexUpper(v));
    return std::pair { imported, v };
}

// Checks r itself and prints nothing, unlike the two readers above, so a missing or malformed id
// passes silently as an empty result.
std::optional<quint32> readCardinalRecord(QByteArrayView data, qint64 r)
{
    const qint64 size = data.size();
    // The order of these tests matters: r is proved in range before u8 reads it, and the four
    // length bytes are proved present before be32 reads them.
    if (r < 0 || r >= size || u8(data, r) != 0x09 || r + 5 > size)
        return std::nullopt;
    const qint64 k = r + 5 + be32(data, r + 1);
    // Nine bytes must follow the key: four of value region length, one of datatype and four of
    // value. The size test comes first so that the datatype read stays inside the data.
    if (k + 9 > size || u8(data, k + 4) != 0x03)
        return std::nullopt;
    return be32(data, k + 5);
}

} // namespace

std::optional<qint64> findBytes(QByteArrayView data, QByteArrayView pattern, qint64 start)
{
    // An empty pattern would match wherever the search starts, so it is treated as not found.
    if (pattern.isEmpty() || start < 0)
        return std::nullopt;
    const qsizetype at = data.indexOf(pattern, start);
    if (at < 0)
        return std::nullopt;
    return at;
}

// The two ids are looked up independently, so one can be present while the other is empty. The
// order, id then hash, is the one parseSummary unpacks.
std::pair<std::optional<quint32>, std::optional<quint32>> readVehicleIds(const QByteArray& bytes)
{
    const QByteArrayView data(bytes);
    const auto cardinal = [&](const char* name) -> std::optional<quint32> {
        const Lookup lookup = lookUp(data, name);
        if (!lookup.recordStart)
            return std::nullopt;
        return readCardinalRecord(data, *lookup.recordStart);
    };
    return { cardinal("mVehicleId"), cardinal("mVehicleProfileHash") };
}

ParsedTripFile parseSummary(const QByteArray& bytes, const QString& fileName)
{
    const QByteArrayView data(bytes);
    const QString tag = fileTag(fileName);
    printLine(QStringLiteral("[TripFileParser] Parsing file: ") + fileName);
    ParsedTripFile summary;

    std::optional<QString> name;
    const Lookup nameRecord = lookUp(data, "mTripName");
    // A name found without a valid record start takes neither branch: nothing is printed and the
    // name stays empty, which leads to the warning at the end.
    if (!nameRecord.found) {
        printLine(tag + QStringLiteral("] mTripName key not found"));
    } else if (nameRecord.recordStart) {
        printLine(tag + QStringLiteral("] Found mTripName record at offset 0x") + hexUpper(*nameRecord.recordStart));
        name = readStringRecordValue(data, *nameRecord.recordStart, fileName);
        if (name)
            printLine(tag + QStringLiteral("] Successfully parsed trip name: '") + *name + QStringLiteral("'"));
        else
            printLine(tag + QStringLiteral("] Failed to parse trip name value"));
    }

    const Lookup importedRecord = lookUp(data, "mImported");
    if (!importedRecord.found) {
        printLine(tag + QStringLiteral("] mImported key not found"));
    } else if (importedRecord.recordStart) {
        printLine(
            tag + QStringLiteral("] Found mImported record at offset 0x") + hexUpper(*importedRecord.recordStart));
        const auto flag = readImportedFlag(data, *importedRecord.recordStart, fileName);
        if (!flag) {
            printLine(tag + QStringLiteral("] Failed to parse mImported value"));
        } else {
            printLine(tag + QStringLiteral("] Successfully parsed mImported: ")
                + (flag->first ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" at offset 0x")
                + hexUpper(flag->second));
            summary.isImported = flag->first;
            summary.mImportedOffset = flag->second;
        }
    }

    // Waypoints are counted as occurrences of the bytes LCTN from the mLocations name to the end
    // of the file, without decoding them. Without mLocations the count is left untouched, whereas
    // mLocations with no LCTN after it gives 0.
    if (const std::optional<qint64> locations = findBytes(data, "mLocations")) {
        qint64 count = 0;
        std::optional<qint64> hit = findBytes(data, "LCTN", *locations);
        while (hit) {
            ++count;
            // Resumes past the four bytes just matched, since searching from the hit itself would
            // find it again forever. Hits at 500 and 700 resume at 504 and 704 and give 2.
            hit = findBytes(data, "LCTN", *hit + 4);
        }
        printLine(tag + QStringLiteral("] Found %1 waypoints").arg(count));
        summary.waypointCount = count;
    }

    const Lookup exploreRecord = lookUp(data, "mExploreUuid");
    if (exploreRecord.recordStart)
        summary.exploreUuid = readStringRecordValue(data, *exploreRecord.recordStart, fileName);

    std::tie(summary.vehicleId, summary.vehicleProfileHash) = readVehicleIds(bytes);

    // Only the name decides the warning; trouble with the other values shows in the printed lines
    // or as values not filled in.
    if (name)
        summary.name = *name;
    else
        summary.parsingWarning = QStringLiteral("Could not parse trip name from file");
    return summary;
}

// The list mRoutePreferences decides at once, while the single byte is only remembered until the
// loop ends. This matters because buildXT2 writes both records: deciding on the byte when it comes
// first would take such a file for a zumo XT. An item with the right name but another value type
// is ignored.
GarminDeviceType detectDeviceType(const std::vector<TripFileItem>& items)
{
    bool singlePreference = false;
    for (const TripFileItem& item : items) {
        if (item.name == QLatin1String("mRoutePreferences") && item.value.get<TripValue::List>())
            return GarminDeviceType::zumoXT2;
        if (item.name == QLatin1String("mRoutePreference") && item.value.get<TripValue::Byte>())
            singlePreference = true;
    }
    if (singlePreference)
        return GarminDeviceType::zumoXT;
    printLine(
        QStringLiteral("[TripFileParser] Neither mRoutePreference nor mRoutePreferences found, defaulting to XT2"));
    return GarminDeviceType::zumoXT2;
}

} // namespace wl::TripFileParser
