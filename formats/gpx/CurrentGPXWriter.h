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

// Writes the navigator's Current.gpx: the waypoints and routes it shows, in GPX 1.1 with
// Garmin's gpxx and trp extensions. Merges new items into an existing file without
// losing what that file held: items the application did not edit are written back as
// they were read, edited ones keep every child element the application does not edit.
class CurrentGPXWriter {
public:
    // Throws GPXWriterError::parseError when the existing bytes do not parse.
    static QByteArray write(const std::optional<QByteArray>& existingData, const QList<GPXImportWaypoint>& waypoints,
        const std::optional<GPXImportRoute>& route, GarminDeviceType deviceType);

    // The document for parsed (and possibly edited) content: waypoints and routes sorted
    // by name. Deleting an item is removing its entry; changing one is changing its entry.
    static QByteArray document(const CurrentGPXParser::ParsedContent& content, GarminDeviceType deviceType);

    static QList<GPXWaypointEntry> waypointEntries(
        const QList<GPXImportWaypoint>& waypoints, const QList<GPXWaypointEntry>& existing);
    // base + " 2", " 3", ...: the first whose lower-cased form is not taken.
    static QString uniqueName(const QString& base, const QSet<QString>& taken);
    static QString routeName(const QString& name, const QList<GPXRouteEntry>& existingRoutes);
    static GPXRouteEntry routeEntry(const GPXImportRoute& route, const QString& name, GarminDeviceType deviceType);

    static QString generatedOpenTag(GarminDeviceType deviceType);
    static QString waypointXML(const GPXWaypointEntry& entry);
    static QString routeXML(const GPXRouteEntry& entry);
    static QString routePointXML(const GPXRoutePointEntry& entry, GarminDeviceType deviceType);
    static QString keptRoutePointXML(const GPXRoutePointEntry& entry);
};

} // namespace wl
