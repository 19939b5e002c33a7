/*
 * Solves the inverse geodesic problem with GeographicLib, which takes latitude before longitude in
 * degrees and returns metres.
 */
#include "formats/gpx/GeodesicDistance.h"

#include <GeographicLib/Geodesic.hpp>

namespace wl {

double geodesicDistance(const Coordinate& a, const Coordinate& b)
{
    double s12 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude, s12);
    return s12;
}

} // namespace wl
