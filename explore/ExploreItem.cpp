/*
 * Flattens an item's geometry into one coordinate list, taking the first source that has points
 * and never mixing two.
 */
#include "explore/ExploreItem.h"

namespace wl {

QList<Coordinate> ExploreItem::allCoordinates() const
{
    QList<Coordinate> result;
    // This test reads only the stored count; the points() call below is what triggers decoding.
    if (!trackPoints.isEmpty()) {
        const QList<ExploreTrackPoint>& points = trackPoints.points();
        result.reserve(points.size());
        for (const ExploreTrackPoint& point : points)
            result.append(point.coordinate);
        return result;
    }
    if (!routePoints.isEmpty()) {
        result.reserve(routePoints.size());
        for (const ExploreRoutePoint& point : routePoints)
            result.append(point.coordinate);
        return result;
    }
    if (coordinate)
        result.append(*coordinate);
    return result;
}

} // namespace wl
