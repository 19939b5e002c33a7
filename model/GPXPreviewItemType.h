#pragma once

#include "model/NumericRawEnum.h"

namespace wl {

// The kind of a previewed GPX item; sets of these are the type filters of preview lists.
enum class GPXPreviewItemType { waypoint, track, route };

template <> struct RawEnumTraits<GPXPreviewItemType> {
    static constexpr std::array<std::pair<GPXPreviewItemType, int>, 3> cases { {
        { GPXPreviewItemType::waypoint, 1 },
        { GPXPreviewItemType::track, 2 },
        { GPXPreviewItemType::route, 3 },
    } };
};

inline size_t qHash(GPXPreviewItemType type, size_t seed = 0)
{
    return ::qHash(int(type), seed);
}

} // namespace wl
