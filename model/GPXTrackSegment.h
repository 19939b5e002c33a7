#pragma once

#include "model/GPXTrackPoint.h"

#include <QList>

namespace wl {

// One trkseg, its points in file order.
struct GPXTrackSegment {
    QList<GPXTrackPoint> points {};
};

} // namespace wl
