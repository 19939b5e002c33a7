#include "formats/trip/Semicircles.h"

#include "formats/trip/TripEncodingError.h"

#include <cmath>

namespace wl {

namespace {
constexpr double twoTo32 = 4294967296.0;
}

Semicircles Semicircles::fromDegrees(double degrees)
{
    if (!std::isfinite(degrees))
        throw TripEncodingError(TripEncodingError::Kind::invalidCoordinate,
            QStringLiteral("A route point has no valid coordinate (%1).").arg(degrees));
    double units = std::fmod(std::trunc(degrees / 360.0 * twoTo32), twoTo32);
    if (units < 0)
        units += twoTo32;
    // fmod of a negative whole number can give exactly -0.0 or leave 2^32 after the shift.
    return Semicircles{quint32(quint64(units) & 0xFFFFFFFFu)};
}

double Semicircles::toDegrees(quint32 word)
{
    return double(qint32(word)) * 360.0 / twoTo32;
}

} // namespace wl
