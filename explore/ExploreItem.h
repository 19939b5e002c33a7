#pragma once

#include "explore/ExploreItemType.h"
#include "explore/ExploreRoutePoint.h"
#include "explore/ExploreTrackData.h"
#include "model/Coordinate.h"

#include <QList>
#include <QString>

#include <optional>

namespace wl {

// One item of the navigator's Explore database. Identity, equality and hashing use `id`
// alone.
struct ExploreItem {
    qint64 id = 0;
    ExploreItemType type = ExploreItemType::unknown;
    QString name;
    qint64 color = 0; // an index of the Explore colour palette
    std::optional<qint64> icon; // waypoints only: the symbol number
    std::optional<QString> uuid; // lower-case 8-4-4-4-12
    std::optional<Coordinate> coordinate; // waypoints only, degrees
    ExploreTrackData trackPoints; // tracks only
    QList<ExploreRoutePoint> routePoints; // routes only, in stored order
    std::optional<ExploreRoutePrefData> routePrefData; // routes only

    friend bool operator==(const ExploreItem& a, const ExploreItem& b) { return a.id == b.id; }

    // The track's points when it has any, else the route's points, else the waypoint's
    // coordinate, else nothing.
    QList<Coordinate> allCoordinates() const;
};

inline size_t qHash(const ExploreItem& item, size_t seed = 0)
{
    return ::qHash(item.id, seed);
}

} // namespace wl
