#pragma once

#include "formats/gpx/GPXEventReader.h"
#include "model/GPXImportDocument.h"
#include "model/ImportDefaults.h"
#include "platform/XmlNamespaceScope.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace wl {

namespace gpx {
class ElementText;
}

// Reads a GPX file for import: waypoints, routes with their route points (via or shaping,
// calculation mode, adventurous level and options, Garmin road-snapping points and
// subclass bytes), tracks, metadata and the file's own gpx start tag. Elements are
// matched by name as written, prefix included. Child elements of waypoints, route points
// and track points that are not interpreted (outside their extensions) and the inner XML
// of the metadata are kept as XML text so an export can write them again. Values the file
// leaves open are filled from the caller's defaults.
//
// A track that opens inside another (a hand-joined or damaged file) is read as a track of
// its own, and the outer one goes on where it was once the inner one ends: both keep their
// names, segments and points, in the order their start tags stand in the file.
//
// One parser reads one file, in one pass on the calling thread; parse() throws
// GPXImportParserError when the file is not well-formed XML.
class GPXImportParser : private GPXEventHandler {
public:
    explicit GPXImportParser(ImportDefaults defaults);

    GPXImportDocument parse(const QByteArray& data);
    // The same from an open device, read piece by piece, so a large file never sits in
    // memory whole. A read error looks like a document cut short: callers that can tell
    // ask the device.
    GPXImportDocument parse(QIODevice& device);

private:
    struct ParsedRoutePoint {
        double lat = 0;
        double lon = 0;
        std::optional<QString> name;
        std::optional<QString> symbol;
        bool isViaPoint = true;
        bool hasTripExtensionHint = false;
        std::optional<QString> calculationMode;
        std::optional<quint8> adventurousLevel;
        std::optional<bool> scenicRoads;
        std::optional<bool> popularPaths;
        std::optional<bool> hillsCurves;
        QList<Coordinate> extensionPoints;
        std::optional<QByteArray> subclass;
        std::optional<QString> extraFieldsXML;
        std::optional<QString> comment;
        std::optional<QString> description;
    };
    struct ParsedRoute {
        std::optional<QString> name;
        QList<ParsedRoutePoint> points;
        std::optional<GPXTransportationMode> transportMode;
    };
    struct ParsedTrack {
        std::optional<QString> name;
        QList<GPXTrackSegment> segments;
    };
    // The raw-XML capture of the unknown child elements of one waypoint, route point or
    // track point; it lasts from the start of such a child to its end. Each child kept
    // declares the prefixes it uses that only the elements around it declared, so that it
    // means the same wherever a writer puts it.
    struct Capture {
        QString xml;
        int depth = 0;
        bool active = false;
        // Where the child's start tag ends its name, and the declarations that go there.
        qsizetype declarationsAt = 0;
        QString declarations;
        QStringList declaredHere;
        // The prefixes the open elements of the child declare, innermost last.
        std::vector<QStringList> declaredInside;
    };

    void startTag(QStringView name, const GPXAttributes& attributes) override;
    void characters(QStringView text) override;
    bool takesUtf8Text() const override { return true; }
    void utf8Characters(QByteArrayView text) override;
    // The text as it goes into the open captures and the metadata's XML.
    void keepAsXML(QByteArrayView text);
    // Gathered in m_currentText and the captures.
    bool takesLongTextInChunks() const override { return true; }
    void endElement(QStringView name) override;

