#pragma once

#include "formats/gpx/GPXEventReader.h"
#include "formats/gpx/TrackProximityIndex.h"
#include "model/Coordinate.h"
#include "model/GPXAnalysisResult.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace wl {

// Sums up a GPX file before import: counts, waypoint symbols, which Garmin extensions
// are present, and for every route without road-snapping points whether a track of the
// same file follows it within the tolerance (and so can supply those points). Elements
// are matched by their local name, so any prefix (or none) is accepted.
//
// One parser serves one document; a second parse() adds to the first, in one pass on the
// calling thread. Throws GPXImportParserError when the file is not well-formed XML.
class GPXAnalysisParser : private GPXEventHandler {
public:
    GPXAnalysisParser(QString sourceFileName, double toleranceMetres);

    GPXAnalysisResult parse(const QByteArray& data);
    // The same from an open device, read piece by piece, so a large file never sits in
    // memory whole. A read error looks like a document cut short: callers that can tell
    // ask the device.
    GPXAnalysisResult parse(QIODevice& device);

    // How many times so far a route was measured against one whole track (the costly
    // step of the correlation); each route is measured only against the tracks that come
    // near its first point, or the one that shares its name. Where many tracks come near
    // it, only when each of its points has some track point nearby, and then only against
    // the few tracks near another of its points, or, where every point has many, against
    // the tracks that pass the neighbourhood of every one of its points, at most one track
    // more than twice its points.
    std::uint64_t trackMeasurements() const { return m_trackMeasurements; }
    // How many track points (and runs of them) the route-on-track tests looked at in all.
    std::uint64_t proximityVisits() const { return m_proximityVisits; }
    // How many symbol texts were brought to their canonical form so far: once for each
    // distinct spelling, however often it repeats and however many symbols there are.
    std::uint64_t symbolNormalisations() const { return m_symbolNormalisations; }

private:
    struct MutableRouteDescriptor {
        QString name;
        qint64 routePointCount = 0;
        bool hasRouteExtension = false;
        bool hasRoutePointExtensions = false;
        bool hasSubclassNodes = false;
        bool hasAdventurousLevelFields = false;
        std::optional<GPXTransportationMode> transportationMode;
        QList<Coordinate> routePointCoordinates;
    };
    struct MutableTrackDescriptor {
        std::optional<QString> name;
        qint64 segmentCount = 0;
        qint64 totalPointCount = 0;
    };
    // A track's points are m_allTrackPoints[begin] up to m_allTrackPoints[end].
    struct CompletedTrack {
        std::optional<QString> name;
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
    };

    // The elements the analysis reacts to, by local name.
    enum class Element : std::uint8_t {
        other,
        trkpt,
        wpt,
        rte,
        rtept,
        trk,
        trkseg,
        trip,
        garminExtension, // WaypointExtension, TrackExtension, TrackPointExtension
        routeExtension,
        routePointExtension,
        subclass,
        sym,
        name,
        transportationMode,
        adventurousLevel,
    };
    static Element elementOf(QStringView name);
    // The end tags that read the element's text.
    static bool readsText(Element element)
    {
        return element == Element::sym || element == Element::name || element == Element::transportationMode;
    }

    void startTag(QStringView name, const GPXAttributes& attributes) override;
    void characters(QStringView text) override;
    // startTag() begins each element's text afresh.
    bool usesTextBeforeStartTags() const override { return false; }
    // Gathered in m_currentText.
    bool takesLongTextInChunks() const override { return true; }
    void endElement(QStringView name) override;
    void addWaypointSymbol(QStringView text);
    QStringList sortedWaypointSymbols() const;
    GPXAnalysisResult summary();

