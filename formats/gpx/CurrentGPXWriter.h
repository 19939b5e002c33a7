#pragma once

#include "formats/gpx/CurrentGPXParser.h"
#include "model/GPXImportRoute.h"
#include "model/GPXImportWaypoint.h"
#include "model/GarminDeviceType.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QIODevice>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace wl {

// Writes the navigator's Current.gpx: the waypoints and routes it shows, in GPX 1.1 with
// Garmin's gpxx and trp extensions. Merges new items into an existing file without
// losing what that file held: items the application did not edit are written back as
// they were read, edited ones keep every child element the application does not edit.
//
// A file in GPX 1.0 stays GPX 1.0: its items are kept in that version's element order with
// its url and urlname, and elements of other namespaces, which GPX 1.0 takes directly in a
// point or route, are not wrapped in an extensions element it does not have.
class CurrentGPXWriter {
public:
    enum class Version { gpx11, gpx10 };

    // Throws GPXWriterError::parseError when the existing bytes do not parse or are no GPX
    // document, GPXWriterError::writeError when the document made would not read back
    // whole (see checkWritten); nothing is produced then.
    static QByteArray write(const std::optional<QByteArray>& existingData, const QList<GPXImportWaypoint>& waypoints,
        const std::optional<GPXImportRoute>& route, GarminDeviceType deviceType);
    // The same document written into the device, in the pieces it is made of: what was
    // kept from the file is never copied into one whole document, so a large file is
    // rewritten in about the memory its read takes. Nothing reaches the device before the
    // document has been checked; throws as above, and GPXWriterError::writeError when the
    // device takes fewer bytes than it is given.
    static void write(const std::optional<QByteArray>& existingData, const QList<GPXImportWaypoint>& waypoints,
        const std::optional<GPXImportRoute>& route, GarminDeviceType deviceType, QIODevice& device);

    // The document for parsed (and possibly edited) content: waypoints and routes sorted
    // by name. Deleting an item is removing its entry; changing one is changing its entry.
    static QByteArray document(const CurrentGPXParser::ParsedContent& content, GarminDeviceType deviceType);
    // The same document, checked, as the pieces it is made of in order: kept texts are
    // shared with the content, not copied.
    static QByteArrayList documentPieces(const CurrentGPXParser::ParsedContent& content, GarminDeviceType deviceType);
    // Throws GPXWriterError::writeError unless the document is well-formed with every
    // prefix declared and reads back with the waypoints, routes (and their points) and
    // tracks of the content. Neither read of the document keeps its texts: the check holds
    // about what the content's entries take, however long its kept texts run.
    static void checkWritten(const QByteArray& document, const CurrentGPXParser::ParsedContent& content);
    static void checkWritten(const QByteArrayList& pieces, const CurrentGPXParser::ParsedContent& content);
    // The element name (as written) of a start tag.
    static QString elementName(const QString& startTag);

    static QList<GPXWaypointEntry> waypointEntries(
        const QList<GPXImportWaypoint>& waypoints, const QList<GPXWaypointEntry>& existing);
    // base + " 2", " 3", ...: the first whose lower-cased form is not taken.
    static QString uniqueName(const QString& base, const QSet<QString>& taken);
    static QString routeName(const QString& name, const QList<GPXRouteEntry>& existingRoutes);
    static GPXRouteEntry routeEntry(const GPXImportRoute& route, const QString& name, GarminDeviceType deviceType);

    static QString generatedOpenTag(GarminDeviceType deviceType);
    // The version a kept gpx start tag names; GPX 1.1 without one.
    static Version version(const std::optional<QString>& gpxOpenTag);
    // The GPX of one item, as UTF-8.
    static QByteArray waypointXML(const GPXWaypointEntry& entry, Version version = Version::gpx11);
    static QByteArray routeXML(const GPXRouteEntry& entry, Version version = Version::gpx11);
    static QByteArray routePointXML(
        const GPXRoutePointEntry& entry, GarminDeviceType deviceType, Version version = Version::gpx11);
    static QByteArray keptRoutePointXML(const GPXRoutePointEntry& entry, Version version = Version::gpx11);
};

} // namespace wl
