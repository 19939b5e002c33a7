#pragma once

#include "screens/tracklogs/TrackLogProfileMode.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <vector>

namespace wl {

// The shapes of a profile chart in its own coordinates (y grows downwards), computed from
// its points, the session's length, the mode and the chart's size. The curve is decimated
// to the chart's pixel columns: of the points that fall into one column it keeps the first,
// the lowest, the highest and the last (in their order), so the drawn envelope is exact
// while a long ride costs no more than a few vertices per pixel.
class TrackLogProfileGeometry {
public:
    struct Range {
        double lo = 0;
        double hi = 1;
        friend bool operator==(const Range&, const Range&) = default;
    };

    // (0, 1) without any value; in lean mode symmetric about 0 with 10 % headroom over the
    // largest magnitude (at least 1); otherwise 10 % of the span (at least 1) on each side.
    static Range valueRange(const QList<TrackLogPoint>& points, TrackLogProfileMode mode);
    // The bottom edge, or the middle (the zero line) in lean mode.
    static double baseline(TrackLogProfileMode mode, double height);
    // The curve through the points that have a value; empty when the length is not above 0.
    static std::vector<QPointF> curve(
        const QList<TrackLogPoint>& points, double totalDistance, TrackLogProfileMode mode, QSizeF size);

    // What the scene graph draws: the area under the curve as a triangle strip (pairs of a
    // curve vertex and its foot on the baseline) and the line as triangles of a band
    // `lineWidth` wide along the curve.
    struct Vertices {
        std::vector<QPointF> area;
        std::vector<QPointF> line;
    };
    static Vertices vertices(const std::vector<QPointF>& curve, double baseline, double lineWidth);
};

} // namespace wl
