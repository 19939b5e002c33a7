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
#include <vector>

namespace wl {

// Sums up a GPX file before import: counts, waypoint symbols, which Garmin extensions
// are present, and for every route without road-snapping points whether a track of the
// same file follows it within the tolerance (and so can supply those points). Elements
// are matched by their local name, so any prefix (or none) is accepted.
//
// One parser serves one document; a second parse() adds to the first. Throws
// GPXImportParserError when the file is not well-formed XML.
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
    // near its first point, or the one that shares its name.
    std::uint64_t trackMeasurements() const { return m_trackMeasurements; }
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
    struct CompletedTrack {
        std::optional<QString> name;
        QList<Coordinate> points;
    };

    void startTag(QStringView name, const GPXAttributes& attributes) override;
    void characters(QStringView text) override;
    void endElement(QStringView name) override;
    void addWaypointSymbol(QStringView text);
    QStringList sortedWaypointSymbols() const;
    GPXAnalysisResult summary();

    // Proximity indexes of the completed tracks, each built once when first needed.
    using TrackIndexes = std::vector<std::unique_ptr<TrackProximityIndex>>;
    // What finds the tracks a route may match without going through every track for
    // every route: the first track of each comparable name, and one index over the points
    // of all tracks (with the track of each point). Built once, when first needed.
    struct TrackLookup {
        bool built = false;
        QHash<QString, qsizetype> firstTrackByName;
        std::unique_ptr<TrackProximityIndex> allPoints;
        std::vector<std::uint32_t> trackOfPoint;
    };
    std::optional<RPXCorrelationResult> correlate(
        const MutableRouteDescriptor& route, TrackIndexes& indexes, TrackLookup& lookup) const;
    QList<AnalysisHint> hints(const QList<GPXRouteDescriptor>& routes, qsizetype trackCount) const;

    QString m_sourceFileName;
    double m_toleranceMetres;
    qint64 m_waypointCount = 0;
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
    QString m_currentText;
    bool m_parsingWaypoint = false;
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
    QList<Coordinate> m_currentTrackPoints;
    QList<CompletedTrack> m_allTracks;
    mutable std::uint64_t m_trackMeasurements = 0;
};

} // namespace wl
