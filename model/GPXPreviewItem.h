#pragma once

#include "model/Coordinate.h"
#include "model/GPXPreviewItemType.h"
#include "model/GPXPreviewRoutePoint.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace wl {

// One waypoint, route or track of a previewed file. Each reading gives new ids, and
// items compare and hash by id alone.
struct GPXPreviewItem {
    QUuid id = QUuid::createUuid();
    GPXPreviewItemType type = GPXPreviewItemType::waypoint;
    QString name {};
    std::optional<QString> symbol {}; // waypoints only
    std::optional<Coordinate> coordinate {}; // waypoints only
    QList<GPXPreviewRoutePoint> routePoints {}; // routes only
    QList<Coordinate> trackCoordinates {}; // tracks only, all segments in file order
    qint64 pointCount = 0;
    // Position among all items of the file in reading order, from 0.
    qint64 fileOrder = 0;

    friend bool operator==(const GPXPreviewItem& a, const GPXPreviewItem& b) { return a.id == b.id; }
};

inline size_t qHash(const GPXPreviewItem& item, size_t seed = 0)
{
    return qHash(item.id, seed);
}

} // namespace wl
