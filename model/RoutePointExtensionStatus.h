#pragma once

#include <QHashFunctions>

namespace wl {

// Whether a route point has its road shape: read from the file, derivable from a track
// of the file, or missing.
enum class RoutePointExtensionStatus { available, derivable, missing };

inline size_t qHash(RoutePointExtensionStatus value, size_t seed = 0)
{
    return ::qHash(int(value), seed);
}

} // namespace wl
