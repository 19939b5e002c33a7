#pragma once

#include "model/Coordinate.h"
#include "symbols/WaypointRole.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace wl {

enum class ExplorePolylineType { track = 0, gpxRoute = 1, tripFileRoute = 2 };
enum class MapEditingMode { none, currentGPX, newPackageWaypoint };

// A route point of the trip shown in the trip detail. A point whose position could not be
// read has no coordinate and stays off the map.
struct RouteWaypointAnnotation {
    QUuid id;
    QString name;
    std::optional<Coordinate> coordinate;
    WaypointRole role = WaypointRole::via;

    friend bool operator==(const RouteWaypointAnnotation&, const RouteWaypointAnnotation&) = default;
};

struct WaypointAnnotation {
    QUuid id;
    QString name;
    Coordinate coordinate;
    QString symbol;
    QString sfSymbol;
    bool isHighlighted = false;

    friend bool operator==(const WaypointAnnotation&, const WaypointAnnotation&) = default;
};

struct POIAnnotation {
    QUuid id;
    QString name;
    Coordinate coordinate;
    QString sfSymbol;
    std::optional<QUrl> symbolImageURL;

    friend bool operator==(const POIAnnotation&, const POIAnnotation&) = default;
};

struct POIMapSearchAnnotation {
    QUuid id;
    QString name;
    Coordinate coordinate;
    bool isFocused = false;

    friend bool operator==(const POIMapSearchAnnotation&, const POIMapSearchAnnotation&) = default;
};

struct ExploreAnnotation {
    qint64 id = 0;
    QString name;
    Coordinate coordinate;
    QColor color;
    std::optional<int> symbolId;
    std::optional<QString> pngName;
    std::optional<WaypointRole> role;

    // The colour is how it is drawn, not what it is.
    friend bool operator==(const ExploreAnnotation& a, const ExploreAnnotation& b)
    {
        return a.id == b.id && a.name == b.name && a.coordinate == b.coordinate && a.symbolId == b.symbolId
            && a.pngName == b.pngName && a.role == b.role;
    }
};

struct ExplorePolyline {
    qint64 id = 0;
    QList<Coordinate> coordinates;
    QColor color;
    ExplorePolylineType lineType = ExplorePolylineType::track;
};

} // namespace wl
