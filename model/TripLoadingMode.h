#pragma once

#include "model/RawEnum.h"

namespace wl {

// The kind of source the user opens next; kept in the settings as its raw text.
enum class TripLoadingMode { mtp, volume, directory, singleFile };

template <> struct RawEnumTraits<TripLoadingMode> {
    static constexpr std::array<std::pair<TripLoadingMode, const char16_t*>, 4> cases { {
        { TripLoadingMode::mtp, u"mtp" },
        { TripLoadingMode::volume, u"volume" },
        { TripLoadingMode::directory, u"directory" },
        { TripLoadingMode::singleFile, u"singleFile" },
    } };
};

inline constexpr TripLoadingMode defaultTripLoadingMode = TripLoadingMode::volume;

inline size_t qHash(TripLoadingMode mode, size_t seed = 0)
{
    return rawValueHash(mode, seed);
}

} // namespace wl
