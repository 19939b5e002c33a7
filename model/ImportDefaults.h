#pragma once

#include "model/GPXTransportationMode.h"
#include "model/RoutingMode.h"

#include <QString>

namespace wl {

// The values an import reader puts where the file gives none.
struct ImportDefaults {
    QString waypointSymbol;
    RoutingMode routingMode;
    // 0 to 3 stand for the levels 1 to 4.
    quint8 adventurousLevel;
    bool scenicRoads;
    bool popularPaths;
    bool hillsAndCurves;
    GPXTransportationMode transportationMode;
};

} // namespace wl
