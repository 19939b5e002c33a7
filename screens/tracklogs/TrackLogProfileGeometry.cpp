/*
 * Turns the points of a ride into vertices for drawing, without any state of its own. valueRange()
 * sets the vertical scale, curve() maps the points to pixels with it and thins them out per pixel
 * column, and vertices() widens that curve into triangles for the area and the line. Points
 * without a value in the chosen mode are passed over, so the curve joins their neighbours
 * directly.
 */
#include "screens/tracklogs/TrackLogProfileGeometry.h"

#include <algorithm>
#include <cmath>

namespace wl {

TrackLogProfileGeometry::Range TrackLogProfileGeometry::valueRange(
    const QList<TrackLogPoint>& points, TrackLogProfileMode mode)
{
    bool any = false;
    double min = 0;
    double max = 0;
    for (const TrackLogPoint& point : points) {
        const std::optional<double> v = profileValue(point, mode);
        if (!v)
            continue;
        if (!any) {
            min = max = *v;
            any = true;
        } else {
            min = std::min(min, *v);
            max = std::max(max, *v);
        }
    }
    if (!any)
        return {};
    // Leans from -20 to 30 give m = 30 and the range -33 to 33, which puts 0 on the middle line
    // that baseline() returns.
    if (mode == TrackLogProfileMode::lean) {
        const double m = std::max({ std::fabs(min), std::fabs(max), 1.0 });
        return { -1.1 * m, 1.1 * m };
    }
    // Elevations from 200 to 250 give 195 to 255. A flat ride at 100 gives 99 to 101: the least
    // pad of 1 keeps the span above 0, and curve() divides by it.
    const double pad = std::max((max - min) * 0.1, 1.0);
    return { min - pad, max + pad };
}

double TrackLogProfileGeometry::baseline(TrackLogProfileMode mode, double height)
{
    return mode == TrackLogProfileMode::lean ? height / 2 : height;
}

std::vector<QPointF> TrackLogProfileGeometry::curve(
    const QList<TrackLogPoint>& points, double totalDistance, TrackLogProfileMode mode, QSizeF size)
{
    std::vector<QPointF> result;
    // Written as a negation so that NaN is refused too; the length is a divisor below.
    if (!(totalDistance > 0) || !std::isfinite(totalDistance))
        return result;
    const Range range = valueRange(points, mode);
    const double w = size.width();
    const double h = size.height();
    const double xScale = w / totalDistance;
    const double yScale = h / (range.hi - range.lo);

    // One pixel column at a time: its first, lowest, highest and last vertex.
    struct Column {
        qint64 index = 0;
        QPointF first, low, high, last;
        int count = 0;
        int lowOrder = 0, highOrder = 0;
    };
    Column column;
    // Emits up to four vertices of a column. The orders are positions within the column, so 0 is
    // the first vertex and count - 1 the last; an extreme at either place is not emitted twice.
    // Heights 50, 80, 20, 60 all stay, while 50, 80, 60 yields just those three, as the highest is
    // the first.
    const auto flush = [&result](const Column& c) {
        if (c.count == 0)
            return;
        result.push_back(c.first);
        if (c.count == 1)
            return;
        // The lowest and highest in the order they came (y grows downwards: the lowest
        // value has the greatest y).
        const bool lowFirst = c.lowOrder < c.highOrder;
        const QPointF& a = lowFirst ? c.low : c.high;
        const QPointF& b = lowFirst ? c.high : c.low;
        const int aOrder = lowFirst ? c.lowOrder : c.highOrder;
        const int bOrder = lowFirst ? c.highOrder : c.lowOrder;
        if (aOrder != 0 && aOrder != c.count - 1)
            result.push_back(a);
        if (bOrder != 0 && bOrder != c.count - 1 && bOrder != aOrder)
            result.push_back(b);
        result.push_back(c.last);
    };
    // Four vertices per column, plus four for the column that a point exactly at the right edge
    // opens: width 400 gives at most 1604.
    result.reserve(std::min<qsizetype>(points.size(), qsizetype(std::max(w, 1.0)) * 4 + 4));
    for (const TrackLogPoint& point : points) {
        const std::optional<double> v = profileValue(point, mode);
        if (!v)
            continue;
        const QPointF p(xScale * point.distanceFromStart, h - (*v - range.lo) * yScale);
        const qint64 index = qint64(std::floor(p.x()));
        // Only neighbouring points share a column, so this relies on points ordered by distance.
        if (column.count > 0 && index != column.index) {
            flush(column);
            column = Column();
        }
        if (column.count == 0) {
            column.index = index;
            column.first = column.low = column.high = p;
        } else {
            // Strict comparisons keep the earliest of equal extremes.
            if (p.y() > column.low.y()) {
                column.low = p;
                column.lowOrder = column.count;
            }
            if (p.y() < column.high.y()) {
                column.high = p;
                column.highOrder = column.count;
            }
        }
        column.last = p;
        ++column.count;
    }
    // The last column has no successor to trigger its flush; with no valued point its count is 0
    // and nothing is added.
    flush(column);
    return result;
}

TrackLogProfileGeometry::Vertices TrackLogProfileGeometry::vertices(
    const std::vector<QPointF>& curve, double baseline, double lineWidth)
{
    Vertices v;
    if (curve.empty())
        return v;
    v.area.reserve(curve.size() * 2);
    for (const QPointF& p : curve) {
        v.area.emplace_back(p.x(), baseline);
        v.area.emplace_back(p);
    }
    // The early return above matters here: size() - 1 on an empty curve would wrap around to a
    // huge number.
    v.line.reserve((curve.size() - 1) * 6);
    const double half = lineWidth / 2;
    for (size_t i = 1; i < curve.size(); ++i) {
        const QPointF a = curve[i - 1];
        const QPointF b = curve[i];
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        // Coinciding vertices have no direction, and the normal below would divide by 0.
        if (length <= 0)
            continue;
        // The normal is half the line width long. From (0, 10) to (10, 10) with width 1.5 it is
        // (0, 0.75), so the band runs from y 9.25 to 10.75 as two triangles.
        const QPointF n(-d.y() / length * half, d.x() / length * half);
        v.line.insert(v.line.end(), { a + n, a - n, b + n, b + n, a - n, b - n });
    }
    return v;
}

} // namespace wl
