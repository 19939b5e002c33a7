#pragma once

#include "model/Coordinate.h"
#include "model/GPXPreviewRoutePoint.h"
#include "screens/common/MapRecords.h"

#include <QList>

namespace wl {

// The line and the point markers of a previewed GPX route, as the routes screen, the file
// manager's preview and the library's preview put a route on the map.
namespace RouteMarkers {

// Each point followed by the road shape towards the next one; just the points when no
// point carries a road shape.
QList<Coordinate> routePolylineCoordinates(const QList<GPXPreviewRoutePoint>& points);

// The marker of a route's point in the role it has (see `roles`), with the id given. A point
// whose symbol is a catalogue name shows that symbol's bitmap, any other point its role's
// flag. ExploreMarkerList::appendRouteFlags gives a route's points their markers this way.
ExploreAnnotation routePointMarker(const GPXPreviewRoutePoint& point, WaypointRole role, qint64 id);
// The roles of a route's points, from whether each is a via point: the first via point starts
// the route, the last one ends it (a route with one via point has no end), the others are
// vias, and points that are not via points shape the road.
QList<WaypointRole> roles(const QList<bool>& isViaPoint);
// The same, of any route's points that say whether they are via points.
template <typename Point> QList<WaypointRole> rolesOf(const QList<Point>& points)
{
    QList<bool> isViaPoint;
    isViaPoint.reserve(points.size());
    for (const Point& point : points)
        isViaPoint << point.isViaPoint;
    return roles(isViaPoint);
}
// The navigator's flag bitmap of a role.
QString flagName(WaypointRole role);

} // namespace RouteMarkers

} // namespace wl