    // Whether any capture is open (seldom: the calls below are skipped otherwise).
    bool capturing() const { return m_waypointExtra.active || m_routePointExtra.active || m_track.pointExtra.active; }
    bool continueCapture(Capture& capture, QStringView name, const GPXAttributes& attributes);
    void beginCapture(Capture& capture, QStringView name, const GPXAttributes& attributes);
    // Notes the prefixes an element of a capture declares and uses.
    void keepPrefixesMeaning(Capture& capture, QStringView name, const GPXAttributes& attributes);
    void declareOnChild(Capture& capture, QStringView prefix);
    // Ends an element inside a capture; true when the element belonged to it.
    bool endCapture(Capture& capture, QStringView name, gpx::ElementText& value, std::optional<QString>* comment,
        std::optional<QString>* description);
    // Inside a track point's own children, where no capture, extensions, metadata,
    // waypoint or route point takes the child's markup.
    bool insidePlainTrackPoint() const
    {
        return m_track.parsingPoint && !m_parsingExtensions && !m_parsingMetadata && !m_parsingWaypoint
            && !m_parsingRoutePoint && !m_waypointExtra.active && !m_routePointExtra.active
            && !m_track.pointExtra.active;
    }
    void dispatchStart(QStringView name, const GPXAttributes& attributes);
    void dispatchEnd(QStringView name, gpx::ElementText& value, bool directMetadataChild);
    void finishWaypoint();
    // A GPX 1.0 document field (a child of gpx itself), kept for the metadata.
    void keepDocumentField(QStringView name, QStringView value);
    // The metadata of a GPX 1.0 file, from its document fields, in GPX 1.1 form.
    std::optional<GPXImportMetadata> gpx10Metadata() const;
    GPXImportDocument takeDocument();
    GPXImportRoute convertRoute(const ParsedRoute& route) const;

    ImportDefaults m_defaults;
    // The namespaces the file declares where the reader stands.
    XmlNamespaceScope m_scope;

    QList<GPXImportWaypoint> m_waypoints;
    QList<ParsedRoute> m_routes;
    QList<ParsedTrack> m_tracks;
    std::optional<GPXImportMetadata> m_metadata;
    std::optional<QString> m_gpxOpenTag;
    // UTF-8.
    std::string m_currentText;

    bool m_parsingMetadata = false;
    // Open elements inside metadata, to tell its own name from an author's name.
    int m_metadataNesting = 0;
    std::optional<QString> m_metadataName, m_metadataDesc, m_metadataAuthor;
    // Inside the metadata's author, and the name element of that person.
    bool m_parsingMetadataAuthor = false;
    std::optional<QString> m_metadataAuthorName;
    std::optional<QDateTime> m_metadataTime;
    QString m_metadataRawXML;
    QString m_metadataOpenTag;

    // Open elements, gpx itself at 1: its children (GPX 1.0 document fields) are at 2.
    int m_depth = 0;
    qint64 m_elementsOutOfPlace = 0;
    // GPX 1.0 keeps the document's fields in gpx itself, by element name, text as written
    // ("bounds": its attributes as written).
    QHash<QString, QString> m_documentFields;

    bool m_parsingWaypoint = false;
    std::optional<double> m_waypointLat, m_waypointLon;
    std::optional<QString> m_waypointName, m_waypointSymbol, m_waypointComment, m_waypointDescription;
    std::optional<QString> m_waypointCustomSymbol;
    Capture m_waypointExtra;

    bool m_parsingRoute = false;
    std::optional<QString> m_routeName;
    QList<ParsedRoutePoint> m_routePoints;
    std::optional<GPXTransportationMode> m_routeTransportMode;

    bool m_parsingRoutePoint = false;
    std::optional<double> m_routePointLat, m_routePointLon;
    ParsedRoutePoint m_routePoint;
    Capture m_routePointExtra;

    bool m_parsingExtensions = false;
    bool m_parsingTripExtension = false;
    bool m_parsingRoutePointExtension = false;
    bool m_parsingAdventurousOptions = false;

    // What is read of the track open innermost.
    struct TrackState {
        // Its place in m_tracks, which holds it from its start tag on; -1 outside a track.
        qsizetype index = -1;
        std::optional<QString> name;
        QList<GPXTrackSegment> segments;
        bool parsingSegment = false;
        QList<GPXTrackPoint> points;
        bool parsingPoint = false;
        std::optional<double> pointLat, pointLon, pointElevation;
        // Milliseconds since the epoch: the point's QDateTime is made where the point is kept.
        std::optional<qint64> pointTime;
        Capture pointExtra;
        // Kept while a track inside this one is read, which starts outside any extensions
        // (one may open inside a point's extensions).
        bool parsingExtensions = false;
    };
    void startTrack();
    void endTrack();

    TrackState m_track;
    // The tracks a track opened inside of, innermost last; each goes on when the one
    // inside it ends.
    std::vector<TrackState> m_outerTracks;
};

} // namespace wl
