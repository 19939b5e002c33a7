#pragma once

#include "model/Coordinate.h"

#include <QList>
#include <QString>

#include <optional>

namespace wl {

// One point of a planned route: via points are announced stops, the others shape the line.
struct ExploreRoutePoint {
    Coordinate coordinate; // degrees, as stored
    std::optional<QString> name;
    bool isViaPoint = false;
};

// The preferences stored with a route, one entry per via point in stored order.
struct ExploreRoutePrefData {
    QList<quint8> routingMethods;
    QList<quint8> adventurousModes;
    QList<bool> scenicRoads;
    QList<bool> popularPaths;
    QList<bool> hillsAndCurves;
};

} // namespace wl
