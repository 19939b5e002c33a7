/*
 * Ties each origin of a GPX point to a raw text, which the helpers of RawEnum.h use to convert,
 * store and hash it. A new origin needs a pair in the table too.
 */
#pragma once

#include "model/RawEnum.h"

namespace wl {

// Where a point came from in a GPX file.
enum class POIPointKind { waypoint, routePoint, viaPoint, shapingPoint };

template <> struct RawEnumTraits<POIPointKind> {
    static constexpr std::array<std::pair<POIPointKind, const char16_t*>, 4> cases { {
        { POIPointKind::waypoint, u"waypoint" },
        { POIPointKind::routePoint, u"routePoint" },
        { POIPointKind::viaPoint, u"viaPoint" },
        { POIPointKind::shapingPoint, u"shapingPoint" },
    } };
};

inline size_t qHash(POIPointKind kind, size_t seed = 0)
{
    return rawValueHash(kind, seed);
}

} // namespace wl
