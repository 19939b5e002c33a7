/*
 * A plain record of one route's analysis, in which flags start false and optional results absent.
 */
#pragma once

#include "model/GPXTransportationMode.h"
#include "model/RPXCorrelationResult.h"

#include <QString>

#include <optional>

namespace wl {

// What the analysis found about one route.
struct GPXRouteDescriptor {
    QString name {};
    qint64 routePointCount = 0;
    bool hasRouteExtension = false;
    bool hasRoutePointExtensions = false;
    bool hasSubclassNodes = false;
    bool hasAdventurousLevelFields = false;
    // Absent until set, whereas the mode of a GPXImportRoute starts as motorcycling.
    std::optional<GPXTransportationMode> transportationMode {};
    std::optional<RPXCorrelationResult> rpxCorrelation {};
};

} // namespace wl
