#pragma once

#include "model/Coordinate.h"
#include "model/GPXPreviewItem.h"
#include "model/GPXPreviewRoutePoint.h"
#include "screens/common/MapRecords.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

namespace wl {

class MapViewModel;

// What a previewed GPX item becomes on the map and in the preview lists.
namespace GPXPreviewOverlays {

// The second line of a preview row: "%.4f, %.4f", "Waypoint", "N point(s)" or "N via point(s)".
QString summaryLine(const GPXPreviewItem& item);
// The route-point table of a route: one row (a map of texts) per point, in order.
QVariantList routePointRows(const QList<GPXPreviewRoutePoint>& points);

QString kindWord(GPXPreviewItemType type);
QString filterTitle(GPXPreviewItemType type);
QString symbolName(GPXPreviewItemType type);
QString rawName(GPXPreviewItemType type);
std::optional<GPXPreviewItemType> typeFromRawName(const QString& text);

// Draws the items into the map's preview overlays, identifiers counted from 1 in item
// order; waypoints and routes blue, tracks teal. No items empty the overlays. Nothing
// happens without a map.
void showOnMap(MapViewModel* map, const QList<GPXPreviewItem>& items, bool fitCamera);
// Moves the camera to the item: a 0.02 by 0.02 degree region around a single point, the
// points framed otherwise; nothing for an item without coordinates.
void focusOnMap(MapViewModel* map, const GPXPreviewItem& item);
// The texts the preview detail shows of one item.
QVariantMap detail(const GPXPreviewItem& item, const QUrl& symbolImage);

} // namespace GPXPreviewOverlays

} // namespace wl
