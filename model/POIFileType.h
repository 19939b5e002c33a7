#pragma once

#include "model/RawEnum.h"

namespace wl {

// A standard POI file or a tour guide.
enum class POIFileType { standard, tourGuide };

template <> struct RawEnumTraits<POIFileType> {
    static constexpr std::array<std::pair<POIFileType, const char16_t*>, 2> cases { {
        { POIFileType::standard, u"standard" },
        { POIFileType::tourGuide, u"tourGuide" },
    } };
};

inline size_t qHash(POIFileType value, size_t seed = 0)
{
    return rawValueHash(value, seed);
}

} // namespace wl
