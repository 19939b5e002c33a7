#pragma once

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace wl::test {

// The distance from `p` to the segment from `a` to `b`, worked out here apart from the code
// under test, so that the map's line tests check it against an answer of their own.
inline double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    const double t = lengthSquared == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0);
    const QPointF n = a + t * ab;
    return std::hypot(p.x() - n.x(), p.y() - n.y());
}

} // namespace wl::test
