#pragma once

#include <QHashFunctions>

namespace wl {

// How an imported waypoint compares with the navigator's waypoints of the same name:
// none exists, one at the same position, or one elsewhere (the navigator then renames
// the imported one).
enum class WaypointDuplicateStatus { none, existsSamePosition, existsDifferentPosition };

inline size_t qHash(WaypointDuplicateStatus value, size_t seed = 0)
{
    return ::qHash(int(value), seed);
}

} // namespace wl
