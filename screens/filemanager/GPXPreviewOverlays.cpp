/*
 * Turns parsed preview items into what the screen shows: summary lines and detail maps for QML,
 * and lines and markers for the shared map. The functions keep no state between calls; each works
 * from the item it is given, and the two map functions do nothing when the map is null.
 * showOnMap() collects the overlays of all items first and hands them over in one call, while
 * focusOnMap() moves the camera and adds no overlay. The type names from rawName() are the keys
 * that typeFromRawName() reads back.
 */
#include "screens/filemanager/GPXPreviewOverlays.h"

#include "platform/UuidText.h"
#include "screens/common/RouteMarkers.h"
#include "screens/map/MapViewModel.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QColor>
#include <QVariantMap>

#include <utility>

namespace wl::GPXPreviewOverlays {

namespace {

// Adds "s" for every count but 1, giving "0 points", "1 point", "2 points", so the noun must form
// its plural that way.
QString countText(qint64 count, const char* noun)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(noun)
        + (count == 1 ? QString() : QStringLiteral("s"));
}

// The 'f' format pads with zeros and never uses an exponent: 47.5 with 4 decimals gives "47.5000".
// QString::number ignores the user's locale, so the comma stays free to separate latitude from
// longitude.
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

QString summaryLine(const GPXPreviewItem& item)
{
    switch (item.type) {
    case GPXPreviewItemType::waypoint:
        if (!item.coordinate)
            return QStringLiteral("Waypoint");
        return fixed(item.coordinate->latitude, 4) + QStringLiteral(", ") + fixed(item.coordinate->longitude, 4);
    case GPXPreviewItemType::track:
        return countText(item.pointCount, "point");
    case GPXPreviewItemType::route: {
        qint64 via = 0;
        // Points that merely shape the route are left out: 5 points of which 2 are via points read
        // "2 via points".
        for (const GPXPreviewRoutePoint& point : item.routePoints)
            via += point.isViaPoint ? 1 : 0;
        return countText(via, "via point");
    }
    }
    // Reached only by a value outside the enumerators. Without a default case, the compiler can
    // warn when a new type is not handled.
    return {};
}

QVariantList routePointRows(const QList<GPXPreviewRoutePoint>& points)
{
    // Roles are worked out over the whole list and read by index below, so there must be one for
    // each point, in the same order.
    const QList<WaypointRole> pointRoles = RouteMarkers::rolesOf(points);
    QVariantList rows;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const GPXPreviewRoutePoint& point = points[i];
        const QString position
            = fixed(point.coordinate.latitude, 4) + QStringLiteral(", ") + fixed(point.coordinate.longitude, 4);
        QVariantMap row;
        // An unnamed point is titled with its position at 4 decimals. A name that is present but
        // empty is kept as it is.
        row[QStringLiteral("name")] = point.name.value_or(position);
        row[QStringLiteral("role")] = waypointRoleText(pointRoles[i]);
        row[QStringLiteral("coordinates")]
            = fixed(point.coordinate.latitude, 5) + QStringLiteral(", ") + fixed(point.coordinate.longitude, 5);
        // Routing details count at via points only. Other points get empty texts and false,
        // whatever they hold, so each row still has the same keys.
        const bool via = point.isViaPoint;
        row[QStringLiteral("routing")] = via ? point.routingMode.value_or(QString()) : QString();
        row[QStringLiteral("adventurousLevel")] = via ? point.adventurousLevel.value_or(QString()) : QString();
        row[QStringLiteral("isScenic")] = via && point.isScenic;
        row[QStringLiteral("isPopular")] = via && point.isPopular;
        row[QStringLiteral("isHills")] = via && point.isHills;
        rows.append(row);
    }
    return rows;
}

QString kindWord(GPXPreviewItemType type)
{
    switch (type) {
    case GPXPreviewItemType::waypoint:
        return QStringLiteral("Waypoint");
    case GPXPreviewItemType::track:
        return QStringLiteral("Track");
    case GPXPreviewItemType::route:
        return QStringLiteral("Route");
    }
    return {};
}

QString filterTitle(GPXPreviewItemType type)
{
    return kindWord(type) + QLatin1Char('s');
}

QString symbolName(GPXPreviewItemType type)
{
    switch (type) {
    case GPXPreviewItemType::waypoint:
        return QStringLiteral("mappin.circle.fill");
    case GPXPreviewItemType::track:
        return QStringLiteral("shoeprints.fill");
    case GPXPreviewItemType::route:
        return QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill");
    }
    return {};
}

QString rawName(GPXPreviewItemType type)
{
    switch (type) {
    case GPXPreviewItemType::waypoint:
        return QStringLiteral("waypoint");
    case GPXPreviewItemType::track:
        return QStringLiteral("track");
    case GPXPreviewItemType::route:
        return QStringLiteral("route");
    }
    return {};
}

std::optional<GPXPreviewItemType> typeFromRawName(const QString& text)
{
    // A new type must be added to this list by hand, or its raw name is never recognised. The
    // match is case-sensitive: "track" is found, "Track" is not.
    for (GPXPreviewItemType type :
        { GPXPreviewItemType::waypoint, GPXPreviewItemType::track, GPXPreviewItemType::route }) {
        if (rawName(type) == text)
            return type;
    }
    return std::nullopt;
}

