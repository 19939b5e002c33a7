#pragma once

#include "formats/gpx/CurrentGPXListing.h"
#include "model/GPXImportWaypoint.h"

#include <QList>
#include <QSet>
#include <QString>

namespace wl {

// Compares the waypoints of an import with those the navigator already holds in its
// Current.gpx. A waypoint already there under the same name (letter case ignored) at
// exactly the same position is skipped; one whose name is taken by another position is
// renamed to the first free "<name> <n>" (n from 1); repeats inside the import are
// settled the same way. Never fails: without a readable navigator file the names are
// settled within the import alone.
//
// The navigator's file is taken as CurrentGPXListing lists it, so a waypoint is found
// whatever the order of its attributes, its name is its own name element (entities
// resolved), and a waypoint without a name takes no other waypoint's name. The comparisons
// go through hash tables: the work grows with the number of waypoints, not with their
// product.
class WaypointDuplicateCheck {
public:
    struct ExistingWaypoint {
        QString name; // lower case
        double latitude = 0;
        double longitude = 0;
        friend bool operator==(const ExistingWaypoint&, const ExistingWaypoint&) = default;
    };

    // The named waypoints of the listing, in file order (of a damaged file, those listed
    // before the damage).
    static QList<ExistingWaypoint> existingWaypoints(const CurrentGPXListing& currentGPX);

    // The waypoints with `conflictResolution` (and, for a skip, `shouldImport`) set; names
    // are never changed themselves.
    static QList<GPXImportWaypoint> mark(
        const QList<GPXImportWaypoint>& waypoints, const QList<ExistingWaypoint>& existing);

    // The first "<name> <n>" (n = 1, 2, ...) whose lower-case form is not taken.
    static QString uniqueWaypointName(const QString& name, const QSet<QString>& taken);
};

} // namespace wl
