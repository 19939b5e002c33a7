#pragma once

#include <cmath>
#include <optional>

namespace wl {

// A position on the earth in degrees (WGS 84).
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};

// Whether a position can be shown at all: both numbers finite, latitude within ±90 and
// longitude within ±180. Anything else (NaN from a broken file, a device's "no fix" marker
// decoded as a huge number) must stay off the map rather than land at some arbitrary place.
inline bool isValidGeoPoint(const GeoPoint& point)
{
    return std::isfinite(point.latitude) && std::isfinite(point.longitude) && std::abs(point.latitude) <= 90.0
        && std::abs(point.longitude) <= 180.0;
}

inline std::optional<GeoPoint> validGeoPoint(double latitude, double longitude)
{
    const GeoPoint point { latitude, longitude };
    if (!isValidGeoPoint(point))
        return std::nullopt;
    return point;
}

} // namespace wl
