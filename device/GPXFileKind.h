#pragma once

#include "model/RawEnum.h"

namespace wl {

// The kinds of navigator file that GPXFileCache keeps a local copy of.
enum class GPXFileKind {
    currentGpx, // the navigator's Current.gpx
    currentTrackLog, // its track log
};

template <> struct RawEnumTraits<GPXFileKind> {
    static constexpr std::array<std::pair<GPXFileKind, const char16_t*>, 2> cases { {
        { GPXFileKind::currentGpx, u"currentGpx" },
        { GPXFileKind::currentTrackLog, u"currentTrackLog" },
    } };
};

inline size_t qHash(GPXFileKind kind, size_t seed = 0)
{
    return rawValueHash(kind, seed);
}

} // namespace wl
