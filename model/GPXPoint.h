#pragma once

#include <QHashFunctions>

namespace wl {

// One point of a simple GPX route, in degrees, compared exactly.
struct GPXPoint {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const GPXPoint&, const GPXPoint&) = default;
};

// -0.0 and +0.0 hash alike, so the hash agrees with equality.
inline size_t qHash(const GPXPoint& p, size_t seed = 0)
{
    return qHashMulti(seed, p.latitude == 0 ? 0.0 : p.latitude, p.longitude == 0 ? 0.0 : p.longitude);
}

} // namespace wl
