#pragma once

#include "model/Coordinate.h"

namespace wl {

// The distance in metres between two positions along the WGS84 ellipsoid's geodesic.
double geodesicDistance(const Coordinate& a, const Coordinate& b);

} // namespace wl
