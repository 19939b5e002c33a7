#pragma once

#include "model/GPXImportRoutePoint.h"
#include "model/GPXTransportationMode.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace wl {

// One rte of a GPX file opened for import, with the user's import choices. Defaults are
// those of a newly read rte.
struct GPXImportRoute {
    QUuid id = QUuid::createUuid();
    QString name {};
    // Unique among the document's routes, for display.
    QString disambiguatedName {};
    // The name the route is written under.
    QString resolvedName {};
    QList<GPXImportRoutePoint> points {};
    GPXTransportationMode transportationMode = GPXTransportationMode::motorcycling;
    bool hasNameConflict = false;
    bool shouldImport = true;
    bool hasRoutePointExtensions = false;
    // Extensions can be generated from a track of the same file (`matchedTrackName`).
    bool canGenerateRoutePointExtensions = false;
    std::optional<QString> matchedTrackName {};
    bool generateRoutePointExtensions = true;
    bool exportAsGPXRoute = true;
    bool exportAsTripFile = false;
    std::optional<QString> selectedVehicleProfileName {};

    qsizetype viaPointCount() const;
    qsizetype shapingPointCount() const;
};

} // namespace wl
