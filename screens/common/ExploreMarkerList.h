#pragma once

#include "model/GPXPreviewRoutePoint.h"
#include "screens/common/IndexIterator.h"
#include "screens/common/MapRecords.h"

#include <QColor>
#include <QList>

#include <initializer_list>
#include <vector>

namespace wl {

// The markers a GPX preview or Explore puts on the map, in order: points given one by one,
// and the flags of routes. A route's flags are kept as the route's own points, and a flag is
// made only when it is read: a route of tens of thousands of points hands the map its points
// (shared, not copied), not as many records made up front. Its position and colour are read
// without making the flag.
class ExploreMarkerList {
public:
    ExploreMarkerList() = default;
    ExploreMarkerList(QList<ExploreAnnotation> points) { append(std::move(points)); }
    ExploreMarkerList(std::initializer_list<ExploreAnnotation> points) { append(QList<ExploreAnnotation>(points)); }

    // The points given, after those already listed.
    void append(QList<ExploreAnnotation> points);
    // The flags of a route's points, after those already listed, numbered from `firstId`, as
    // RouteMarkers::routePointMarker makes each.
    void appendRouteFlags(QList<GPXPreviewRoutePoint> points, qint64 firstId);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    ExploreAnnotation at(qsizetype i) const;
    ExploreAnnotation operator[](qsizetype i) const { return at(i); }
    const Coordinate& coordinate(qsizetype i) const;
    QColor color(qsizetype i) const;

    using const_iterator = IndexIterator<ExploreMarkerList, ExploreAnnotation>;
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, std::size_t(m_size) }; }

private:
    // Points given one by one, or a route's points with their roles.
    struct Run {
        qsizetype start = 0;
        QList<ExploreAnnotation> points;
        QList<GPXPreviewRoutePoint> route;
        QList<WaypointRole> roles;
        qint64 firstId = 0;
        // Every flag's, read once.
        QColor flagColor;
        bool isRoute() const { return !roles.isEmpty(); }
    };
    // The run that holds marker `i`.
    const Run& runOf(qsizetype i) const;

    std::vector<Run> m_runs;
    qsizetype m_size = 0;
};

} // namespace wl
