/*
 * Turns a choice of Adventurous routing options into single-byte patches, each a file offset and a
 * new value, and leaves the data itself untouched. Both builders locate the four option lists by
 * walking the file's top-level records, check the wanted elements against the elements each list
 * really holds, and then compute offsets. A list that is absent or of another type is logged and
 * skipped, while one that is too short throws before any patch is returned. The repair takes its
 * element indices from the parsed items; the single-location edit gets its index from the caller.
 */
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripParserInternals.h"
#include "formats/trip/TripPatchError.h"
#include "platform/CLocale.h"
#include "platform/StandardOutput.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace wl::TripFileParser {

using namespace detail;

namespace {

// A route-preference list as it stands in the file: where its value starts and how many
// whole two-byte elements it really holds (the declared count, cut to the record's bytes).
struct ListPlacement {
    // Points at the list's count word, not at its first element.
    qint64 valueOffset = 0;
    qint64 elementCount = 0;
};

// The name is a view into the file's bytes, so a record must not outlive them. valueSize leaves
// out the datatype byte that the stored length includes.
struct RawRecord {
    QByteArrayView name;
    quint8 datatype = 0;
    qint64 valueOffset = 0;
    qint64 valueSize = 0;
};

// The top-level record of that exact name, found by walking the records as the reader
// does. A byte search for the name could land inside a string value or a nested record,
// and a patch placed from there would hit bytes of another record.
std::optional<RawRecord> topLevelRecord(QByteArrayView data, QByteArrayView wanted)
{
    const qint64 size = data.size();
    // The size test comes first because the magic and the count word at offsets 9 to 12 are read
    // without further checks.
    if (size < 13 || data.first(4) != QByteArrayView("TRPL"))
        return std::nullopt;
    const qint64 count = be32(data, 9);
    qint64 o = 13;
    for (qint64 i = 0; i < count && o < size; ++i) {
        // The loop condition covers the byte at o; the second test covers the name length that is
        // read next.
        bool good = u8(data, o) == 0x09 && o + 5 <= size;
        RawRecord record;
        qint64 next = 0;
        if (good) {
            const qint64 n = be32(data, o + 1);
            const qint64 e = o + 5 + n;
            good = n != 0 && e + 5 <= size;
            if (good) {
                // The stored length includes the datatype byte, so zero cannot be valid. Example:
                // a record at 13 with a 24-byte name has e = 42, its datatype at 46 and its value
                // at 47; a stored length of 5 means 4 value bytes, and the next record starts at
                // 51.
                const qint64 v = be32(data, e);
                good = v != 0 && e + 4 + v <= size;
                record = { data.sliced(o + 5, n), u8(data, e + 4), e + 5, v - 1 };
                next = e + 4 + v;
            }
        }
        if (!good) {
            // After a damaged record the walk resumes at the next initiator byte. Searching from o
            // + 1 guarantees progress, as the byte at o may itself be 0x09.
            const qsizetype at = data.indexOf('\x09', o + 1);
            if (at < 0)
                return std::nullopt;
            o = at;
            continue;
        }
        if (record.name == wanted)
            return record;
        o = next;
    }
    return std::nullopt;
}

// Finds the list record and limits its element count to what the record can hold. Gives nothing,
// with a log line, when the record is missing or is not a list.
std::optional<ListPlacement> placeList(const QString& name, QByteArrayView data)
{
    const QByteArray nameBytes = name.toUtf8();
    const std::optional<RawRecord> record = topLevelRecord(data, nameBytes);
    if (!record) {
        // Tells two failures apart in the log: the name's bytes occur somewhere but not as a
        // reachable top-level record, or they do not occur at all.
        if (findBytes(data, nameBytes))
            printLine(QStringLiteral("[TripFileParser] Invalid record start for '") + name + QStringLiteral("'"));
        else
            printLine(
                QStringLiteral("[TripFileParser] Route preference '") + name + QStringLiteral("' not found in file"));
        return std::nullopt;
    }
    if (record->datatype != 0x80) {
        printLine(QStringLiteral("[TripFileParser] '") + name + QStringLiteral("' is not a list type"));
        return std::nullopt;
    }
    ListPlacement placement { record->valueOffset, 0 };
    // A declared count of 10 in a 10-byte value gives (10 - 4) / 2 = 3 elements. A value too short
    // for the count word keeps zero, so the builders refuse every index into it.
    if (record->valueSize >= 4)
        placement.elementCount = std::min<qint64>(be32(data, record->valueOffset), (record->valueSize - 4) / 2);
    return placement;
}

struct AdventurousList {
    const char* name;
    const char* logLabel;
    quint8 value;
};

// Pairs each option list with the byte to store in its elements.
std::array<AdventurousList, 4> adventurousLists(int level, bool scenicRoads, bool popularPaths, bool hillsAndCurves)
{
    // Levels count from 1 but are stored from 0: level 1 becomes 0 and level 4 becomes 3; values
    // outside that range are clamped, so 9 also becomes 3.
    const quint8 levelByte = quint8(std::clamp(level - 1, 0, 3));
    const auto option = [](bool on) { return on ? quint8(100) : quint8(0); };
    return { {
        { "mRoutePreferencesAdventurousMode", "AdventurousMode", levelByte },
        { "mRoutePreferencesAdventurousScenicRoads", "ScenicRoads", option(scenicRoads) },
        { "mRoutePreferencesAdventurousPopularPaths", "PopularPaths", option(popularPaths) },
        { "mRoutePreferencesAdventurousHillsAndCurves", "HillsAndCurves", option(hillsAndCurves) },
    } };
}

// Skips the four-byte count, the earlier two-byte elements and the element's own datatype byte:
// with the value at 47, element 2 has its value byte at 47 + 4 + 4 + 1 = 56. The caller must have
// checked the element against elementCount.
qint64 valueByteOffset(const ListPlacement& list, qint64 element)
{
    return list.valueOffset + 4 + 2 * element + 1;
}

// Takes a zero-based element but reports it counted from 1, so index 2 in a list of two reads as
// segment 3.
TripPatchError missingSegment(const char* listName, qint64 element, qint64 elementCount)
{
    return TripPatchError(
        QStringLiteral("The trip's route preferences could not be changed: the list %1 has %2 "
                       "segment(s), but segment %3 was to be changed. The trip file was not changed.")
            .arg(QString::fromLatin1(listName), QString::number(elementCount), QString::number(element + 1)));
}

} // namespace

