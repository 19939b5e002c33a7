#pragma once

#include "model/GPXImportMetadata.h"
#include "model/GPXImportRoute.h"
#include "model/GPXImportTrack.h"
#include "model/GPXImportWaypoint.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wl {

// One GPX file opened for import: what the file said and the user's import choices.
struct GPXImportDocument {
    QList<GPXImportWaypoint> waypoints {};
    QList<GPXImportRoute> routes {};
    QList<GPXImportTrack> tracks {};
    std::optional<GPXImportMetadata> metadata {};
    // The file's opening gpx tag rebuilt as text, attribute values escaped for XML.
    std::optional<QString> gpxOpenTag {};
    // Elements where GPX does not allow them, left out with everything inside them.
    qint64 elementsOutOfPlace = 0;

    // The names in order, each repeat numbered by its occurrence (the second "Ride"
    // becomes "Ride 2"). Only input names are counted: a produced "Ride 2" may equal a
    // name that stands in the input.
    static QStringList disambiguatedNames(const QStringList& names);
};

} // namespace wl
