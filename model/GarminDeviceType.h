#pragma once

#include "model/RawEnum.h"

namespace wl {

// The navigator models files are prepared for. Stored and coded as its raw text.
enum class GarminDeviceType { zumoXT, zumoXT2, zumoXT3 };

template <>
struct RawEnumTraits<GarminDeviceType> {
    static constexpr std::array<std::pair<GarminDeviceType, const char16_t*>, 3> cases{{
        {GarminDeviceType::zumoXT, u"zumo_xt"},
        {GarminDeviceType::zumoXT2, u"zumo_xt2"},
        {GarminDeviceType::zumoXT3, u"zumo_xt3"},
    }};
};

inline size_t qHash(GarminDeviceType type, size_t seed = 0)
{
    return rawValueHash(type, seed);
}

} // namespace wl
