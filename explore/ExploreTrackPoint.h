#pragma once

#include "model/Coordinate.h"
#include "model/TrackLogSession.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace wl {

// One recorded point of an Explore track, as the navigator stored it.
struct ExploreTrackPoint {
    Coordinate coordinate; // degrees
    std::optional<float> elevation; // metres
    QDateTime timestamp; // whole seconds, UTC
    std::optional<float> course;
    std::optional<float> speed; // metres per second
    std::optional<float> lean; // degrees
    std::optional<float> accel;
    std::optional<qint64> timestampMs; // the stored sub-second value
};

// The points as shared track-log points, with the geodesic distance from the first
// point accumulated along the list.
QList<TrackLogPoint> toTrackLogPoints(const QList<ExploreTrackPoint>& points);

// The statistics markers of a track: the same rules as for a track log.
inline QList<TrackLogAnnotation> exploreTrackAnnotations(
    const QList<TrackLogPoint>& points, const TrackLogStatistics& statistics)
{
    return trackLogAnnotations(statistics, points);
}

} // namespace wl
