/*
 * Builds preview items while the elements of a GPX document open and close. A start tag resets the
 * fields of the waypoint, route, route point or track it opens and sets a flag for it; text
 * gathers in one shared buffer; an end tag files that text by element name and flags, or assembles
 * the finished element. Route points wait in a list until their route closes, and finishItem()
 * stamps and stores waypoints, routes and tracks alike. The resets matter because the same fields
 * serve one element after another.
 */
#include "formats/gpx/GPXPreviewParser.h"

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXImportParserError.h"
#include "formats/gpx/GPXPreviewParserError.h"

namespace wl {

// Accepts a numeric code or either of two spellings, so "4" and "DIRECT" both give "Direct", while
// "2" gives nothing. The text must come trimmed, as endElement() passes it. The results are
// matched word for word in finishRoutePoint() and in KurvigerLinkBuilder::garminRoutingMode(), so
// a changed wording has to change there too.
std::optional<QString> GPXPreviewParser::routingModeDisplayName(QStringView text)
{
    if (text == u"0" || text == u"FasterTime" || text == u"FASTER_TIME")
        return QStringLiteral("Faster Time");
    if (text == u"1" || text == u"ShorterDistance" || text == u"SHORTER_DISTANCE")
        return QStringLiteral("Shorter Distance");
    if (text == u"4" || text == u"Direct" || text == u"DIRECT")
        return QStringLiteral("Direct");
    if (text == u"7" || text == u"Adventurous" || text == u"ADVENTUROUS")
        return QStringLiteral("Adventurous");
    return std::nullopt;
}

GPXPreviewDocument GPXPreviewParser::parse(const QByteArray& data, const QString& fileName)
{
    try {
        GPXEventReader::readDocument(data, *this);
    } catch (const GPXImportParserError& e) {
        throw GPXPreviewParserError::parsingFailed(e.reason());
    }
    return GPXPreviewDocument { fileName, std::move(m_items) };
}

void GPXPreviewParser::startTag(QStringView name, const GPXAttributes& attributes)
{
    // Every tag, opening or closing, empties the buffer, so an end tag sees only the text since
    // the tag before it. This keeps the line breaks and indentation between elements out of names.
    m_currentText.truncate(0);
    if (name == u"wpt") {
        m_parsingWaypoint = true;
        // A missing coordinate leaves its optional empty; the end tag then decides whether the
        // waypoint is kept.
        m_waypointLat = gpx::latitudeAttribute(attributes);
        m_waypointLon = gpx::longitudeAttribute(attributes);
        m_waypointName.reset();
        m_waypointSymbol.reset();
    } else if (name == u"rte") {
        m_parsingRoute = true;
        m_routeName.reset();
        m_routePoints.clear();
    } else if (name == u"rtept") {
        m_parsingRoutePoint = true;
        m_routePointLat = gpx::latitudeAttribute(attributes);
        m_routePointLon = gpx::longitudeAttribute(attributes);
        m_routePointName.reset();
        m_routePointSymbol.reset();
        // A route point counts as a via point until a trp:ShapingPoint element says otherwise; if
        // both kinds appear, the later one wins.
        m_routePointIsViaPoint = true;
        m_routePointExtensionCoords.clear();
        m_parsingRoutePointExtension = false;
        m_routePointRoutingMode.reset();
        m_routePointAdventurousLevelRaw.reset();
        m_routePointIsScenic = false;
        m_routePointIsPopular = false;
        m_routePointIsHills = false;
    } else if (name == u"trk") {
        m_parsingTrack = true;
        m_trackName.reset();
        m_trackCoordinates.clear();
    } else if (name == u"trkseg") {
        m_parsingTrackSegment = true;
    } else if (name == u"trkpt") {
        m_parsingTrackPoint = true;
        m_trackPointLat = gpx::latitudeAttribute(attributes);
        m_trackPointLon = gpx::longitudeAttribute(attributes);
    } else if (name == u"trp:ViaPoint") {
        if (m_parsingRoutePoint)
            m_routePointIsViaPoint = true;
    } else if (name == u"trp:ShapingPoint") {
        if (m_parsingRoutePoint)
            m_routePointIsViaPoint = false;
    } else if (name == u"gpxx:RoutePointExtension") {
        if (m_parsingRoutePoint)
            m_parsingRoutePointExtension = true;
    } else if (name == u"gpxx:rpt") {
        // The flag can only be set inside a route point, so road-snapping points elsewhere are
        // ignored, as is one lacking a latitude or longitude.
        if (m_parsingRoutePointExtension) {
            const auto lat = gpx::latitudeAttribute(attributes);
            const auto lon = gpx::longitudeAttribute(attributes);
            if (lat && lon)
                m_routePointExtensionCoords.append(Coordinate { *lat, *lon });
        }
    }
}

void GPXPreviewParser::characters(QStringView text)
{
    m_currentText += text;
}

void GPXPreviewParser::endElement(QStringView name)
{
    // This is a view into m_currentText, so each branch copies what it keeps, and the buffer may
    // only be emptied after the last branch.
    const QStringView text = gpx::trimmed(m_currentText);
    if (name == u"name") {
        // The innermost element is tested first: inside a route point the route's flag is set too,
        // and the point's name would otherwise replace the route's. A name within a track segment
        // belongs to one of its points and is dropped.
        if (m_parsingRoutePoint)
            m_routePointName = text.toString();
        else if (m_parsingRoute)
            m_routeName = text.toString();
        else if (m_parsingWaypoint)
            m_waypointName = text.toString();
        else if (m_parsingTrack && !m_parsingTrackSegment)
            m_trackName = text.toString();
    } else if (name == u"sym") {
        if (m_parsingWaypoint)
            m_waypointSymbol = text.toString();
        else if (m_parsingRoutePoint)
            m_routePointSymbol = text.toString();
    } else if (name == u"trp:CalculationMode") {
        // Preferences are stored for shaping points as well, since the element that tells the kind
        // may follow them; finishRoutePoint() sorts this out once the point is complete.
        if (m_parsingRoutePoint)
            m_routePointRoutingMode = routingModeDisplayName(text);
    } else if (name == u"trp:AdventurousLevel") {
        if (m_parsingRoutePoint)
            m_routePointAdventurousLevelRaw = gpx::adventurousLevel(text);
    } else if (name == u"gpxwl:ScenicRoads") {
        if (m_parsingRoutePoint)
            m_routePointIsScenic = gpx::optionFlag(text);
    } else if (name == u"gpxwl:PopularPaths") {
        if (m_parsingRoutePoint)
            m_routePointIsPopular = gpx::optionFlag(text);
    } else if (name == u"gpxwl:HillsCurves") {
        if (m_parsingRoutePoint)
            m_routePointIsHills = gpx::optionFlag(text);
    } else if (name == u"gpxx:RoutePointExtension") {
        m_parsingRoutePointExtension = false;
    } else if (name == u"wpt") {
        // The test is for presence, not value, so a coordinate of 0 counts. Without both
        // coordinates the waypoint is dropped and uses up no file order number.
        if (m_waypointLat && m_waypointLon) {
            GPXPreviewItem item;
            item.type = GPXPreviewItemType::waypoint;
            item.name = m_waypointName.value_or(QStringLiteral("Waypoint"));
            item.symbol = m_waypointSymbol;
            item.coordinate = Coordinate { *m_waypointLat, *m_waypointLon };
            item.pointCount = 1;
            finishItem(std::move(item));
        }
        m_parsingWaypoint = false;
    } else if (name == u"rtept") {
        // finishRoutePoint() dereferences both coordinates unchecked, so this test is its
        // precondition. A point that fails it is lost together with its road-snapping points.
        if (m_routePointLat && m_routePointLon)
            finishRoutePoint();
        m_parsingRoutePoint = false;
    } else if (name == u"rte") {
        GPXPreviewItem item;
        item.type = GPXPreviewItemType::route;
        item.name = m_routeName.value_or(QStringLiteral("Unnamed Route"));
        // The count must be read before std::exchange empties the list. It covers the route points
        // alone, not their road-snapping points, and is 0 for a route without points, which still
        // becomes an item.
        item.pointCount = m_routePoints.size();
        item.routePoints = std::exchange(m_routePoints, {});
        finishItem(std::move(item));
        m_parsingRoute = false;
    } else if (name == u"trkpt") {
        // Points of all segments of a track go into this one list, so the breaks between segments
        // are not kept.
        if (m_trackPointLat && m_trackPointLon)
            m_trackCoordinates.append(Coordinate { *m_trackPointLat, *m_trackPointLon });
        m_parsingTrackPoint = false;
    } else if (name == u"trkseg") {
        m_parsingTrackSegment = false;
    } else if (name == u"trk") {
        GPXPreviewItem item;
        item.type = GPXPreviewItemType::track;
        item.name = m_trackName.value_or(QStringLiteral("Unnamed Track"));
        item.pointCount = m_trackCoordinates.size();
        item.trackCoordinates = std::exchange(m_trackCoordinates, {});
        finishItem(std::move(item));
        m_parsingTrack = false;
    }
    m_currentText.truncate(0);
}

void GPXPreviewParser::finishItem(GPXPreviewItem item)
{
    item.id = QUuid::createUuid();
    // One counter runs through all kinds of items: a waypoint followed by a route and a track get
    // 0, 1 and 2.
    item.fileOrder = m_fileOrderCounter++;
    m_items.append(std::move(item));
}

void GPXPreviewParser::finishRoutePoint()
{
    GPXPreviewRoutePoint point;
    point.coordinate = Coordinate { *m_routePointLat, *m_routePointLon };
    point.name = m_routePointName;
    point.symbol = m_routePointSymbol;
    point.isViaPoint = m_routePointIsViaPoint;
    point.extensionCoordinates = m_routePointExtensionCoords;
    // The routing preferences belong to the leg that starts at a via point; a shaping
    // point only bends the leg it lies on, so whatever its extensions say is not shown.
    if (m_routePointIsViaPoint) {
        point.routingMode = m_routePointRoutingMode;
        // The stored level counts from zero and the shown one from one: raw 0 becomes "Level 1"
        // and raw 3 "Level 4". In any other mode the level is left out, even if the file has one.
        if (m_routePointRoutingMode == u"Adventurous" && m_routePointAdventurousLevelRaw)
            point.adventurousLevel = QStringLiteral("Level %1").arg(int(*m_routePointAdventurousLevelRaw) + 1);
        point.isScenic = m_routePointIsScenic;
        point.isPopular = m_routePointIsPopular;
        point.isHills = m_routePointIsHills;
    }
    m_routePoints.append(std::move(point));
}

} // namespace wl
