/*
 * Counts a route's points by kind; whatever is not a via point counts as a shaping point.
 */
#include "model/GPXImportRoute.h"

#include <algorithm>

namespace wl {

qsizetype GPXImportRoute::viaPointCount() const
{
    return std::count_if(points.begin(), points.end(), [](const GPXImportRoutePoint& p) { return p.isViaPoint; });
}

qsizetype GPXImportRoute::shapingPointCount() const
{
    return points.size() - viaPointCount();
}

} // namespace wl
