#pragma once

#include "model/Coordinate.h"

#include <QHash>
#include <QString>
#include <QUuid>

namespace wl {

// A waypoint of the navigator's Current.gpx as the waypoints screen lists it. The
// `original...` fields hold what was first read, so the screen can tell what the rider
// changed; they take no part in equality. Identity and hashing use `id` alone.
struct CurrentGPXWaypoint {
    QUuid id {};
    QString name {};
    Coordinate coordinate {};
    QString symbol {};
    QString originalName {};
    Coordinate originalCoordinate {};
    QString originalSymbol {};

    friend bool operator==(const CurrentGPXWaypoint& a, const CurrentGPXWaypoint& b)
    {
        return a.id == b.id && a.name == b.name && a.coordinate == b.coordinate && a.symbol == b.symbol;
    }
};

inline size_t qHash(const CurrentGPXWaypoint& waypoint, size_t seed = 0)
{
    return qHash(waypoint.id, seed);
}

} // namespace wl
