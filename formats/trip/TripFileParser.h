#pragma once

#include "formats/trip/ParsedTripFile.h"
#include "formats/trip/TripFileModification.h"
#include "model/GarminDeviceType.h"
#include "model/TripFileItem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The tolerant reader of .trip files. It never throws on the file's bytes: a bad header
// gives no items, a damaged record is logged and skipped, and values it cannot decode are
// kept as raw bytes. Every line it logs goes to standard output with the tag
// "[TripFileParser]" (route handles: "[parseAllRoutes]").
namespace wl::TripFileParser {

// Lists nested deeper than this keep their count but are not expanded: nesting in a file
// from outside must not be able to exhaust the stack.
inline constexpr int maxListDepth = 16;

// List elements one file may expand into items, all lists together; each list cut short
// ends with one item "[<n> more elements not expanded]" whose Cardinal value is <n>.
inline constexpr qint64 maxExpandedElements = 4096;
// Damaged records whose recovery one read logs line by line; the rest are counted in a
// single summary line.
inline constexpr qint64 loggedRecoveries = 8;

// The top-level records in file order; `fileName` only names the file in the log.
std::vector<TripFileItem> parseItems(const QByteArray& data, const QString& fileName);

// UTF-32 little-endian code units; units above U+10FFFF or in the surrogate range are
// dropped. Nothing when the size is not a multiple of 4.
std::optional<QString> decodeUTF32String(QByteArrayView bytes);

// The summary a trip list shows, read by looking up named records in place.
ParsedTripFile parseSummary(const QByteArray& data, const QString& fileName);
// The "mVehicleId" and "mVehicleProfileHash" Cardinals, each absent when unreadable.
std::pair<std::optional<quint32>, std::optional<quint32>> readVehicleIds(const QByteArray& data);
// The model a parsed trip was written for, as far as its route preferences tell:
// zumoXT for the single "mRoutePreference" byte only, else zumoXT2.
GarminDeviceType detectDeviceType(const std::vector<TripFileItem>& items);

// The first position at or after `start` where `pattern` occurs.
std::optional<qint64> findBytes(QByteArrayView data, QByteArrayView pattern, qint64 start = 0);

// Where a top-level List record of that name keeps its value (its element count), or
// nothing when the file has no such list.
std::optional<qint64> listValueOffset(const QString& name, const QByteArray& data);

// Patches that give every adventurous segment of the trip the level and switches given.
// Throws TripPatchError when an adventurous list is shorter than "mRoutePreferences".
std::vector<TripFileModification> adventurousRepairModifications(const QByteArray& data,
    const std::vector<TripFileItem>& items, int adventurousLevel, bool scenicRoads, bool popularPaths,
    bool hillsAndCurves);

// Patches that give one route segment (element `elementIndex` of the route-preference
// lists) the level and switches given. Throws TripPatchError when a list present in the
// file has no such element.
std::vector<TripFileModification> singleLocationModifications(const QByteArray& data, qint64 elementIndex,
    int adventurousLevel, bool scenicRoads, bool popularPaths, bool hillsAndCurves);

} // namespace wl::TripFileParser
