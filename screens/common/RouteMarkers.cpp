/*
 * Turns the points of a route into what a map draws: a role for each point, one line through them
 * and a marker for a point. roles() works from the via flags alone, and its results are meant to
 * go with the points in the same order. routePointMarker takes such a role and uses its flag where
 * the point's own symbol gives no bitmap.
 */
#include "screens/common/RouteMarkers.h"

#include "screens/common/AppPalette.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <algorithm>

namespace wl::RouteMarkers {

QString flagName(WaypointRole role)
{
    switch (role) {
    case WaypointRole::start:
        return QStringLiteral("BMP_MPM_GO_FLAG");
    case WaypointRole::via:
        return QStringLiteral("BMP_MPM_VIA_FLAG");
    case WaypointRole::shaping:
        return QStringLiteral("BMP_MAP_SHAPING_FLAG");
    case WaypointRole::end:
        return QStringLiteral("BMP_MPM_DEST_FLAG");
    }
    return {};
}

// The flags false, true, true, false, true hold three via points and give shaping, start, via,
// shaping, end. The result has one role per flag, and an empty list gives an empty one.
QList<WaypointRole> roles(const QList<bool>& isViaPoint)
{
    const qsizetype viaCount = std::count(isViaPoint.cbegin(), isViaPoint.cend(), true);
    QList<WaypointRole> result;
    result.reserve(isViaPoint.size());
    qsizetype viasSeen = 0;
    for (const bool via : isViaPoint) {
        WaypointRole role = WaypointRole::shaping;
        if (via) {
            // The first via point wins over the last, so a lone via point only starts.
            if (viasSeen == 0)
                role = WaypointRole::start;
            else if (viasSeen == viaCount - 1)
                role = WaypointRole::end;
            else
                role = WaypointRole::via;
            ++viasSeen;
        }
        result << role;
    }
    return result;
}

QList<Coordinate> routePolylineCoordinates(const QList<GPXPreviewRoutePoint>& points)
{
    const bool shaped = std::any_of(points.cbegin(), points.cend(),
        [](const GPXPreviewRoutePoint& point) { return !point.extensionCoordinates.isEmpty(); });
    QList<Coordinate> line;
    if (!shaped)
        line.reserve(points.size());
    for (const GPXPreviewRoutePoint& point : points) {
        // Each point comes before its extension coordinates: A with p and q, followed by B, gives
        // A, p, q, B.
        line << point.coordinate;
        if (shaped)
            line << point.extensionCoordinates;
    }
    return line;
}

ExploreAnnotation routePointMarker(const GPXPreviewRoutePoint& point, WaypointRole role, qint64 id)
{
    const QHash<QString, QString>& bitmapNames = WaypointSymbolRegistry::nameToIOPName();
    ExploreAnnotation marker;
    marker.id = id;
    marker.name = point.name.value_or(QString());
    marker.coordinate = point.coordinate;
    marker.color = AppPalette::standardBlue();
    // A missing symbol and one the table does not know both end at constEnd, which selects the
    // flag of the role.
    const auto bitmap = point.symbol ? bitmapNames.constFind(*point.symbol) : bitmapNames.constEnd();
    marker.pngName = bitmap != bitmapNames.constEnd() ? *bitmap : flagName(role);
    marker.role = role;
    return marker;
}

} // namespace wl::RouteMarkers
