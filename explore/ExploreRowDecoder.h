#pragma once

#include "device/SQLiteDatabase.h"
#include "explore/ExploreItem.h"
#include "explore/TrackPointsFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace wl {

// Turns rows of the navigator's items table into Explore items. Tolerant by design: a
// row or value of an unexpected shape yields less (no item, no points, no preferences),
// never an error. Stateless.
namespace ExploreRowDecoder {

// The rows in order, leaving out those that yield no item. With a layout, every track
// is read with it; without, each track's layout is told from its own bytes.
QList<ExploreItem> decodeItemRows(
    const std::vector<SQLiteDatabase::Row>& rows, std::optional<TrackPointsFormat> deviceHint);
// Columns: id, type, name, lat, lon, track_points, route_points, color, icon[, uuid[, metadata]].
std::optional<ExploreItem> decodeItemRow(const SQLiteDatabase::Row& row, std::optional<TrackPointsFormat> deviceHint);

// A text as it is, an integer in decimal, a blob as upper-case hex; a real or NULL as "".
QString textReading(const SQLiteValue& value);
// Exactly 16 bytes as lower-case 8-4-4-4-12 text; any other length gives nothing.
std::optional<QString> uuidString(const QByteArray& bytes);
// A JSON array of {"Lat", "Lon", "Name", "Type"} objects; objects without both numbers
// are left out; anything else gives no points.
QList<ExploreRoutePoint> decodeRoutePoints(const QString& json);
// The "RoutePrefData" object of the metadata JSON; nothing without it.
std::optional<ExploreRoutePrefData> decodeRoutePreferences(const std::optional<QString>& metadata);

} // namespace ExploreRowDecoder

} // namespace wl
