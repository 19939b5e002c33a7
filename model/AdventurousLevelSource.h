#pragma once

#include <QHashFunctions>

namespace wl {

// Where a route's adventurous level comes from: the navigator's own setting, or the
// level written per point in the file.
enum class AdventurousLevelSource { device, gpxFile };

inline size_t qHash(AdventurousLevelSource source, size_t seed = 0)
{
    return ::qHash(int(source), seed);
}

} // namespace wl
