#pragma once

#include <QHashFunctions>

#include <optional>

namespace wl {

// The kind of an item of the navigator's Explore database, by its stored type code.
enum class ExploreItemType { waypoint = 1, track = 2, route = 4, unknown = 0 };

// 1, 2, 4 and 0 name a kind; every other code names none.
inline std::optional<ExploreItemType> exploreItemTypeFromRaw(qint64 raw)
{
    switch (raw) {
    case 1:
        return ExploreItemType::waypoint;
    case 2:
        return ExploreItemType::track;
    case 4:
        return ExploreItemType::route;
    case 0:
        return ExploreItemType::unknown;
    default:
        return std::nullopt;
    }
}

inline int rawValue(ExploreItemType type)
{
    return int(type);
}

inline size_t qHash(ExploreItemType type, size_t seed = 0)
{
    return ::qHash(rawValue(type), seed);
}

} // namespace wl
