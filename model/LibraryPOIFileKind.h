#pragma once

#include <QHashFunctions>

namespace wl {

// The kind of POI file the library POI area has loaded: a GPI file or a POI package.
enum class LibraryPOIFileKind { gpi, package };

inline size_t qHash(LibraryPOIFileKind kind, size_t seed = 0)
{
    return qHashMulti(seed, int(kind));
}

} // namespace wl
