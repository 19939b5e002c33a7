#pragma once

#include "model/AnalysisHint.h"
#include "model/GPXRouteDescriptor.h"
#include "model/GPXTrackDescriptor.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace wl {

// The summary of a GPX file before import, with the checklist shown to the user.
struct GPXAnalysisResult {
    QString sourceFileName {};
    // The waypoints with a valid position, as the import reads them; those without one are
    // counted apart, as neither shown nor imported.
    qint64 waypointCount = 0;
    qint64 waypointsWithoutPosition = 0;
    // Distinct symbol names, in ascending order.
    QStringList waypointSymbols {};
    QList<GPXRouteDescriptor> routes {};
    QList<GPXTrackDescriptor> tracks {};
    bool hasGarminGpxExtensions = false;
    bool hasGarminTripExtension = false;
    // Elements where GPX does not allow them: neither counted above nor imported.
    qint64 elementsOutOfPlace = 0;
    QList<AnalysisHint> hints {};
};

} // namespace wl
