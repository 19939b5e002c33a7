#pragma once

#include <QHashFunctions>

namespace wl {

// The trip file layout of each zumo model; the trip builder writes one per variant.
enum class TripFileVariant { xt, xt2, xt3 };

inline size_t qHash(TripFileVariant variant, size_t seed = 0)
{
    return ::qHash(int(variant), seed);
}

} // namespace wl
