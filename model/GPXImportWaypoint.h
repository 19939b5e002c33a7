#pragma once

#include "model/Coordinate.h"
#include "model/WaypointConflictResolution.h"
#include "model/WaypointDuplicateStatus.h"
#include "model/WaypointSourceType.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace wl {

// One wpt of a GPX file opened for import (or a waypoint made from a route point), with
// the user's import choices. Defaults are those of a newly read wpt.
struct GPXImportWaypoint {
    QUuid id = QUuid::createUuid();
    QString name {};
    // The name the user gives it for output.
    QString editedName {};
    Coordinate coordinate {};
    std::optional<QString> symbol {};
    // The symbol used for output: `symbol`, else the import default.
    QString resolvedSymbol {};
    // From the program's own gpxwl:PoiSymbol element.
    std::optional<QString> poiSymbol {};
    WaypointSourceType sourceType = WaypointSourceType::standalone;
    std::optional<WaypointConflictResolution> conflictResolution {};
    bool shouldImport = true;
    bool proximityAlertEnabled = false;
    qint64 proximityAlertDistance = 100; // metres
    WaypointDuplicateStatus duplicateStatus = WaypointDuplicateStatus::none;
    // Child elements the reader does not map, kept as XML text for writing back.
    std::optional<QString> extraFieldsXML {};
    std::optional<QString> comment {};
    std::optional<QString> description {};
};

} // namespace wl
