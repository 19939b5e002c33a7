#pragma once

#include <QPointF>
#include <QRectF>

#include <cstddef>
#include <span>
#include <vector>

namespace wl {

// A run of consecutive vertices of a line, small enough to be drawn from vertices stored
// relative to its first point in single precision, and to be left out as a whole when it lies
// outside the view.
struct MapLineChunk {
    std::vector<QPointF> points;
    QRectF bounds; // of `points`
};

// Cuts a line (world pixels at one zoom) into chunks of at most `maximumPoints` vertices whose
// bounds are at most `maximumExtent` wide and high. Neighbouring chunks share the vertex where
// one ends and the next begins, so the line stays closed. A segment longer than half the
// extent is divided at evenly spaced points on it, so a long straight stretch at a high zoom
// never leaves a chunk whose far end is millions of pixels from its first point.
std::vector<MapLineChunk> chunkPolyline(
    std::span<const QPointF> points, std::size_t maximumPoints, double maximumExtent);

} // namespace wl
