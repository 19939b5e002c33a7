#pragma once

#include "model/Coordinate.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace wl {

// One gpxx:RoutePointExtension: the road shape from a route point towards the next.
struct GPXRoutePointExtension {
    QList<Coordinate> subPoints {};
    // gpxx:Subclass decoded from Base64; absent when missing or not valid Base64.
    std::optional<QByteArray> subclass {};
};

} // namespace wl
