#include "model/TrackLogSession.h"

#include "platform/CLocale.h"

#include <cmath>

namespace wl {

std::optional<TrackLogPoint> TrackLogSession::point(double atDistance) const
{
    const qsizetype n = points.size();
    if (n == 0)
        return std::nullopt;
    if (n == 1)
        return points.front();
    // Lower bound: the first point whose distance is not below the target, or the last.
    qsizetype lo = 0;
    qsizetype hi = n - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (points[mid].distanceFromStart < atDistance)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return points.front();
    const double before = std::abs(atDistance - points[lo - 1].distanceFromStart);
    const double at = std::abs(atDistance - points[lo].distanceFromStart);
    return before < at ? points[lo - 1] : points[lo];
}

namespace {

// The point at `index` when both value and index are there and the index is inside.
const TrackLogPoint* pointFor(
    const std::optional<double>& value, const std::optional<qint64>& index, const QList<TrackLogPoint>& points)
{
    if (!value || !index || *index < 0 || *index >= points.size())
        return nullptr;
    return &points[*index];
}

} // namespace

QList<TrackLogAnnotation> trackLogAnnotations(const TrackLogStatistics& s, const QList<TrackLogPoint>& points)
{
    QList<TrackLogAnnotation> result;
    const auto add = [&](TrackLogAnnotationType type, const TrackLogPoint* point, qint64 index, const QString& text) {
        result.append({ type, point->coordinate, text, index });
    };

    if (const auto* p = pointFor(s.maxSpeed, s.maxSpeedPointIndex, points))
        add(TrackLogAnnotationType::maxSpeed, p, *s.maxSpeedPointIndex, cformat("%.0f km/h", *s.maxSpeed * 3.6));

    // One lean annotation at most: the stronger side, the right side winning a tie.
    const double left = s.maxLeanLeft ? std::abs(*s.maxLeanLeft) : 0.0;
    const bool chooseLeft = s.maxLeanRight ? left > *s.maxLeanRight : left > 0;
    const auto addRight = [&] {
        if (const auto* p = pointFor(s.maxLeanRight, s.maxLeanRightPointIndex, points))
            add(TrackLogAnnotationType::maxLeanRight, p, *s.maxLeanRightPointIndex, cformat("%.1f°", *s.maxLeanRight));
    };
    // Without a right value and without a left lean, addRight finds nothing to add.
    if (chooseLeft) {
        if (const auto* p = pointFor(s.maxLeanLeft, s.maxLeanLeftPointIndex, points))
            add(TrackLogAnnotationType::maxLeanLeft, p, *s.maxLeanLeftPointIndex, cformat("%.1f°", left));
        else
            addRight();
    } else {
        addRight();
    }

    if (const auto* p = pointFor(s.highestElevation, s.highestElevationPointIndex, points))
        add(TrackLogAnnotationType::highestElevation, p, *s.highestElevationPointIndex,
            cformat("%.0f m", *s.highestElevation));
    if (const auto* p = pointFor(s.lowestElevation, s.lowestElevationPointIndex, points))
        add(TrackLogAnnotationType::lowestElevation, p, *s.lowestElevationPointIndex,
            cformat("%.0f m", *s.lowestElevation));
    return result;
}

} // namespace wl
