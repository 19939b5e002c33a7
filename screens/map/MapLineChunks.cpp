/*
 * Walks the line once, adding vertices to a current chunk and closing it when the next vertex
 * would break a limit. Long segments are divided first, so what reaches `add` is short enough to
 * fit a fresh chunk.
 */
#include "screens/map/MapLineChunks.h"

#include <algorithm>
#include <cmath>

namespace wl {

std::vector<MapLineChunk> chunkPolyline(
    std::span<const QPointF> points, std::size_t maximumPoints, double maximumExtent)
{
    std::vector<MapLineChunk> chunks;
    if (points.empty())
        return chunks;
    maximumPoints = std::max<std::size_t>(maximumPoints, 2);
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    if (!(maximumExtent > 0) || !std::isfinite(maximumExtent))
        maximumExtent = 1;
    const double longestSegment = maximumExtent / 2.0;

    MapLineChunk current;
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    const auto start = [&](QPointF p) {
        current.points.push_back(p);
        left = right = p.x();
        top = bottom = p.y();
    };
    const auto finish = [&] {
        current.bounds = QRectF(QPointF(left, top), QPointF(right, bottom));
        chunks.push_back(std::move(current));
        current = {};
    };
    const auto add = [&](QPointF p) {
        if (current.points.size() >= maximumPoints || std::max(right, p.x()) - std::min(left, p.x()) > maximumExtent
            || std::max(bottom, p.y()) - std::min(top, p.y()) > maximumExtent) {
            // No segment is longer than half the extent, so a fresh chunk always takes it.
            const QPointF last = current.points.back();
            // `last` is a copy because finish moves the points away; it then opens the next chunk
            // as the shared vertex.
            finish();
            start(last);
        }
        current.points.push_back(p);
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    };

    start(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPointF from = points[i - 1];
        const QPointF to = points[i];
        const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
        if (length > longestSegment) {
            // With an extent of 1000 the longest segment is 500, so a length of 1200 gives 3
            // pieces of 400. The loop adds the two inner points, and the end vertex follows
            // unchanged below.
            const auto pieces = static_cast<std::size_t>(std::ceil(length / longestSegment));
            for (std::size_t k = 1; k < pieces; ++k)
                add(from + (to - from) * (static_cast<double>(k) / static_cast<double>(pieces)));
        }
        add(to);
    }
    finish();
    return chunks;
}

} // namespace wl
