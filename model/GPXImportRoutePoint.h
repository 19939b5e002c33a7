#pragma once

#include "model/Coordinate.h"
#include "model/GPXRoutePointExtension.h"
#include "model/RoutePointExtensionStatus.h"
#include "model/RoutingMode.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace wl {

// One rtept of a route opened for import. A point is a via point unless the file marks
// it as a shaping point. The routing fields are its route preferences for the trip builder
// and the GPX writers.
struct GPXImportRoutePoint {
    QUuid id = QUuid::createUuid();
    Coordinate coordinate {};
    std::optional<QString> name {};
    bool isViaPoint = true;
    // The point carried a trp:ViaPoint or trp:ShapingPoint element.
    bool hasTripExtensionHint = false;
    RoutingMode routingMode = RoutingMode::fasterTime;
    // 0 to 3 stand for the levels 1 to 4.
    quint8 adventurousLevel = 0;
    bool scenicRoads = false;
    bool popularPaths = false;
    bool hillsAndCurves = false;
    // Present only when it holds at least one sub-point.
    std::optional<GPXRoutePointExtension> routePointExtension {};
    RoutePointExtensionStatus extensionStatus = RoutePointExtensionStatus::missing;
    std::optional<QString> symbol {};
    std::optional<QString> extraFieldsXML {};
    std::optional<QString> comment {};
    std::optional<QString> description {};
};

} // namespace wl
