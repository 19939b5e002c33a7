#pragma once

#include <QPointF>

#include <span>
#include <vector>

namespace wl {

// A thick line as one triangle strip: two vertices per point, set off along the mitre of the
// two segments that meet there, so a long winding track costs two vertices a point instead of
// a quad per segment and a square per joint. Joints sharper than 120° are bevelled (the strip
// turns on the point from one segment's edge to the next) so no mitre spike reaches out.
// `points` are in world pixels at the line's zoom, drawn at `scale` relative to `anchor`.
std::vector<QPointF> lineStrip(std::span<const QPointF> points, double scale, QPointF anchor, double width);

} // namespace wl
