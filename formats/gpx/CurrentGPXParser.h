#pragma once

#include "formats/gpx/GPXWriterError.h"
#include "model/Coordinate.h"
#include "model/GPXTransportationMode.h"
#include "model/GarminDeviceType.h"
#include "model/RoutingMode.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <optional>

namespace wl {

// One child of an element kept from Current.gpx, as re-serialised XML: an element or the
// text between elements (empty name). A GPX element is named by its local name, whatever
// prefix the file gives it; an element of another namespace by its name as written. Kept
// XML is held as the UTF-8 the writer writes back: a long kept text costs its bytes once,
// and becomes text only where the writer must look into it.
struct GPXKeptChild {
    QString name {};
    // The child as written; for one kept in parts, its start tag.
    QByteArray xml {};
    // A point's extensions element is kept in parts (start tag, content, end tag), so that
    // its content, which the point's extensionsXML gives as well, is held once, however
    // long it runs.
    QByteArray inner {};
    QByteArray endTag {};
    QByteArray text() const { return xml + inner + endTag; }
    friend bool operator==(const GPXKeptChild&, const GPXKeptChild&) = default;
};

// An element kept from Current.gpx: its name as written, its rebuilt start tag and its
// children in file order.
struct GPXKeptElement {
    QString name {};
    QByteArray startTag {};
    QList<GPXKeptChild> children {};
    QByteArray xml() const;
    friend bool operator==(const GPXKeptElement&, const GPXKeptElement&) = default;
};

// A wpt as the reader found it: the values it gave and the element itself.
struct GPXKeptWaypoint {
    QString name {};
    Coordinate coordinate {};
    QString symbol {};
    std::optional<QByteArray> extensionsXML {};
    GPXKeptElement element {};
    friend bool operator==(const GPXKeptWaypoint&, const GPXKeptWaypoint&) = default;
};

struct GPXWaypointEntry {
    QString name {};
    Coordinate coordinate {};
    QString symbol = QStringLiteral("Waypoint");
    // Inner content of the extensions element (UTF-8); absent when missing or empty.
    std::optional<QByteArray> extensionsXML {};
    // Further GPX child elements of a new waypoint (from the import reader).
    std::optional<QString> extraFieldsXML {};
    // Set by the reader only: an unedited waypoint is written back as it was read, an
    // edited one keeps every child the application does not edit.
    std::optional<GPXKeptWaypoint> asRead {};
    friend bool operator==(const GPXWaypointEntry&, const GPXWaypointEntry&) = default;
};

struct GPXKeptRoutePoint {
    Coordinate coordinate {};
    std::optional<QString> name {};
    bool isViaPoint = true;
    RoutingMode routingMode = RoutingMode::adventurous;
    QList<Coordinate> extensionPoints {};
    std::optional<QByteArray> rawExtensionsXML {};
    GPXKeptElement element {};
    friend bool operator==(const GPXKeptRoutePoint&, const GPXKeptRoutePoint&) = default;
};

struct GPXRoutePointEntry {
    Coordinate coordinate {};
    std::optional<QString> name {};
    bool isViaPoint = true;
    RoutingMode routingMode = RoutingMode::adventurous;
    // Road-snapping points (gpxx:rpt).
    QList<Coordinate> extensionPoints {};
    // Inner content of the point's extensions element (UTF-8); absent when missing or empty.
    std::optional<QByteArray> rawExtensionsXML {};
    std::optional<GPXKeptRoutePoint> asRead {};
    friend bool operator==(const GPXRoutePointEntry&, const GPXRoutePointEntry&) = default;
};

struct GPXKeptRoute {
    QString name {};
    GPXTransportationMode transportationMode = GPXTransportationMode::motorcycling;
    QList<GPXRoutePointEntry> points {};
    // False when a route point was left out because it had no position: the element can
    // then not be written back as it stood.
    bool complete = true;
    GPXKeptElement element {};
    friend bool operator==(const GPXKeptRoute&, const GPXKeptRoute&) = default;
};

struct GPXRouteEntry {
    QString name {};
    GPXTransportationMode transportationMode = GPXTransportationMode::motorcycling;
    QList<GPXRoutePointEntry> points {};
    GarminDeviceType deviceType = GarminDeviceType::zumoXT2;
    std::optional<GPXKeptRoute> asRead {};
    friend bool operator==(const GPXRouteEntry&, const GPXRouteEntry&) = default;
};

// The reader of the navigator's Current.gpx for its writer: waypoints and routes become
// entries the writer can sort, edit and extend; everything else the file holds is kept
// as re-serialised XML so a rewrite loses nothing. GPX elements are known by their
// namespace (GPX 1.1 or 1.0; none for a file whose unprefixed root declares none) and
// local name, whatever the prefix; a GPX element where its version does not allow it is
// read as if it were not there, with everything inside it (a waypoint inside a waypoint
// is no waypoint; it stays in the outer one's kept text). The file is read in one
// streaming pass that keeps only the entries and kept texts.
class CurrentGPXParser {
public:
    struct ParsedContent {
        // Named waypoints with a position, in file order.
        QList<GPXWaypointEntry> waypoints {};
        // Named routes, in file order.
        QList<GPXRouteEntry> routes {};
        // One UTF-8 text per trk element.
        QList<QByteArray> tracks {};
        // The last metadata element.
        std::optional<QByteArray> metadata {};
        std::optional<QString> gpxOpenTag {};
        // Waypoints with a position but without a name element, and routes without a
        // name element: not listed, but written back.
        QList<GPXWaypointEntry> unnamedWaypoints {};
        QList<GPXRouteEntry> unnamedRoutes {};
        // Inner content of the gpx element's own extensions.
        std::optional<QByteArray> extensionsXML {};
        // GPX 1.0 only: the document's fields (name, desc, author, email, url, urlname,
        // time, keywords, bounds), which stand directly in gpx before the waypoints.
        QByteArray documentFieldsXML {};
        // What else stands directly in gpx, in file order: elements of other namespaces,
        // and GPX elements where the file's version does not allow them (a GPX 1.0 file's
        // metadata or extensions), each whole and read no further.
        QByteArray foreignXML {};
    };

    // Throws GPXWriterError::parseError with the XML parser's description. A document
    // whose root is no GPX gpx element gives empty content without a start tag.
    static ParsedContent parse(const QByteArray& data);
    // The same read of a document, piece by piece from the device, for what it holds
    // rather than for a rewrite: the entries come with their names, positions, symbols and
    // route points, but nothing the reader would keep as text (an item's children, tracks,
    // metadata, extensions) is kept, so however long those run the read holds about what
    // its entries take. Throws as parse() does.
    static ParsedContent entries(QIODevice& device);

    // A kept start tag: attributes in ascending order of name, values escaped.
    static QString openTag(QStringView name, const QXmlStreamAttributes& attributes);

    // The element children (and text between them) of a fragment of XML, such as the
    // extra fields of an imported waypoint; nothing when it is not well-formed.
    static std::optional<QList<GPXKeptChild>> fragmentChildren(const QString& fragment);
};

} // namespace wl