void showOnMap(MapViewModel* map, const QList<GPXPreviewItem>& items, bool fitCamera)
{
    if (!map)
        return;
    // The map is still called, with empty lists, and without a camera fit because there is nothing
    // to fit.
    if (items.isEmpty()) {
        map->showGPXPreview({}, {}, false);
        return;
    }
    qint64 next = 1;
    QList<ExplorePolyline> lines;
    ExploreMarkerList markers;
    for (const GPXPreviewItem& item : items) {
        switch (item.type) {
        case GPXPreviewItemType::waypoint: {
            // Leaves the switch, not the loop: this waypoint is skipped and the remaining items
            // are still drawn.
            if (!item.coordinate)
                break;
            ExploreAnnotation marker;
            marker.id = next++;
            marker.name = item.name;
            marker.coordinate = *item.coordinate;
            marker.color = QColor(Qt::blue);
            if (item.symbol) {
                // A symbol missing from the table yields an empty text here, and the marker then
                // keeps its default pngName.
                const QString bitmap = WaypointSymbolRegistry::nameToIOPName().value(*item.symbol);
                if (!bitmap.isEmpty())
                    marker.pngName = bitmap;
            }
            markers.append({ marker });
            break;
        }
        case GPXPreviewItemType::track:
            // A line needs two points; a shorter track is not drawn and uses up no id.
            if (item.trackCoordinates.size() < 2)
                break;
            lines.append(ExplorePolyline {
                next++, item.trackCoordinates, QColor(0x30, 0xB0, 0xC7), ExplorePolylineType::track });
            break;
        case GPXPreviewItemType::route: {
            const QList<Coordinate> line = RouteMarkers::routePolylineCoordinates(item.routePoints);
            // A route too short for a line still gets its flags below.
            if (line.size() >= 2)
                lines.append(ExplorePolyline { next++, line, QColor(Qt::blue), ExplorePolylineType::track });
            markers.appendRouteFlags(item.routePoints, next);
            // Sets one id aside for each route point, so the next item's ids start after the
            // flags.
            next += item.routePoints.size();
            break;
        }
        }
    }
    map->showGPXPreview(std::move(lines), std::move(markers), fitCamera);
}

void focusOnMap(MapViewModel* map, const GPXPreviewItem& item)
{
    QList<Coordinate> coordinates;
    switch (item.type) {
    case GPXPreviewItemType::waypoint:
        if (item.coordinate)
            coordinates.append(*item.coordinate);
        break;
    case GPXPreviewItemType::track:
        coordinates = item.trackCoordinates;
        break;
    case GPXPreviewItemType::route:
        coordinates = RouteMarkers::routePolylineCoordinates(item.routePoints);
        break;
    }
    // With no position to go to, the camera stays where it is.
    if (coordinates.isEmpty() || !map)
        return;
    // One position has no extent to fit, so a fixed region of 0.02 by 0.02 is centred on it. This
    // covers a waypoint, but also a track or route line of a single point.
    if (coordinates.size() == 1) {
        const Coordinate& centre = coordinates.constFirst();
        const GeoRegion region { GeoPoint { centre.latitude, centre.longitude }, 0.02, 0.02 };
        map->setLastKnownRegion(region);
        map->setCameraPosition(MapViewModel::CameraPosition { region, true });
        return;
    }
    map->fitCamera(coordinates, true);
}

QVariantMap detail(const GPXPreviewItem& item, const QUrl& symbolImage)
{
    QVariantMap detail;
    detail[QStringLiteral("id")] = uuidText(item.id);
    detail[QStringLiteral("name")] = item.name;
    detail[QStringLiteral("type")] = rawName(item.type);
    detail[QStringLiteral("kindWord")] = kindWord(item.type);
    detail[QStringLiteral("kindSymbol")] = symbolName(item.type);
    detail[QStringLiteral("symbolImage")] = symbolImage;
    // Both keys are missing when the item has no coordinate, as "symbol" is without a symbol, so
    // readers must allow for undefined values.
    if (item.coordinate) {
        // Six decimals and a degree sign, so 47.5 becomes "47.500000°".
        detail[QStringLiteral("latitude")] = QString::number(item.coordinate->latitude, 'f', 6) + QChar(0x00B0);
        detail[QStringLiteral("longitude")] = QString::number(item.coordinate->longitude, 'f', 6) + QChar(0x00B0);
    }
    if (item.symbol)
        detail[QStringLiteral("symbol")] = *item.symbol;
    // The item's own stored count, whereas "totalPoints" below is counted from its route points.
    detail[QStringLiteral("pointCount")] = QString::number(item.pointCount);
    qint64 via = 0;
    for (const GPXPreviewRoutePoint& point : item.routePoints)
        via += point.isViaPoint ? 1 : 0;
    detail[QStringLiteral("totalPoints")] = QString::number(item.routePoints.size());
    detail[QStringLiteral("viaPoints")] = QString::number(via);
    detail[QStringLiteral("routePointRows")] = routePointRows(item.routePoints);
    return detail;
}

} // namespace wl::GPXPreviewOverlays
