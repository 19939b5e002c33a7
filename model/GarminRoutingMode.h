/*
 * Ties each routing mode to a raw text spelled like its enumerator, and hashes a mode through the
 * shared raw-value helper.
 */
#pragma once

#include "model/RawEnum.h"

namespace wl {

// The routing mode of a route segment on a Garmin navigator.
enum class GarminRoutingMode {
    fasterTime,
    shorterDistance,
    direct,
    adventurousLevel1,
    adventurousLevel2,
    adventurousLevel3,
    adventurousLevel4,
};

template <> struct RawEnumTraits<GarminRoutingMode> {
    // The count is written out: an eighth pair doesn't compile until 7 is raised, while a count
    // above the listed pairs leaves entries with a null text.
    static constexpr std::array<std::pair<GarminRoutingMode, const char16_t*>, 7> cases { {
        { GarminRoutingMode::fasterTime, u"fasterTime" },
        { GarminRoutingMode::shorterDistance, u"shorterDistance" },
        { GarminRoutingMode::direct, u"direct" },
        { GarminRoutingMode::adventurousLevel1, u"adventurousLevel1" },
        { GarminRoutingMode::adventurousLevel2, u"adventurousLevel2" },
        { GarminRoutingMode::adventurousLevel3, u"adventurousLevel3" },
        { GarminRoutingMode::adventurousLevel4, u"adventurousLevel4" },
    } };
};

inline size_t qHash(GarminRoutingMode mode, size_t seed = 0)
{
    return rawValueHash(mode, seed);
}

} // namespace wl