std::optional<qint64> listValueOffset(const QString& name, const QByteArray& data)
{
    const std::optional<ListPlacement> placement = placeList(name, data);
    if (!placement)
        return std::nullopt;
    return placement->valueOffset;
}

// The items must have been parsed from these same bytes, because indices found in the items are
// applied to lists located in the data.
std::vector<TripFileModification> adventurousRepairModifications(const QByteArray& data,
    const std::vector<TripFileItem>& items, int adventurousLevel, bool scenicRoads, bool popularPaths,
    bool hillsAndCurves)
{
    const auto lists = adventurousLists(adventurousLevel, scenicRoads, popularPaths, hillsAndCurves);
    const TripValue::List* routingModes = nullptr;
    for (const TripFileItem& item : items) {
        if (item.name == QLatin1String("mRoutePreferences")) {
            // Yields null when the record is not a list, which the check after the loop treats
            // like a missing record.
            routingModes = item.value.get<TripValue::List>();
            break;
        }
    }
    if (!routingModes) {
        printLine(QStringLiteral("[TripFileParser] mRoutePreferences not found or not a list"));
        return {};
    }
    std::vector<qint64> indices;
    // The position j is what links the lists: element j of the routing modes and element j of each
    // option list belong to the same segment. An entry of another type is passed over but still
    // takes up its index.
    for (qint64 j = 0; j < qint64(routingModes->items.size()); ++j) {
        const auto* preference = routingModes->items[size_t(j)].value.get<TripValue::RoutePreference>();
        if (preference && preference->value == 7)
            indices.push_back(j);
    }
    // Besides ending early, this guarantees an entry for the indices.back() calls below.
    if (indices.empty()) {
        printLine(QStringLiteral("[TripFileParser] No Adventurous routing entries found"));
        return {};
    }
    QStringList shown;
    for (qint64 j : indices)
        shown.append(QString::number(j));
    printLine(QStringLiteral("[TripFileParser] Found %1 Adventurous routing entries at indices: [").arg(indices.size())
        + shown.join(QStringLiteral(", ")) + QStringLiteral("]"));

    // All lists are checked before the first patch is made. Indices were gathered in ascending
    // order, so testing the last one covers the others: indices 1 and 4 need a list of at least 5
    // elements.
    std::array<std::optional<ListPlacement>, 4> placements;
    for (size_t l = 0; l < lists.size(); ++l) {
        placements[l] = placeList(QString::fromLatin1(lists[l].name), data);
        // An option list shorter than the routing modes would put later segments' bytes
        // on the record after it.
        if (placements[l] && placements[l]->elementCount <= indices.back())
            throw missingSegment(lists[l].name, indices.back(), placements[l]->elementCount);
    }
    std::vector<TripFileModification> patches;
    for (qint64 j : indices) {
        for (size_t l = 0; l < lists.size(); ++l) {
            if (placements[l])
                patches.push_back({ valueByteOffset(*placements[l], j), lists[l].value });
        }
    }
    printLine(QStringLiteral("[TripFileParser] Generated %1 route preference modifications").arg(patches.size()));
    return patches;
}

// Patches one zero-based element whatever its routing mode. If none of the lists is found, the
// result is empty and the index goes unchecked.
std::vector<TripFileModification> singleLocationModifications(const QByteArray& data, qint64 elementIndex,
    int adventurousLevel, bool scenicRoads, bool popularPaths, bool hillsAndCurves)
{
    const auto lists = adventurousLists(adventurousLevel, scenicRoads, popularPaths, hillsAndCurves);
    printLine(QStringLiteral("[TripFileParser] Building single-location modifications for via point index %1")
                  .arg(elementIndex));
    std::array<std::optional<ListPlacement>, 4> placements;
    for (size_t l = 0; l < lists.size(); ++l) {
        placements[l] = placeList(QString::fromLatin1(lists[l].name), data);
        if (placements[l] && (elementIndex < 0 || elementIndex >= placements[l]->elementCount))
            throw missingSegment(lists[l].name, elementIndex, placements[l]->elementCount);
    }
    std::vector<TripFileModification> patches;
    // Runs after every list has passed the check above, so a refusal cannot leave a partial set of
    // patches.
    for (size_t l = 0; l < lists.size(); ++l) {
        if (!placements[l])
            continue;
        const qint64 offset = valueByteOffset(*placements[l], elementIndex);
        patches.push_back({ offset, lists[l].value });
        printLine(QStringLiteral("[TripFileParser] ") + QString::fromLatin1(lists[l].logLabel)
            + QStringLiteral(" modification at offset %1: 0x").arg(offset) + cformat("%02X", unsigned(lists[l].value)));
    }
    printLine(QStringLiteral("[TripFileParser] Generated %1 single-location modifications").arg(patches.size()));
    return patches;
}

} // namespace wl::TripFileParser
