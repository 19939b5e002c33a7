/*
 * Thins a line by repeated splitting (the Douglas-Peucker method) and returns the indices of the
 * vertices to keep, in line order. A range of vertices is split at the one farthest from the
 * segment between its ends, until none lies beyond the tolerance. Ranges wait in an explicit list
 * instead of on the call stack.
 */
#include "screens/map/PolylineSimplifier.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace wl {

namespace {

double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    // Both ends coincide, as on a closed track; dividing by the zero length below would give no
    // usable distance.
    if (lengthSquared == 0)
        return std::hypot(p.x() - a.x(), p.y() - a.y());
    // Position of the nearest point along the segment, 0 at a and 1 at b. For a (0,0), b (10,0)
    // and p (12,0) it is 120 / 100 = 1.2, clamped to 1, so the distance is 2 and not 0.
    const double t = std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0);
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

} // namespace

std::vector<std::uint32_t> simplifyPolyline(std::span<const QPointF> points, double tolerance)
{
    std::vector<std::uint32_t> kept;
    if (points.empty())
        return kept;
    if (points.size() <= 2) {
        for (std::uint32_t i = 0; i < points.size(); ++i)
            kept.push_back(i);
        return kept;
    }
    std::vector<bool> keep(points.size(), false);
    keep.front() = true;
    keep.back() = true;
    // Both ends of each pending range are already marked as kept.
    std::vector<std::pair<std::size_t, std::size_t>> pending { { 0, points.size() - 1 } };
    while (!pending.empty()) {
        const auto [first, last] = pending.back();
        pending.pop_back();
        // Stays below zero when a range has no inner vertex, so such a range is not split for any
        // tolerance from 0 up.
        double farthest = -1;
        std::size_t index = first;
        // Distance to the segment, not the infinite line, so a track that doubles back on
        // itself keeps its turning point.
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d = distanceToSegment(points[i], points[first], points[last]);
            if (d > farthest) {
                farthest = d;
                index = i;
            }
        }
        // Strictly greater: a vertex exactly at the tolerance is dropped, and a tolerance of 0
        // still drops vertices lying on the segment. The split index is strictly inside the range,
        // so both halves are shorter and the loop ends.
        if (farthest > tolerance) {
            keep[index] = true;
            pending.emplace_back(first, index);
            pending.emplace_back(index, last);
        }
    }
    // Splits mark vertices out of order; this pass restores the line's order.
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        if (keep[i])
            kept.push_back(i);
    }
    return kept;
}

} // namespace wl