    // What finds the tracks a route may match without going through every track for
    // every route: the first track of each comparable name, and one proximity index over
    // the points of all tracks, which also answers for each track alone. Built once, when
    // first needed.
    struct TrackLookup {
        bool built = false;
        QHash<QString, qsizetype> firstTrackByName;
        std::unique_ptr<TrackProximityIndex> allPoints;
        // The tracks near route points in a crowd, one bit per track in file order, kept
        // for the route points that come later near the same spot: many routes through the
        // same crowded spots then look at each crowd once, not once per route.
        struct TracksNear {
            Coordinate position;
            double steadyMetres; // any position nearer than this has these tracks near it
            std::vector<std::uint64_t> tracks;
        };
        std::unordered_map<std::uint64_t, std::vector<TracksNear>> tracksNear; // by spot, see tracksNear()
        // The tracks of the points of a cell of the proximity index, for the cells that
        // questions find whole within the tolerance, with how many points the cell held then
        // (a later question may bring it more): positions about a crowd, however far apart,
        // then read its tracks from a few cells, not from each point.
        struct CellTracks {
            qsizetype points = 0;
            std::vector<std::uint64_t> tracks;
        };
        std::unordered_map<std::uint32_t, CellTracks> cellTracks;
        // The tracks with a point in the cells around a cell of the proximity index, near
        // the tolerance or not, with how many points lay around it then: every route point
        // that falls in the cell, however far from the others, shares them as the tracks
        // that may pass it.
        std::unordered_map<TrackProximityIndex::Cell, CellTracks, TrackProximityIndex::CellHash> tracksAround;
        std::size_t tracksNearWords = 0; // kept in tracksNear, cellTracks and tracksAround, all together
    };
    // The tracks with a point within the tolerance of the position, one bit per track.
    std::vector<std::uint64_t> tracksNear(const Coordinate& position, TrackLookup& lookup) const;
    TrackLookup::TracksNear tracksNearNow(const Coordinate& position, TrackLookup& lookup) const;
    // The tracks with a point in the cells around the position's cell of the proximity index,
    // one bit per track: all the tracks near the position, and maybe a few more. Kept for
    // the cell; `scratch` holds them where no more are kept.
    const std::vector<std::uint64_t>& tracksAround(
        const Coordinate& position, TrackLookup& lookup, std::vector<std::uint64_t>& scratch) const;
    std::optional<RPXCorrelationResult> correlate(const MutableRouteDescriptor& route, TrackLookup& lookup) const;
    // The track a position in m_allTrackPoints belongs to.
    qsizetype trackOfPoint(std::uint32_t point) const;
    QList<AnalysisHint> hints(const QList<GPXRouteDescriptor>& routes, qsizetype trackCount) const;

    QString m_sourceFileName;
    double m_toleranceMetres;
    // The waypoints read so far with a valid position, and those without one.
    qint64 m_waypointCount = 0;
    qint64 m_waypointsWithoutPosition = 0;
    qint64 m_elementsOutOfPlace = 0;
    // Distinct up to canonical equivalence: the NFC form of each to its first spelling
    // (one shared text when the spelling is already in that form), and the spellings met
    // that are not in NFC, so that no spelling is normalised twice.
    QHash<QString, QString> m_waypointSymbols;
    QSet<QString> m_otherSymbolSpellings;
    std::uint64_t m_symbolNormalisations = 0;
    QList<MutableRouteDescriptor> m_routeDescriptors;
    QList<MutableTrackDescriptor> m_trackDescriptors;
    bool m_hasTripExtension = false;
    bool m_hasGarminGpxExtensions = false;
    // The text since the last tag, kept only where the end tag that may come next reads it:
    // text belongs to the innermost open element, as any tag in between empties it.
    QString m_currentText;
    // The open elements, innermost last: an end tag closes the element opened last.
    std::vector<Element> m_open;
    bool m_parsingWaypoint = false;
    // The waypoint being read: its position and its symbols, which count only when the
    // position is valid.
    std::optional<double> m_waypointLat, m_waypointLon;
    QStringList m_waypointSymbolTexts;
    bool m_parsingRoute = false;
    bool m_parsingRoutePoint = false;
    bool m_parsingTrack = false;
    bool m_parsingTrackSegment = false;
    bool m_parsingTrackPoint = false;
    bool m_parsingRoutePointExtension = false;
    bool m_parsingTripExtension = false;
    std::optional<MutableRouteDescriptor> m_currentRoute;
    std::optional<double> m_routePointLat, m_routePointLon;
    std::optional<MutableTrackDescriptor> m_currentTrack;
    std::optional<double> m_trackPointLat, m_trackPointLon;
    QList<Coordinate> m_currentRoutePoints;
    // The points of every track in file order, the track being read at the end (from
    // m_trackBegin on); nothing is kept past m_completedEnd once the track ends.
    QList<Coordinate> m_allTrackPoints;
    std::uint32_t m_trackBegin = 0;
    std::uint32_t m_completedEnd = 0;
    // Once a route that may need a track has been read, the index over the track points
    // is built as they come, each point put in while it is at hand, rather than all at
    // once at the end; it always holds m_allTrackPoints.
    bool m_routeMayNeedTrack = false;
    std::unique_ptr<TrackProximityIndex> m_indexSoFar;
    void keepTrackPoints(std::uint32_t count);
    QList<CompletedTrack> m_allTracks;
    mutable std::uint64_t m_trackMeasurements = 0;
    std::uint64_t m_proximityVisits = 0;
};

} // namespace wl
