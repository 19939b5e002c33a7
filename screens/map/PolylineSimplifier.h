#pragma once

#include <QPointF>

#include <cstdint>
#include <span>
#include <vector>

namespace wl {

// Drops the vertices of a line that a viewer cannot see at a given scale: every removed
// vertex lies within `tolerance` (in the points' own units, pixels for the map) of the
// simplified line. The first and last vertex are always kept. Iterative, so a track of
// hundreds of thousands of points cannot exhaust the stack.
std::vector<std::uint32_t> simplifyPolyline(std::span<const QPointF> points, double tolerance);

} // namespace wl
