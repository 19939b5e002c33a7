#pragma once

#include "model/RawEnum.h"

namespace wl {

// A plain POI file, or a tour guide whose points carry sounds.
enum class POIPackageFileType { poi, tourGuide };

template <> struct RawEnumTraits<POIPackageFileType> {
    static constexpr std::array<std::pair<POIPackageFileType, const char16_t*>, 2> cases { {
        { POIPackageFileType::poi, u"POI" },
        { POIPackageFileType::tourGuide, u"TourGuide" },
    } };
};

inline size_t qHash(POIPackageFileType type, size_t seed = 0)
{
    return rawValueHash(type, seed);
}

} // namespace wl
