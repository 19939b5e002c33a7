#pragma once

#include "formats/gpx/GPXEventReader.h"
#include "formats/gpx/GPXWriterError.h"
#include "model/Coordinate.h"
#include "model/GPXTransportationMode.h"
#include "model/GarminDeviceType.h"
#include "model/RoutingMode.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <optional>

namespace wl {

// One child of a fragment of XML the writer takes in (the extra fields of an imported
// waypoint), as re-serialised XML: an element or the text between elements (empty name).
// An unprefixed element is named by its local name, an element of another namespace by
// its name as written. Held as the UTF-8 the writer writes.
struct GPXKeptChild {
    QString name {};
    QByteArray xml {};
    friend bool operator==(const GPXKeptChild&, const GPXKeptChild&) = default;
};

struct GPXWaypointEntry {
    QString name {};
    Coordinate coordinate {};
    QString symbol = QStringLiteral("Waypoint");
    // Inner content of the extensions element (UTF-8); absent when missing or empty.
    std::optional<QByteArray> extensionsXML {};
    // Further GPX child elements of a new waypoint (from the import reader).
    std::optional<QString> extraFieldsXML {};
    friend bool operator==(const GPXWaypointEntry&, const GPXWaypointEntry&) = default;
};

struct GPXRoutePointEntry {
    Coordinate coordinate {};
    std::optional<QString> name {};
    bool isViaPoint = true;
    RoutingMode routingMode = RoutingMode::adventurous;
    // Road-snapping points (gpxx:rpt).
    QList<Coordinate> extensionPoints {};
    friend bool operator==(const GPXRoutePointEntry&, const GPXRoutePointEntry&) = default;
};

struct GPXRouteEntry {
    QString name {};
    GPXTransportationMode transportationMode = GPXTransportationMode::motorcycling;
    QList<GPXRoutePointEntry> points {};
    GarminDeviceType deviceType = GarminDeviceType::zumoXT2;
    friend bool operator==(const GPXRouteEntry&, const GPXRouteEntry&) = default;
};

// The reader the Current.gpx writer checks its document with: waypoints and routes become
// entries. GPX elements are known by their namespace (GPX 1.1 or 1.0; none for a file
// whose unprefixed root declares none) and local name, whatever the prefix; a GPX element
// where its version does not allow it is read as if it were not there, with everything
// inside it (a waypoint inside a waypoint is no waypoint). The document is read in one
// streaming pass that keeps only the entries.
class CurrentGPXParser {
public:
    struct ParsedContent {
        // Named waypoints with a position, in file order.
        QList<GPXWaypointEntry> waypoints {};
        // Named routes, in file order.
        QList<GPXRouteEntry> routes {};
        // The number of trk elements.
        qsizetype tracks = 0;
        // Waypoints with a position but without a name element, and routes without a
        // name element.
        QList<GPXWaypointEntry> unnamedWaypoints {};
        QList<GPXRouteEntry> unnamedRoutes {};
    };

    // A document, piece by piece from the device: the entries come with their names,
    // positions, symbols and route points; nothing else of the document (an item's other
    // children, tracks, metadata, extensions) is kept, so however long those run the read
    // holds about what its entries take. Throws GPXWriterError::parseError with the XML
    // parser's description. A document whose root is no GPX gpx element gives no entries.
    static ParsedContent entries(QIODevice& device);
    // The same, and in the same pass every start and end tag (no text) goes to `tags` as
    // well, for a check that looks only at names and attributes and needs no pass of its
    // own. An exception `tags` throws ends the pass and reaches the caller unchanged.
    static ParsedContent entries(QIODevice& device, GPXEventHandler& tags);

    // The element children (and text between them) of a fragment of XML, such as the
    // extra fields of an imported waypoint; nothing when it is not well-formed.
    static std::optional<QList<GPXKeptChild>> fragmentChildren(const QString& fragment);
};

} // namespace wl
