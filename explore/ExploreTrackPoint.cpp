/*
 * Converts stored Explore points to the shared track-log form in one pass, in the same order, with
 * a running distance in metres beside each point.
 */
#include "explore/ExploreTrackPoint.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>

namespace wl {

QList<TrackLogPoint> toTrackLogPoints(const QList<ExploreTrackPoint>& points)
{
    QList<TrackLogPoint> result;
    result.reserve(points.size());
    const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
    // An absent reading stays absent instead of turning into 0, which would pass for a measured
    // value.
    const auto widen = [](const std::optional<float>& value) -> std::optional<double> {
        if (!value)
            return std::nullopt;
        return double(*value);
    };
    double distance = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const ExploreTrackPoint& point = points[i];
        // Each step runs from the directly preceding point, so one latitude of 95 degrees drops
        // both steps that touch it: steps of 100 m, bad, bad, 50 m give distances 0, 100, 100,
        // 100, 150.
        if (i > 0) {
            const Coordinate& previous = points[i - 1].coordinate;
            double step = 0;
            geodesic.Inverse(
                previous.latitude, previous.longitude, point.coordinate.latitude, point.coordinate.longitude, step);
            // A stored position outside the valid range gives no distance rather than
            // making the whole track's distances meaningless.
            if (std::isfinite(step))
                distance += step;
        }
        result.append(TrackLogPoint { point.coordinate, widen(point.elevation), point.timestamp, distance,
            widen(point.course), widen(point.speed), widen(point.lean), widen(point.accel), point.timestampMs });
    }
    return result;
}

} // namespace wl
