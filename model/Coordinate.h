#pragma once

#include <QHashFunctions>

namespace wl {

// A position in degrees (WGS84), compared exactly.
struct Coordinate {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const Coordinate&, const Coordinate&) = default;
};

// -0.0 and +0.0 hash alike, so the hash agrees with equality.
inline size_t qHash(const Coordinate& c, size_t seed = 0)
{
    return qHashMulti(seed, c.latitude == 0 ? 0.0 : c.latitude, c.longitude == 0 ? 0.0 : c.longitude);
}

} // namespace wl
