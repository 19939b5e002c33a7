#pragma once

#include "formats/gpx/CurrentGPXParser.h"
#include "model/GPXImportRoute.h"
#include "model/GPXImportWaypoint.h"
#include "model/GarminDeviceType.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace wl {

// Writes the Current.gpx the single-sheet import leaves beside its trip: the waypoints and
// the route it brings, in GPX 1.1 with Garmin's gpxx and trp extensions. An imported
// waypoint keeps the extra fields the import read, in GPX 1.1's element order, with
// elements of other namespaces moved into its extensions.
class CurrentGPXWriter {
public:
    // Throws GPXWriterError::writeError when the document made would not read back whole
    // (see checkWritten); nothing is produced then.
    static QByteArray write(const QList<GPXImportWaypoint>& waypoints, const std::optional<GPXImportRoute>& route,
        GarminDeviceType deviceType);
    // Throws GPXWriterError::writeError unless the document is well-formed with every
    // prefix declared and reads back with the waypoints, routes (and their points) and
    // tracks of the content. Neither read of the document keeps its texts: the check holds
    // about what the content's entries take, however long the imported fields run.
    static void checkWritten(const QByteArray& document, const CurrentGPXParser::ParsedContent& content);

    // The waypoints the import writes, named apart: one whose name (letter case ignored) an
    // earlier one took gets " 2", " 3", ...; a chosen rename is taken as given.
    static QList<GPXWaypointEntry> waypointEntries(const QList<GPXImportWaypoint>& waypoints);
    // base + " 2", " 3", ...: the first whose lower-cased form is not taken.
    static QString uniqueName(const QString& base, const QSet<QString>& taken);
    static GPXRouteEntry routeEntry(const GPXImportRoute& route, GarminDeviceType deviceType);

    static QString generatedOpenTag(GarminDeviceType deviceType);
    // The GPX of one item, as UTF-8.
    static QByteArray waypointXML(const GPXWaypointEntry& entry);
    static QByteArray routeXML(const GPXRouteEntry& entry);
    static QByteArray routePointXML(const GPXRoutePointEntry& entry, GarminDeviceType deviceType);
};

} // namespace wl
