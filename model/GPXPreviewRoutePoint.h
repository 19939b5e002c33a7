#pragma once

#include "model/Coordinate.h"

#include <QList>
#include <QString>

#include <optional>

namespace wl {

// One route point of a previewed route, with the Garmin details the reader found.
struct GPXPreviewRoutePoint {
    Coordinate coordinate {};
    std::optional<QString> name {};
    std::optional<QString> symbol {};
    bool isViaPoint = true;
    // The road shape towards the next point; not part of the point's identity.
    QList<Coordinate> extensionCoordinates {};
    std::optional<QString> routingMode {};
    std::optional<QString> adventurousLevel {};
    bool isScenic = false;
    bool isPopular = false;
    bool isHills = false;

    friend bool operator==(const GPXPreviewRoutePoint& a, const GPXPreviewRoutePoint& b)
    {
        return a.coordinate == b.coordinate && a.name == b.name && a.symbol == b.symbol && a.isViaPoint == b.isViaPoint
            && a.routingMode == b.routingMode && a.adventurousLevel == b.adventurousLevel && a.isScenic == b.isScenic
            && a.isPopular == b.isPopular && a.isHills == b.isHills;
    }
};

// Leaves out `symbol` as well as the extension coordinates; equal points still hash alike.
size_t qHash(const GPXPreviewRoutePoint& point, size_t seed = 0);

} // namespace wl
