#pragma once

#include "formats/gpx/GPXEventReader.h"
#include "model/Coordinate.h"
#include "model/GPXPreviewDocument.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace wl {

// Reads a GPX file into the flat list of items the screens show and draw: one item per
// waypoint, route and track, in the order their end tags close, each route with its route
// points (via or shaping, road-snapping points, routing preferences as display texts).
// Elements are matched by name as written, prefix included, so Garmin's elements count
// only under the prefixes "trp" and "gpxx" and the application's own under "gpxwl".
//
// One parser reads one file; parse() throws GPXPreviewParserError when the file is not
// well-formed XML, and then returns nothing of what it had read.
class GPXPreviewParser : private GPXEventHandler {
public:
    GPXPreviewParser() = default;

    GPXPreviewDocument parse(const QByteArray& data, const QString& fileName);

    // The display text of a trp:CalculationMode ("Faster Time", "Shorter Distance",
    // "Direct", "Adventurous"), compared case-sensitively; nothing for any other text.
    static std::optional<QString> routingModeDisplayName(QStringView text);

private:
    void startTag(QStringView name, const GPXAttributes& attributes) override;
    void characters(QStringView text) override;
    void endElement(QStringView name) override;

    void finishItem(GPXPreviewItem item);
    void finishRoutePoint();

    QList<GPXPreviewItem> m_items;
    qint64 m_fileOrderCounter = 0;
    QString m_currentText;

    bool m_parsingWaypoint = false;
    bool m_parsingRoute = false;
    bool m_parsingRoutePoint = false;
    bool m_parsingRoutePointExtension = false;
    bool m_parsingTrack = false;
    bool m_parsingTrackSegment = false;
    bool m_parsingTrackPoint = false;

    std::optional<double> m_waypointLat, m_waypointLon;
    std::optional<QString> m_waypointName, m_waypointSymbol;

    std::optional<QString> m_routeName;
    QList<GPXPreviewRoutePoint> m_routePoints;
    std::optional<double> m_routePointLat, m_routePointLon;
    std::optional<QString> m_routePointName, m_routePointSymbol;
    bool m_routePointIsViaPoint = true;
    QList<Coordinate> m_routePointExtensionCoords;
    std::optional<QString> m_routePointRoutingMode;
    std::optional<std::uint8_t> m_routePointAdventurousLevelRaw;
    bool m_routePointIsScenic = false;
    bool m_routePointIsPopular = false;
    bool m_routePointIsHills = false;

    std::optional<QString> m_trackName;
    QList<Coordinate> m_trackCoordinates;
    std::optional<double> m_trackPointLat, m_trackPointLon;
};

} // namespace wl
