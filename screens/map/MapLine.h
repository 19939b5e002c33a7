#pragma once

#include "screens/map/GeoPoint.h"

#include <QColor>
#include <QPointF>

#include <limits>
#include <vector>

namespace wl {

// A line on the map. Points that are not positions split the line there: the parts on
// either side are drawn, nothing is drawn towards the gap.
struct MapLine {
    std::vector<GeoPoint> points;
    QColor colour { 0, 122, 255 };
    double width = 4;
};

struct MapMarker {
    GeoPoint position;
    QColor colour { 255, 59, 48 };
    double radius = 7;
    // The position on the web-mercator world of side 1 (webMercator::project), where it was
    // worked out beforehand (off the GUI thread for tens of thousands of markers); NaN where not.
    QPointF world { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN() };
};

} // namespace wl
