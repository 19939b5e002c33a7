#pragma once

#include "model/NumericRawEnum.h"

namespace wl {

// The per-point routing mode of an import. The raw numbers are the route preference
// values of the trip file format, hence the gaps.
enum class RoutingMode { fasterTime, shorterDistance, direct, adventurous };

template <> struct RawEnumTraits<RoutingMode> {
    static constexpr std::array<std::pair<RoutingMode, quint8>, 4> cases { {
        { RoutingMode::fasterTime, 0 },
        { RoutingMode::shorterDistance, 1 },
        { RoutingMode::direct, 4 },
        { RoutingMode::adventurous, 7 },
    } };
};

inline size_t qHash(RoutingMode mode, size_t seed = 0)
{
    return ::qHash(int(mode), seed);
}

} // namespace wl
