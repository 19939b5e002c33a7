#pragma once

#include <QHashFunctions>

namespace wl {

// Where an import waypoint came from: a wpt of the file, or a via or shaping route point.
enum class WaypointSourceType { standalone, routePointVia, routePointShaping };

inline size_t qHash(WaypointSourceType value, size_t seed = 0)
{
    return ::qHash(int(value), seed);
}

} // namespace wl
