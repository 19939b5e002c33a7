#pragma once

#include "screens/map/GeoPoint.h"

#include <QColor>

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
};

} // namespace wl
