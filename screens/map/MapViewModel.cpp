/*
 * Holds what the map shows (routes, waypoints, POIs, explore lines, a track log, a waypoint being
 * placed) together with the style, the insets and the camera. A change is a write to a member
 * followed by the signal assigned; announce listens to it and emits the matching change signal,
 * plus hasContentChanged when that answer flips. The Value and Text getters turn the members into
 * QVariants and strings. Camera fits run through fitCamera and fittingRegion to moveCamera, and
 * they read the insets from the members, so a show method must store its insets before it fits.
 * Settings supply the style, line looks and tile templates, and may be absent.
 */
#include "screens/map/MapViewModel.h"

#include "platform/ColorText.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/UuidText.h"
#include "screens/map/MapTileLoader.h"

#include <algorithm>
#include <cmath>

namespace wl {

namespace {

// One test of a usable position, shared by the box, the text parser, the placement methods and
// centreOn, so they agree on what is refused.
bool isPosition(const Coordinate& c)
{
    return isValidGeoPoint({ c.latitude, c.longitude });
}

// The box around every position given. Its two corners fit the camera as all the points do,
// without a copy of the tens of thousands of points a route or a POI file holds.
class PositionBox {
public:
    // Grows the box by one point. Invalid positions are skipped, so one bad entry in a list cannot
    // stretch the camera's region.
    void add(const Coordinate& c)
    {
        if (!isPosition(c))
            return;
        // The first valid point sets all four edges. Taking the minimum against the initial zeros
        // instead would stretch a box around latitudes 46 to 47 down to latitude 0.
        if (!m_any) {
            m_south = m_north = c.latitude;
            m_west = m_east = c.longitude;
            m_any = true;
            return;
        }
        m_south = std::min(m_south, c.latitude);
        m_north = std::max(m_north, c.latitude);
        m_west = std::min(m_west, c.longitude);
        m_east = std::max(m_east, c.longitude);
    }
    void addAll(const QList<Coordinate>& coordinates)
    {
        for (const Coordinate& c : coordinates)
            add(c);
    }
    // Anything with a `coordinate`.
    template <typename Entries> void addEach(const Entries& entries)
    {
        for (const auto& entry : entries)
            add(entry.coordinate);
    }
    // The edges mean something only once this is true; before that they are still the zeros they
    // started with.
    bool any() const { return m_any; }
    double south() const { return m_south; }
    double north() const { return m_north; }
    double west() const { return m_west; }
    double east() const { return m_east; }
    // South-west corner first, then north-east. A single point gives two equal corners, and an
    // empty box gives an empty list, which fitCamera takes as nothing to fit.
    QList<Coordinate> corners() const
    {
        if (!m_any)
            return {};
        return { Coordinate { m_south, m_west }, Coordinate { m_north, m_east } };
    }

private:
    bool m_any = false;
    double m_south = 0, m_north = 0, m_west = 0, m_east = 0;
};

// Exactly the two-number form: a third piece or a stray word means the text is not a position.
std::optional<double> numberPiece(const QString& piece)
{
    // Trimmed of spaces and tabs only; a line break inside the text is not a position.
    qsizetype first = 0;
    qsizetype last = piece.size();
    while (first < last && (piece[first] == u' ' || piece[first] == u'\t'))
        ++first;
    while (last > first && (piece[last - 1] == u' ' || piece[last - 1] == u'\t'))
        --last;
    const QString number = piece.mid(first, last - first);
    // The number reader would skip other white space (a line break) silently.
    if (std::any_of(number.cbegin(), number.cend(), [](QChar c) { return c.isSpace(); }))
        return std::nullopt;
    bool ok = false;
    // An empty piece fails here as well: a text of 47.5, a comma and a space leaves a second piece
    // that trims to nothing, which is no number.
    const double value = number.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

// The match is exact and case-sensitive. The caller decides what unknown text means: the
// constructor falls back to standard, setMapStyleOptionText keeps the current style.
std::optional<MapViewModel::MapStyleOption> MapViewModel::styleOptionFromRawValue(const QString& text)
{
    if (text == QLatin1String("standard"))
        return MapStyleOption::standard;
    if (text == QLatin1String("imagery"))
        return MapStyleOption::imagery;
    return std::nullopt;
}

// The inverse of styleOptionFromRawValue. These words are what is stored in the settings, so
// changing one here alone would make a saved choice read back as standard.
QString MapViewModel::rawValue(MapStyleOption option)
{
    return option == MapStyleOption::imagery ? QStringLiteral("imagery") : QStringLiteral("standard");
}

MapViewModel::MapViewModel()
    : MapViewModel(new Settings, nullptr)
{
    // The settings were made before this object existed, so they get their parent only now; from
    // here on they are deleted along with the view model.
    m_settings->setParent(this);
}

// Settings passed in keep whatever owner they had, and may be null: the style and traffic switch
// then keep their initial values, and the other getters give defaults.
MapViewModel::MapViewModel(Settings* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
{
    if (m_settings) {
        // The stored style and traffic switch are written straight to the members, without
        // assigned, since nobody can be listening to an object still under construction.
        if (const std::optional<QString> style = m_settings->string(styleOptionKey()))
            m_mapStyleOption = styleOptionFromRawValue(*style).value_or(MapStyleOption::standard);
        m_showsTraffic = m_settings->boolean(showsTrafficKey()).value_or(false);
        connect(m_settings, &Settings::changed, this, &MapViewModel::settingChanged);
    }
    // Without this connection no property would report a change. Sender and receiver are the same
    // object, so for a change made on its own thread announce runs inside the emit, before the
    // setter's next statement.
    connect(this, &MapViewModel::assigned, this, &MapViewModel::announce);
}

std::optional<QColor> MapViewModel::colourFromHex(const QString& text)
{
    return ColorText::color(text);
}

// Read afresh from the settings on each call, so a caller that gets lineStyleChanged only has to
// ask again. Missing or unreadable values leave a usable default in their place.
MapViewModel::LineStyle MapViewModel::lineStyle() const
{
    LineStyle style;
    if (!m_settings)
        return style;
    if (const std::optional<QString> text = m_settings->string(tripFileTrackColorKey()))
        style.tripFileColour = colourFromHex(*text).value_or(defaultTripFileTrackColour());
    if (const std::optional<QString> text = m_settings->string(gpxTrackColorKey()))
        style.gpxColour = colourFromHex(*text).value_or(defaultGPXTrackColour());
    // A width that is no positive number would make a line vanish or swamp the map.
    const auto width = [this](const QString& key, double fallback) {
        // A stored 60 becomes 40, while 0, -3 or an infinite value gives the fallback, which is
        // the width LineStyle starts with.
        const std::optional<double> value = m_settings->number(key);
        return value && std::isfinite(*value) && *value > 0 ? std::min(*value, 40.0) : fallback;
    };
    style.trackWidth = width(trackWidthKey(), style.trackWidth);
    style.gpxRouteWidth = width(gpxRouteWidthKey(), style.gpxRouteWidth);
    style.tripFileRouteWidth = width(tripFileRouteWidthKey(), style.tripFileRouteWidth);
    return style;
}

// Picks the first usable template in order: the imagery one if that style is chosen, the stored
// standard one, then the built-in default. The result therefore still names a tile source when the
// imagery template is missing.
QString MapViewModel::tileUrlTemplate() const
{
    // Missing settings, a missing value and an invalid template all become an empty string, so the
    // steps below need a single test.
    const auto stored = [this](const QString& key) {
        const std::optional<QString> text = m_settings ? m_settings->string(key) : std::nullopt;
        return text && MapTileLoader::isValidUrlTemplate(*text) ? *text : QString();
    };
    if (m_mapStyleOption == MapStyleOption::imagery) {
        const QString imagery = stored(SettingsKeys::mapImageryTileUrlTemplate);
        if (!imagery.isEmpty())
            return imagery;
    }
    const QString standard = stored(SettingsKeys::mapTileUrlTemplate);
    return standard.isEmpty() ? MapTileLoader::defaultUrlTemplate() : standard;
}

bool MapViewModel::imageryAvailable() const
{
    const std::optional<QString> text
        = m_settings ? m_settings->string(SettingsKeys::mapImageryTileUrlTemplate) : std::nullopt;
    return text && MapTileLoader::isValidUrlTemplate(*text);
}

bool MapViewModel::trafficAvailable() const
{
    const std::optional<QString> text
        = m_settings ? m_settings->string(SettingsKeys::mapTrafficTileUrlTemplate) : std::nullopt;
    // Validity is tested, not mere presence, so a malformed template counts as unavailable and
    // leads to the notice in styleNotice.
    return text && MapTileLoader::isValidUrlTemplate(*text);
}

QString MapViewModel::trafficTileUrlTemplate() const
{
    // Imagery shows no traffic; the switch keeps its value for the standard map.
    if (!m_showsTraffic || m_mapStyleOption != MapStyleOption::standard || !trafficAvailable())
        return {};
    // Both dereferences rely on trafficAvailable having returned true just above: it has
    // established that the settings exist and that this key holds text.
    return *m_settings->string(SettingsKeys::mapTrafficTileUrlTemplate);
}

// At most one notice applies, as the two conditions need different styles. It follows the same
// tests as the template getters, so the text agrees with the tiles those choose.
QString MapViewModel::styleNotice() const
{
    if (m_mapStyleOption == MapStyleOption::imagery && !imageryAvailable())
        return QStringLiteral(
            "Satellite imagery needs an imagery tile server in the settings; showing the standard map.");
    if (m_mapStyleOption == MapStyleOption::standard && m_showsTraffic && !trafficAvailable())
        return QStringLiteral("Traffic needs a traffic tile server in the settings; showing the map without it.");
    return {};
}

// Not kept in a member: the settings are asked each time, which is why settingChanged can simply
// emit the change signal for this key.
bool MapViewModel::alwaysLightAppearance() const
{
    return m_settings && m_settings->boolean(alwaysLightAppearanceKey()).value_or(false);
}

// Turns a change of a stored key into the signal for the values derived from it. The style and
// traffic switch keys raise nothing here: those two are read once at construction and live in
// members afterwards.
void MapViewModel::settingChanged(const QString& key)
{
    if (key == SettingsKeys::mapTileUrlTemplate || key == SettingsKeys::mapImageryTileUrlTemplate
        || key == SettingsKeys::mapTrafficTileUrlTemplate)
        emit tileSourceChanged();
    else if (key == tripFileTrackColorKey() || key == gpxTrackColorKey() || key == trackWidthKey()
        || key == gpxRouteWidthKey() || key == tripFileRouteWidthKey())
        emit lineStyleChanged();
    else if (key == alwaysLightAppearanceKey())
        emit alwaysLightAppearanceChanged();
}

void MapViewModel::announce(Property property)
{
    // There is no default branch, so a compiler can warn when a new Property has no case. A
    // property left out would change without its signal.
    switch (property) {
    case Property::routePolyline:
        emit routePolylineChanged();
        break;
    case Property::routePolylineGPX:
        emit routePolylineGPXChanged();
        break;
    case Property::routeWaypoints:
        emit routeWaypointsChanged();
        break;
    case Property::allWaypoints:
        emit allWaypointsChanged();
        break;
    case Property::highlightedWaypointId:
        emit highlightedWaypointIdChanged();
        break;
    case Property::poiAnnotations:
        emit poiAnnotationsChanged();
        break;
    case Property::mapSearchAnnotations:
        emit mapSearchAnnotationsChanged();
        break;
    case Property::explorePolylines:
        emit explorePolylinesChanged();
        break;
    case Property::exploreAnnotations:
        emit exploreAnnotationsChanged();
        break;
    case Property::trackLogPolyline:
        emit trackLogPolylineChanged();
        break;
    case Property::trackLogAnnotations:
        emit trackLogAnnotationsChanged();
        break;
    case Property::trackLogPositionMarker:
        emit trackLogPositionMarkerChanged();
        break;
    case Property::editingWaypointCoordinate:
        emit editingWaypointCoordinateChanged();
        break;
    case Property::editingOriginalCoordinate:
        emit editingOriginalCoordinateChanged();
        break;
    case Property::editingMode:
        emit editingModeChanged();
        break;
    case Property::editingWaypointId:
        emit editingWaypointIdChanged();
        break;
    case Property::cameraPosition:
        emit cameraPositionChanged();
        break;
    case Property::animateCamera:
        emit animateCameraChanged();
        break;
    case Property::mapStyleOption:
        emit mapStyleOptionChanged();
        emit tileSourceChanged();
        break;
    case Property::showsTraffic:
        emit showsTrafficChanged();
        emit tileSourceChanged();
        break;
    case Property::displayMode:
        emit displayModeChanged();
        break;
    case Property::topInsetFraction:
        emit topInsetFractionChanged();
        break;
    case Property::bottomInsetFraction:
        emit bottomInsetFractionChanged();
        break;
    }
    // Worked out again after each assignment and reported only when it flips. When showWaypoints
    // replaces a lone trip route, the flag goes to false as the route is reset and back to true
    // once the waypoints are stored, so listeners get two signals.
    const bool content = hasContent();
    if (content != m_hadContent) {
        m_hadContent = content;
        emit hasContentChanged();
    }
}

namespace {

QVariantMap coordinateValue(const Coordinate& c)
{
    return { { QStringLiteral("latitude"), c.latitude }, { QStringLiteral("longitude"), c.longitude } };
}

// An absent coordinate becomes an invalid QVariant, which QML sees as undefined, so it cannot be
// mistaken for a position at 0, 0.
QVariant optionalCoordinate(const std::optional<Coordinate>& c)
{
    return c ? QVariant(coordinateValue(*c)) : QVariant();
}

QVariantList lineValue(const QList<Coordinate>& line)
{
    QVariantList list;
    list.reserve(line.size());
    for (const Coordinate& c : line)
        list.append(coordinateValue(c));
    return list;
}

// Keeps two cases apart: no line gives an invalid QVariant, a line without points gives an empty
// list.
QVariant optionalLine(const std::optional<QList<Coordinate>>& line)
{
    return line ? QVariant(lineValue(*line)) : QVariant();
}

QString optionalUuidText(const std::optional<QUuid>& id)
{
    return id ? uuidText(*id) : QString();
}

// Each entry of a list read by size() and iteration, its elements held or made as they are read.
template <typename List, typename F> QVariantList listValue(const List& list, F convert)
{
    QVariantList values;
    values.reserve(list.size());
    // Bound by const reference, which works both for stored elements and for ones the iterator
    // makes on the fly: a temporary lives until the end of its round.
    for (const auto& entry : list)
        values.append(convert(entry));
    return values;
}

QVariantMap waypointValue(const WaypointAnnotation& w)
{
    return { { QStringLiteral("id"), uuidText(w.id) }, { QStringLiteral("name"), w.name },
        { QStringLiteral("coordinate"), coordinateValue(w.coordinate) }, { QStringLiteral("symbol"), w.symbol },
        { QStringLiteral("sfSymbol"), w.sfSymbol }, { QStringLiteral("isHighlighted"), w.isHighlighted } };
}

} // namespace

QVariant MapViewModel::routePolylineValue() const
{
    return optionalLine(m_routePolyline);
}
QVariant MapViewModel::routePolylineGPXValue() const
{
    return optionalLine(m_routePolylineGPX);
}
QVariant MapViewModel::trackLogPolylineValue() const
{
    return optionalLine(m_trackLogPolyline);
}

QVariant MapViewModel::routeWaypointsValue() const
{
    if (!m_routeWaypoints)
        return {};
    return listValue(*m_routeWaypoints, [](const RouteWaypointAnnotation& r) {
        // The coordinate is optional here, unlike in the other annotations: a route point whose
        // text could not be parsed stays in the list, with an invalid coordinate.
        return QVariantMap { { QStringLiteral("id"), uuidText(r.id) }, { QStringLiteral("name"), r.name },
            { QStringLiteral("coordinate"), optionalCoordinate(r.coordinate) },
            { QStringLiteral("role"), waypointRoleText(r.role) } };
    });
}

QVariant MapViewModel::allWaypointsValue() const
{
    return m_allWaypoints ? QVariant(listValue(*m_allWaypoints, waypointValue)) : QVariant();
}

QString MapViewModel::highlightedWaypointIdText() const
{
    return optionalUuidText(m_highlightedWaypointId);
}

QVariant MapViewModel::poiAnnotationsValue() const
{
    if (!m_poiAnnotations)
        return {};
    return listValue(*m_poiAnnotations, [](const POIAnnotation& p) {
        return QVariantMap { { QStringLiteral("id"), uuidText(p.id) }, { QStringLiteral("name"), p.name },
            { QStringLiteral("coordinate"), coordinateValue(p.coordinate) }, { QStringLiteral("sfSymbol"), p.sfSymbol },
            { QStringLiteral("symbolImageURL"), p.symbolImageURL ? QVariant(*p.symbolImageURL) : QVariant() } };
    });
}

QVariantList MapViewModel::mapSearchAnnotationsValue() const
{
    return listValue(m_mapSearchAnnotations, [](const POIMapSearchAnnotation& a) {
        return QVariantMap { { QStringLiteral("id"), uuidText(a.id) }, { QStringLiteral("name"), a.name },
            { QStringLiteral("coordinate"), coordinateValue(a.coordinate) },
            { QStringLiteral("isFocused"), a.isFocused } };
    });
}

QVariantList MapViewModel::explorePolylinesValue() const
{
    return listValue(m_explorePolylines, [](const ExplorePolyline& l) {
        return QVariantMap { { QStringLiteral("id"), l.id },
            { QStringLiteral("coordinates"), lineValue(l.coordinates) }, { QStringLiteral("color"), l.color },
            { QStringLiteral("lineType"), static_cast<int>(l.lineType) } };
    });
}

QVariantList MapViewModel::exploreAnnotationsValue() const
{
    return listValue(m_exploreAnnotations, [](const ExploreAnnotation& a) {
        return QVariantMap { { QStringLiteral("id"), a.id }, { QStringLiteral("name"), a.name },
            { QStringLiteral("coordinate"), coordinateValue(a.coordinate) }, { QStringLiteral("color"), a.color },
            { QStringLiteral("symbolId"), a.symbolId ? QVariant(*a.symbolId) : QVariant() },
            { QStringLiteral("pngName"), a.pngName ? QVariant(*a.pngName) : QVariant() },
            { QStringLiteral("role"), a.role ? QVariant(waypointRoleText(*a.role)) : QVariant() } };
    });
}

QVariant MapViewModel::trackLogAnnotationsValue() const
{
    if (!m_trackLogAnnotations)
        return {};
    return listValue(*m_trackLogAnnotations, [](const TrackLogAnnotation& a) {
        return QVariantMap { { QStringLiteral("id"), static_cast<int>(a.id) },
            { QStringLiteral("coordinate"), coordinateValue(a.coordinate) }, { QStringLiteral("value"), a.value },
            { QStringLiteral("pointIndex"), a.pointIndex } };
    });
}

QVariant MapViewModel::trackLogPositionMarkerValue() const
{
    if (!m_trackLogPositionMarker)
        return {};
    return QVariantMap { { QStringLiteral("coordinate"), coordinateValue(m_trackLogPositionMarker->coordinate) },
        { QStringLiteral("course"),
            m_trackLogPositionMarker->course ? QVariant(*m_trackLogPositionMarker->course) : QVariant() } };
}

QVariant MapViewModel::editingWaypointCoordinateValue() const
{
    return optionalCoordinate(m_editingWaypointCoordinate);
}
QVariant MapViewModel::editingOriginalCoordinateValue() const
{
    return optionalCoordinate(m_editingOriginalCoordinate);
}

QString MapViewModel::editingModeText() const
{
    switch (m_editingMode) {
    case MapEditingMode::none:
        return QStringLiteral("none");
    case MapEditingMode::currentGPX:
        return QStringLiteral("currentGPX");
    case MapEditingMode::newPackageWaypoint:
        return QStringLiteral("newPackageWaypoint");
    }
    // Reached only by a value outside the enumerators; it also gives the function a return on the
    // path the compiler must assume.
    return {};
}

QString MapViewModel::editingWaypointIdText() const
{
    return optionalUuidText(m_editingWaypointId);
}

// Without a region the result is invalid, not a map with empty fields. The fit details that
// moveCamera stores are not part of this map.
QVariant MapViewModel::cameraPositionValue() const
{
    if (!m_cameraPosition.region)
        return {};
    const GeoRegion& r = *m_cameraPosition.region;
    return QVariantMap { { QStringLiteral("latitude"), r.centre.latitude },
        { QStringLiteral("longitude"), r.centre.longitude }, { QStringLiteral("latitudeSpan"), r.latitudeSpan },
        { QStringLiteral("longitudeSpan"), r.longitudeSpan },
        { QStringLiteral("animated"), m_cameraPosition.animated } };
}

QString MapViewModel::displayModeText() const
{
    switch (m_displayMode) {
    case MapDisplayMode::idle:
        return QStringLiteral("idle");
    case MapDisplayMode::showingTrip:
        return QStringLiteral("showingTrip");
    case MapDisplayMode::showingWaypoints:
        return QStringLiteral("showingWaypoints");
    }
    return {};
}

void MapViewModel::setMapStyleOptionText(const QString& rawValue)
{
    // Unknown text changes nothing: no assignment, no signal and no write to the settings.
    if (const std::optional<MapStyleOption> option = styleOptionFromRawValue(rawValue))
        setMapStyleOption(*option);
}

void MapViewModel::updateEditingCoordinateAt(double latitude, double longitude)
{
    // A position from the screen that is no coordinate (off the world) moves nothing.
    if (!isValidGeoPoint({ latitude, longitude }))
        return;
    updateEditingCoordinate({ latitude, longitude });
}

// Tells whether there is something on the map in the sense of hasContentChanged. The track log,
// search results and route waypoints do not count, so a map showing only a track log has no
// content by this test.
bool MapViewModel::hasContent() const
{
    // A list that is set but empty counts as absent, so an empty route does not turn the answer to
    // true.
    const auto present = [](const auto& list) { return list && !list->isEmpty(); };
    return present(m_routePolyline) || present(m_routePolylineGPX) || present(m_allWaypoints)
        || present(m_poiAnnotations) || !m_explorePolylines.isEmpty() || !m_exploreAnnotations.isEmpty();
}

void MapViewModel::setMapSearchAnnotations(QList<POIMapSearchAnnotation> annotations)
{
    m_mapSearchAnnotations = std::move(annotations);
    emit assigned(Property::mapSearchAnnotations);
}

void MapViewModel::setTrackLogAnnotations(std::optional<QList<TrackLogAnnotation>> annotations)
{
    m_trackLogAnnotations = std::move(annotations);
    emit assigned(Property::trackLogAnnotations);
}

void MapViewModel::setTrackLogPositionMarker(std::optional<TrackLogPositionMarker> marker)
{
    m_trackLogPositionMarker = marker;
    emit assigned(Property::trackLogPositionMarker);
}

// A region with an invalid centre is dropped without a signal, while a position with no region is
// accepted. The last known region is left alone; moveCamera is what updates both.
void MapViewModel::setCameraPosition(CameraPosition position)
{
    if (position.region && !isValidGeoPoint(position.region->centre))
        return;
    m_cameraPosition = position;
    emit assigned(Property::cameraPosition);
}

void MapViewModel::setAnimateCamera(bool animate)
{
    m_animateCamera = animate;
    emit assigned(Property::animateCamera);
}

// Remembers where the map is for beginEditing to return to. No signal is emitted, and passing no
// region forgets the old one.
void MapViewModel::setLastKnownRegion(std::optional<GeoRegion> region)
{
    if (region && !isValidGeoPoint(region->centre))
        return;
    m_lastKnownRegion = region;
}

void MapViewModel::setMapStyleOption(MapStyleOption option)
{
    // The member changes before the signal, and the settings are written last. Listeners that ask
    // for tileUrlTemplate during the signal already get the new style's answer, because it reads
    // the member.
    m_mapStyleOption = option;
    emit assigned(Property::mapStyleOption);
    if (m_settings)
        m_settings->setValue(styleOptionKey(), rawValue(option));
}

void MapViewModel::setShowsTraffic(bool shows)
{
    m_showsTraffic = shows;
    emit assigned(Property::showsTraffic);
    if (m_settings)
        m_settings->setValue(showsTrafficKey(), shows);
}

// Puts the editing state in place as given, without checking it. Listeners to the mode's signal
// still see the previous waypoint id and original, as these follow one by one. The moving
// coordinate is not set here; updateEditingCoordinate fills it.
void MapViewModel::setEditing(MapEditingMode mode, std::optional<QUuid> waypointId, std::optional<Coordinate> original)
{
    m_editingMode = mode;
    emit assigned(Property::editingMode);
    m_editingWaypointId = waypointId;
    emit assigned(Property::editingWaypointId);
    m_editingOriginalCoordinate = original;
    emit assigned(Property::editingOriginalCoordinate);
}

void MapViewModel::showTripRoute(const std::optional<GPXRoute>& tripRoute, const std::optional<GPXRoute>& gpxRoute,
    const QList<RoutePointRow>& routePoints, double topInset)
{
    // Keeps a missing route apart from one without points, because the choice of what to fit below
    // depends on that difference.
    const auto lineOf = [](const std::optional<GPXRoute>& route) -> std::optional<QList<Coordinate>> {
        if (!route)
            return std::nullopt;
        QList<Coordinate> line;
        for (const GPXPoint& point : route->points)
            line.append({ point.latitude, point.longitude });
        return line;
    };
    m_allWaypoints.reset();
    emit assigned(Property::allWaypoints);
    m_highlightedWaypointId.reset();
    emit assigned(Property::highlightedWaypointId);
    m_poiAnnotations.reset();
    emit assigned(Property::poiAnnotations);
    m_routePolyline = lineOf(tripRoute);
    emit assigned(Property::routePolyline);
    m_routePolylineGPX = lineOf(gpxRoute);
    emit assigned(Property::routePolylineGPX);
    // One annotation per row, in the rows' order, including rows whose text holds no position.
    QList<RouteWaypointAnnotation> annotations;
    for (const RoutePointRow& row : routePoints)
        annotations.append({ row.id, row.name, parseLatLonText(row.coordinates), row.role });
    m_routeWaypoints = annotations;
    emit assigned(Property::routeWaypoints);
    m_displayMode = MapDisplayMode::showingTrip;
    emit assigned(Property::displayMode);
    // Must precede the fit, which takes the inset from the member. The bottom inset is not
    // touched, so one left by a track log still counts in this fit.
    m_topInsetFraction = topInset;
    emit assigned(Property::topInsetFraction);
    // The trip's own route decides the fit when there is one, even without points.
    const std::optional<QList<Coordinate>>& chosen = m_routePolyline ? m_routePolyline : m_routePolylineGPX;
    if (chosen && !chosen->isEmpty())
        fitCamera(*chosen, m_animateCamera);
}

// Replaces the trip route, its waypoints and the POIs by this list. The GPX route line, the
// explore overlays and the track log stay as they are; clearOverlays is the call that removes
// those too.
void MapViewModel::showWaypoints(QList<WaypointAnnotation> waypoints)
{
    m_routePolyline.reset();
    emit assigned(Property::routePolyline);
    m_routeWaypoints.reset();
    emit assigned(Property::routeWaypoints);
    m_poiAnnotations.reset();
    emit assigned(Property::poiAnnotations);
    // Copied, not moved, because the parameter is read again below to fit the camera.
    m_allWaypoints = waypoints;
    emit assigned(Property::allWaypoints);
    m_highlightedWaypointId.reset();
    emit assigned(Property::highlightedWaypointId);
    m_displayMode = MapDisplayMode::showingWaypoints;
    emit assigned(Property::displayMode);
    m_topInsetFraction = 0;
    emit assigned(Property::topInsetFraction);
    if (!waypoints.isEmpty()) {
        PositionBox box;
        box.addEach(waypoints);
        fitCamera(box.corners(), m_animateCamera);
    }
}

// Fits the first kind that has entries, in the order trip route, GPX route, waypoints, POIs, and
// animates whatever animateCamera says. An empty trip route falls through to the GPX route here,
// whereas in showTripRoute it blocks the fit.
void MapViewModel::fitToContent()
{
    const auto coordinatesOf = [](const auto& list) {
        PositionBox box;
        box.addEach(list);
        return box.corners();
    };
    if (m_routePolyline && !m_routePolyline->isEmpty())
        fitCamera(*m_routePolyline, true);
    else if (m_routePolylineGPX && !m_routePolylineGPX->isEmpty())
        fitCamera(*m_routePolylineGPX, true);
    else if (m_allWaypoints && !m_allWaypoints->isEmpty())
        fitCamera(coordinatesOf(*m_allWaypoints), true);
    else if (m_poiAnnotations && !m_poiAnnotations->isEmpty())
        fitCamera(coordinatesOf(*m_poiAnnotations), true);
}

// Highlights one waypoint and centres on it. Focusing the same id again skips the highlighting but
// still moves the camera, so a map that has been panned away comes back.
void MapViewModel::focusWaypoint(const QUuid& id)
{
    // An id that no waypoint carries is still stored, and the flags of the others are cleared; the
    // camera then stays where it is.
    if (m_highlightedWaypointId != id) {
        m_highlightedWaypointId = id;
        emit assigned(Property::highlightedWaypointId);
        if (m_allWaypoints) {
            bool changed = false;
            for (WaypointAnnotation& waypoint : *m_allWaypoints) {
                const bool highlighted = waypoint.id == id;
                // Gathers whether a flag really flipped, so the whole list is announced at most
                // once, after the loop, and not for each waypoint.
                changed = changed || waypoint.isHighlighted != highlighted;
                waypoint.isHighlighted = highlighted;
            }
            if (changed)
                emit assigned(Property::allWaypoints);
        }
    }
    if (!m_allWaypoints)
        return;
    const auto found = std::find_if(m_allWaypoints->cbegin(), m_allWaypoints->cend(),
        [&](const WaypointAnnotation& waypoint) { return waypoint.id == id; });
    if (found != m_allWaypoints->cend())
        centreOn(found->coordinate);
}

// Returns overlays, editing state, insets and display mode to idle. The camera, the map style and
// the search annotations are kept. An edit under way is dropped without the restoring step of
// endEditing, as the waypoints are gone by then.
void MapViewModel::clearOverlays()
{
    clearRoutesAndExplore();
    clearTrackLogOverlays();
    m_editingWaypointCoordinate.reset();
    emit assigned(Property::editingWaypointCoordinate);
    m_editingOriginalCoordinate.reset();
    emit assigned(Property::editingOriginalCoordinate);
    m_topInsetFraction = 0;
    emit assigned(Property::topInsetFraction);
    m_bottomInsetFraction = 0;
    emit assigned(Property::bottomInsetFraction);
    m_editingMode = MapEditingMode::none;
    emit assigned(Property::editingMode);
    m_editingWaypointId.reset();
    emit assigned(Property::editingWaypointId);
    m_displayMode = MapDisplayMode::idle;
    emit assigned(Property::displayMode);
}

// Shared by clearOverlays and showTrackLog. Each member is announced right after its reset, so a
// listener to an early signal can still see the later ones filled.
void MapViewModel::clearRoutesAndExplore()
{
    m_routePolyline.reset();
    emit assigned(Property::routePolyline);
    m_routePolylineGPX.reset();
    emit assigned(Property::routePolylineGPX);
    m_routeWaypoints.reset();
    emit assigned(Property::routeWaypoints);
    m_allWaypoints.reset();
    emit assigned(Property::allWaypoints);
    m_highlightedWaypointId.reset();
    emit assigned(Property::highlightedWaypointId);
    m_poiAnnotations.reset();
    emit assigned(Property::poiAnnotations);
    m_explorePolylines.clear();
    emit assigned(Property::explorePolylines);
    m_exploreAnnotations = {};
    emit assigned(Property::exploreAnnotations);
}

// Leaves the bottom inset alone; both callers reset it themselves.
void MapViewModel::clearTrackLogOverlays()
{
    m_trackLogPolyline.reset();
    emit assigned(Property::trackLogPolyline);
    m_trackLogAnnotations.reset();
    emit assigned(Property::trackLogAnnotations);
    m_trackLogPositionMarker.reset();
    emit assigned(Property::trackLogPositionMarker);
}

// Clears the routes and explore overlays first, so the track log is drawn without them. The
// position marker of an earlier log is dropped too, as it belonged to another track.
void MapViewModel::showTrackLog(QList<Coordinate> track, QList<TrackLogAnnotation> markers, double bottomInset)
{
    clearRoutesAndExplore();
    m_trackLogPolyline = track;
    emit assigned(Property::trackLogPolyline);
    m_trackLogAnnotations = std::move(markers);
    emit assigned(Property::trackLogAnnotations);
    m_trackLogPositionMarker.reset();
    emit assigned(Property::trackLogPositionMarker);
    m_displayMode = MapDisplayMode::showingTrip;
    emit assigned(Property::displayMode);
    m_topInsetFraction = 0;
    emit assigned(Property::topInsetFraction);
    // Stored before the fit, so the track is centred in the part of the map that the inset leaves
    // free.
    m_bottomInsetFraction = bottomInset;
    emit assigned(Property::bottomInsetFraction);
    if (!track.isEmpty())
        fitCamera(track, m_animateCamera);
}

// Removes the log and gives its bottom inset back. The display mode and the top inset keep their
// values.
void MapViewModel::clearTrackLog()
{
    clearTrackLogOverlays();
    m_bottomInsetFraction = 0;
    emit assigned(Property::bottomInsetFraction);
}

// Replaces both explore lists and leaves other overlays in place. With fit false the camera does
// not move, which lets a caller refresh the preview under the user's current view.
void MapViewModel::showGPXPreview(QList<ExplorePolyline> lines, ExploreMarkerList points, bool fit)
{
    m_explorePolylines = std::move(lines);
    emit assigned(Property::explorePolylines);
    m_exploreAnnotations = std::move(points);
    emit assigned(Property::exploreAnnotations);
    if (!fit)
        return;
    // The parameters have been moved from, so counting and boxing read the members.
    qsizetype count = m_exploreAnnotations.size();
    PositionBox box;
    for (const ExplorePolyline& line : std::as_const(m_explorePolylines)) {
        count += line.coordinates.size();
        box.addAll(line.coordinates);
    }
    for (qsizetype i = 0; i < m_exploreAnnotations.size(); ++i)
        box.add(m_exploreAnnotations.coordinate(i));
    // Nothing with a valid position, nothing to show. Past this test a count of 1 means that the
    // one point is valid, so the box has corners to take it from.
    if (!box.any())
        return;
    // A lone point is shown close up; its box is that point.
    if (count == 1)
        centreOn(box.corners().constFirst());
    else
        fitCamera(box.corners(), m_animateCamera);
}

// Replaces the trip route, its waypoints and the waypoint list by POIs. The insets and the display
// mode are not changed, so the fit below uses the insets of whatever was shown before.
void MapViewModel::showPOIs(QList<POIAnnotation> pois)
{
    m_routePolyline.reset();
    emit assigned(Property::routePolyline);
    m_routeWaypoints.reset();
    emit assigned(Property::routeWaypoints);
    m_allWaypoints.reset();
    emit assigned(Property::allWaypoints);
    m_highlightedWaypointId.reset();
    emit assigned(Property::highlightedWaypointId);
    // An empty list is stored as no list at all, so the getter gives an invalid value and the
    // camera stays put.
    if (pois.isEmpty()) {
        m_poiAnnotations.reset();
        emit assigned(Property::poiAnnotations);
        return;
    }
    m_poiAnnotations = pois;
    emit assigned(Property::poiAnnotations);
    PositionBox box;
    box.addEach(std::as_const(pois));
    fitCamera(box.corners(), m_animateCamera);
}

// Starts placing a new waypoint at the given coordinate. An invalid one is refused before anything
// changes, so a running edit survives the call.
void MapViewModel::beginEditing(Coordinate coordinate)
{
    // A placement must start somewhere on the map; without a position there is nothing to drag.
    if (!isPosition(coordinate))
        return;
    // Asks for the last known region again, without animation. If none has been recorded, the
    // camera is not touched.
    if (m_lastKnownRegion) {
        m_cameraPosition = { m_lastKnownRegion, false };
        emit assigned(Property::cameraPosition);
    }
    // A fresh id that matches no listed waypoint: the one being placed exists only in the editing
    // members.
    m_editingWaypointId = QUuid::createUuid();
    emit assigned(Property::editingWaypointId);
    m_editingOriginalCoordinate = coordinate;
    emit assigned(Property::editingOriginalCoordinate);
    m_editingWaypointCoordinate = coordinate;
    emit assigned(Property::editingWaypointCoordinate);
    // Set last, so listeners to the mode's signal find the id and both coordinates ready.
    m_editingMode = MapEditingMode::newPackageWaypoint;
    emit assigned(Property::editingMode);
}

// Takes each new position during an edit. Outside an edit it does nothing, so a late drag event
// cannot bring back a coordinate that endEditing has cleared.
void MapViewModel::updateEditingCoordinate(Coordinate coordinate)
{
    if (m_editingMode == MapEditingMode::none || !isPosition(coordinate))
        return;
    m_editingWaypointCoordinate = coordinate;
    emit assigned(Property::editingWaypointCoordinate);
    // Only when an existing waypoint is edited does the list entry follow the drag; a new waypoint
    // has no entry to move.
    if (m_editingMode != MapEditingMode::currentGPX || !m_editingWaypointId || !m_allWaypoints)
        return;
    for (WaypointAnnotation& waypoint : *m_allWaypoints) {
        if (waypoint.id == *m_editingWaypointId) {
            waypoint.coordinate = coordinate;
            // The loop is left right after the signal, so a listener that replaces the list does
            // not disturb an iteration still running.
            emit assigned(Property::allWaypoints);
            return;
        }
    }
}

// Ends an edit by putting a moved waypoint back to its original coordinate. A caller that wants to
// keep the new position must read it before this call and store it itself, since the coordinate is
// cleared here.
void MapViewModel::endEditing()
{
    // Done before the resets below, which wipe the id and the original coordinate this step needs.
    // An edit without a recorded original leaves the waypoint where it was dragged.
    if (m_editingMode == MapEditingMode::currentGPX && m_editingOriginalCoordinate && m_editingWaypointId
        && m_allWaypoints) {
        for (WaypointAnnotation& waypoint : *m_allWaypoints) {
            if (waypoint.id == *m_editingWaypointId) {
                waypoint.coordinate = *m_editingOriginalCoordinate;
                emit assigned(Property::allWaypoints);
                break;
            }
        }
    }
    m_editingWaypointCoordinate.reset();
    emit assigned(Property::editingWaypointCoordinate);
    m_editingOriginalCoordinate.reset();
    emit assigned(Property::editingOriginalCoordinate);
    m_editingMode = MapEditingMode::none;
    emit assigned(Property::editingMode);
    m_editingWaypointId.reset();
    emit assigned(Property::editingWaypointId);
}

// Frames the valid ones among the coordinates with the current insets. If there are none, the
// camera and the last known region stay unchanged.
void MapViewModel::fitCamera(const QList<Coordinate>& coordinates, bool animated)
{
    const std::optional<GeoRegion> region = fittingRegion(coordinates, m_topInsetFraction, m_bottomInsetFraction);
    if (!region)
        return;
    // The dereference holds because the same coordinates have just given a region, and insets do
    // not decide whether there is one. The fit carries the region without insets next to the
    // insets themselves.
    moveCamera(*region, animated,
        CameraPosition::Fit { *fittingRegion(coordinates, 0, 0), m_topInsetFraction, m_bottomInsetFraction });
}

std::optional<GeoRegion> MapViewModel::fittingRegion(
    const QList<Coordinate>& coordinates, double topInset, double bottomInset)
{
    PositionBox box;
    box.addAll(coordinates);
    if (!box.any())
        return std::nullopt;
    const double south = box.south(), north = box.north(), west = box.west(), east = box.east();
    // The factor leaves 0.4 of the box's height free above and below. Latitudes 46 to 47 give a
    // span of 1.8 degrees; a single point gives 0 and is raised to 0.01.
    double latitudeSpan = (north - south) * 1.8;
    if (latitudeSpan <= 0.01)
        latitudeSpan = 0.01;
    double centreLatitude = (south + north) / 2.0;
    const double insets = topInset + bottomInset;
    // Insets that cover the whole height or more, or are not finite, are ignored; a sum of 1 would
    // divide by zero below.
    if (std::isfinite(insets) && insets > 0 && insets < 1) {
        // The span grows so the box fits in the uncovered part, then the centre shifts by half the
        // difference of the insets. With a span of 1.8, centre 46.5 and top inset 0.5, the span
        // becomes 3.6 and the centre 47.4, so 46.5 lies in the middle of the lower half. The shift
        // needs the enlarged span, hence the order.
        latitudeSpan /= 1.0 - insets;
        centreLatitude += (topInset - bottomInset) * 0.5 * latitudeSpan;
    }
    // The insets lie at the top and bottom, so the width is only padded and kept above its
    // minimum.
    double longitudeSpan = (east - west) * 1.8;
    if (longitudeSpan <= 0.01)
        longitudeSpan = 0.01;
    // Kept inside the world: a span past the poles or around the globe more than once, or a
    // centre pushed past a pole by the insets, is no region a map can show.
    latitudeSpan = std::min(latitudeSpan, 180.0);
    longitudeSpan = std::min(longitudeSpan, 360.0);
    centreLatitude = std::clamp(centreLatitude, -90.0, 90.0);
    return GeoRegion { { centreLatitude, (west + east) / 2.0 }, latitudeSpan, longitudeSpan };
}

std::optional<Coordinate> MapViewModel::parseLatLonText(const QString& text)
{
    QString rest = text;
    rest.remove(QStringLiteral("Lat: "));
    rest.remove(QStringLiteral("Lon: "));
    // Empty pieces are skipped, so a trailing or doubled comma does no harm. Decimal commas do:
    // 47,5, 8,25 makes four pieces and is refused.
    const QStringList pieces = rest.split(u',', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const std::optional<double> latitude = numberPiece(pieces[0]);
    const std::optional<double> longitude = numberPiece(pieces[1]);
    if (!latitude || !longitude)
        return std::nullopt;
    const Coordinate coordinate { *latitude, *longitude };
    if (!isPosition(coordinate))
        return std::nullopt;
    return coordinate;
}

// Common end of fitting and centring. The region is recorded as last known before the signal, so a
// listener that starts an edit returns to the new place and not the old one.
void MapViewModel::moveCamera(const GeoRegion& region, bool animated, std::optional<CameraPosition::Fit> fit)
{
    m_lastKnownRegion = region;
    // The values fill CameraPosition by position, so their order must follow the order of its
    // members.
    m_cameraPosition = { region, animated, 0.5, fit };
    emit assigned(Property::cameraPosition);
}

// Shows a point close up, in a region 0.02 degrees high and wide, about 2.2 km from north to
// south. The insets play no part and no fit is passed on, so the point is the centre of the whole
// map.
void MapViewModel::centreOn(const Coordinate& coordinate)
{
    if (!isPosition(coordinate))
        return;
    moveCamera({ { coordinate.latitude, coordinate.longitude }, 0.02, 0.02 }, m_animateCamera);
}

} // namespace wl
