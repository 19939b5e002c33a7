/*
 * Turns the state of a MapViewModel into the lines and markers a map shows. Small builders in the
 * unnamed namespace each give one kind of marker its key, glyph, colours and sizes, and
 * collectAnnotations runs them in a fixed listing order, leaving out markers without a valid
 * position. Markers for points of interest can also be made beforehand from their list alone and
 * joined in at the index collectAnnotations reports, while ExploreMarkers makes an Explore marker
 * when it is first asked for. The three public marker functions differ in which of these groups
 * they make at once. The picture source may be null, and markers then keep what their builders set
 * without it.
 */
#include "screens/map/MapContent.h"

#include "platform/ApplicationEnd.h"
#include "platform/UuidText.h"
#include "screens/map/MapSymbolPictures.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace wl {

namespace {

// The standard colours the markers are drawn in.
const QColor red(255, 59, 48);
const QColor orange(255, 149, 0);
const QColor green(52, 199, 89);
const QColor blue(0, 122, 255);
// Constants of one file are initialised in the order they are written, so this copy has to stay
// below blue.
const QColor accent = blue;

// Takes the colour by value, so the shared constants above keep their own opacity. The alpha runs
// from 0 (clear) to 1 (opaque).
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

GeoPoint pointOf(const Coordinate& c)
{
    return { c.latitude, c.longitude };
}

// Copies the coordinates as they are: unlike markers, the points of a line are not checked for a
// valid position here.
MapLine lineOf(const QList<Coordinate>& coordinates, const QColor& colour, double width)
{
    MapLine line;
    line.points.reserve(static_cast<std::size_t>(coordinates.size()));
    for (const Coordinate& c : coordinates)
        line.points.push_back(pointOf(c));
    line.colour = colour;
    line.width = width;
    return line;
}

// The one gate markers pass on their way into a list. An invalid position is dropped silently, so
// a list of markers can be shorter than its source and the indices of the two need not match.
void addIfPosition(std::vector<MapAnnotation>& list, MapAnnotation annotation)
{
    if (isValidGeoPoint(annotation.position))
        list.push_back(std::move(annotation));
}

// The key is built from the annotation's type, so it stays the same when the value or the place
// of, say, the top speed changes. It also means that two annotations of one type would share a
// key.
MapAnnotation trackLogMarker(const TrackLogAnnotation& a)
{
    MapAnnotation m;
    m.key = QStringLiteral("trackLog:%1").arg(static_cast<int>(a.id));
    m.kind = QStringLiteral("trackLog");
    m.title = a.value;
    m.position = pointOf(a.coordinate);
    m.glyphSize = 14;
    // The glyph with a margin of 6 on either side: 14 + 12 = 26.
    m.size = 14 + 2 * 6;
    // There is no default case: a type added to the enumeration needs its own case here, or its
    // marker keeps the glyph and fill a MapAnnotation starts with.
    switch (a.id) {
    case TrackLogAnnotationType::maxSpeed:
        m.glyph = QStringLiteral("gauge.with.dots.needle.67percent");
        m.fill = red;
        break;
    case TrackLogAnnotationType::maxLeanLeft:
        m.glyph = QStringLiteral("arrow.turn.up.left");
        m.fill = orange;
        break;
    case TrackLogAnnotationType::maxLeanRight:
        m.glyph = QStringLiteral("arrow.turn.up.right");
        m.fill = orange;
        break;
    case TrackLogAnnotationType::highestElevation:
        m.glyph = QStringLiteral("mountain.2.fill");
        m.fill = green;
        break;
    case TrackLogAnnotationType::lowestElevation:
        m.glyph = QStringLiteral("arrow.down.to.line");
        m.fill = blue;
        break;
    }
    m.shadowRadius = 2;
    return m;
}

MapAnnotation positionMarker(const TrackLogPositionMarker& p)
{
    MapAnnotation m;
    m.key = QStringLiteral("position");
    m.kind = QStringLiteral("position");
    m.position = pointOf(p.coordinate);
    m.fill = blue;
    // A course that is missing, NaN or infinite cannot turn an arrow, so the marker becomes a
    // plain dot of 14 with a white ring. With a course it is an arrow of 18 with a margin of 4 on
    // either side, 26 in all. The key is the same for both, so it stays one marker when the course
    // comes and goes.
    if (p.course && std::isfinite(*p.course)) {
        m.glyph = QStringLiteral("location.north.fill");
        m.glyphSize = 18;
        m.size = 18 + 2 * 4;
        m.rotation = *p.course;
        m.shadowRadius = 3;
    } else {
        m.size = 14;
        m.ring = Qt::white;
        m.ringWidth = 2;
        m.shadowRadius = 2;
    }
    return m;
}

MapAnnotation routePointMarker(const RouteWaypointAnnotation& r, MapSymbolPictures* pictures)
{
    MapAnnotation m;
    m.key = QStringLiteral("routePoint:") + uuidText(r.id);
    m.kind = QStringLiteral("routePoint");
    m.title = r.name;
    // A route point may have no coordinate. It then gets a NaN latitude rather than 0, 0, which is
    // a real place on the map, and the position check in addIfPosition decides whether it is
    // listed.
    if (r.coordinate)
        m.position = pointOf(*r.coordinate);
    else
        m.position = { std::numeric_limits<double>::quiet_NaN(), 0 };
    const bool shaping = r.role == WaypointRole::shaping;
    m.glyph = shaping ? QStringLiteral("mappin.circle.fill") : QStringLiteral("flag.circle.fill");
    m.glyphColour = r.role == WaypointRole::start ? green : (r.role == WaypointRole::end ? red : orange);
    m.glyphSize = 22;
    m.size = 22;
    m.shadowRadius = 2;
    if (pictures) {
        m.image = pictures->forRole(r.role);
        // The size follows the picture only when one was found: 11 for a shaping point, 32 for the
        // others. Otherwise the glyph set above stands at its size of 22.
        if (!m.image.isEmpty())
            m.size = shaping ? 11 : 32;
    }
    return m;
}

MapAnnotation waypointMarker(const WaypointAnnotation& w, MapSymbolPictures* pictures)
{
    MapAnnotation m;
    m.key = QStringLiteral("waypoint:") + uuidText(w.id);
    m.kind = QStringLiteral("waypoint");
    m.title = w.name;
    m.position = pointOf(w.coordinate);
    const bool h = w.isHighlighted;
    m.size = h ? 32 : 28;
    m.fill = h ? orange : blue;
    m.glyph = w.sfSymbol;
    m.glyphSize = h ? 16 : 14;
    m.shadowRadius = h ? 4 : 2;
    // The glyph comes from sfSymbol but the picture from symbol. The size is left alone here, so
    // highlighting still shows as 32 against 28 whether or not a picture is found.
    if (pictures) {
        m.image = pictures->forSymbolName(w.symbol);
        m.stretchImage = true;
    }
    return m;
}

// Stands in for the waypoint being edited, at the coordinate it is being moved to. The key has a
// prefix of its own, so it never equals the key waypointMarker gives the same id.
MapAnnotation movedWaypointMarker(const WaypointAnnotation& w, const Coordinate& at)
{
    MapAnnotation m;
    m.key = QStringLiteral("movedWaypoint:") + uuidText(w.id);
    m.kind = QStringLiteral("movedWaypoint");
    m.title = w.name;
    m.position = pointOf(at);
    m.size = 40;
    m.ring = orange;
    m.ringWidth = 3;
    // The inner disc is inset by 4 on either side of the full size: 40 - 8 = 32.
    m.innerSize = 40 - 2 * 4;
    m.innerFill = orange;
    m.glyph = w.sfSymbol;
    m.glyphSize = 16;
    m.shadowRadius = 4;
    return m;
}

// Each picture looked up once per list of markers: the tens of thousands of points of one
// POI file share a handful of symbol files, and the tens of thousands of points of a long
// route a handful of flags.
template <typename Key>
class PicturesOnce {
public:
    using LookUp = QUrl (MapSymbolPictures::*)(const Key&);
    // The pictures pointer is kept, not owned, and is followed without a check: it must not be
    // null and must outlive this object.
    PicturesOnce(MapSymbolPictures* pictures, LookUp lookUp)
        : m_pictures(pictures)
        , m_lookUp(lookUp)
    {
    }

    QUrl operator()(const Key& key)
    {
        const auto known = m_known.constFind(key);
        if (known != m_known.cend())
            return *known;
        // An empty result is stored like any other, so a key without a picture is not looked up
        // again either. The stored answers last as long as this object and do not notice pictures
        // that change meanwhile.
        return *m_known.insert(key, (m_pictures->*m_lookUp)(key));
    }

private:
    MapSymbolPictures* m_pictures;
    LookUp m_lookUp;
    QHash<Key, QUrl> m_known;
};

// The pictures an Explore marker can show, each looked up once.
struct ExplorePictures {
    // The two look-ups keep separate tables, because the same text may lead to different pictures
    // as a navigator bitmap name and as an application resource.
    explicit ExplorePictures(MapSymbolPictures* pictures)
        : iopName(pictures, &MapSymbolPictures::forIOPName)
        , resource(pictures, &MapSymbolPictures::forResource)
    {
    }
    PicturesOnce<QString> iopName;
    PicturesOnce<QString> resource;
};

// Works from the point alone, without a picture source, so that poiMarkers can run on nothing but
// a list of points. The image is therefore still the symbol file's own URL; collectAnnotations
// exchanges it where it has pictures.
MapAnnotation poiMarker(const POIAnnotation& p)
{
    MapAnnotation m;
    m.key = QStringLiteral("poi:") + uuidText(p.id);
    m.kind = QStringLiteral("poi");
    m.title = p.name;
    m.position = pointOf(p.coordinate);
    m.size = 32;
    // Symbol files are often the navigator's BMP files, which only the symbol reader reads:
    // the map shows its own picture of the file (see MapContent::annotations).
    if (p.symbolImageURL)
        m.image = *p.symbolImageURL;
    m.glyph = p.sfSymbol;
    m.glyphColour = red;
    m.glyphSize = 18;
    m.shadowRadius = 0;
    return m;
}

MapAnnotation searchMarker(const POIMapSearchAnnotation& a)
{
    MapAnnotation m;
    m.key = QStringLiteral("search:") + uuidText(a.id);
    m.kind = QStringLiteral("search");
    m.title = a.name;
    m.position = pointOf(a.coordinate);
    // Focus changes size, opacity, ring and shadow but not the key, so a hit remains the same
    // marker when it gains or loses focus.
    const bool f = a.isFocused;
    m.size = f ? 32 : 26;
    m.fill = withAlpha(accent, f ? 0.85 : 0.55);
    m.glyph = QStringLiteral("magnifyingglass");
    m.glyphSize = f ? 16 : 13;
    m.ring = Qt::white;
    m.ringWidth = f ? 2 : 1.5;
    m.shadowRadius = f ? 4 : 2;
    return m;
}

MapAnnotation newWaypointMarker(const Coordinate& at)
{
    MapAnnotation m;
    m.key = QStringLiteral("newWaypoint");
    m.kind = QStringLiteral("newWaypoint");
    m.position = pointOf(at);
    m.size = 44;
    m.ring = accent;
    m.ringWidth = 3;
    m.innerSize = 36;
    m.innerFill = withAlpha(accent, 0.25);
    m.glyph = QStringLiteral("mappin.circle.fill");
    m.glyphSize = 22;
    // A transparent fill has alpha 0, so MapContent::dotColour passes over it and takes the
    // glyph's colour.
    m.fill = Qt::transparent;
    m.shadowRadius = 4;
    m.draggable = true;
    return m;
}

// The colour of an Explore marker's disc, from the colour it was given.
QColor exploreFill(const QColor& given)
{
    return given.isValid() ? given : blue;
}

// The first of: the picture `pngName` names (a navigator bitmap name, else one of the
// application's pictures), the navigator symbol of `symbolId`, the glyph on a disc.
MapAnnotation exploreMarker(const ExploreAnnotation& a, ExplorePictures* pictures)
{
    MapAnnotation m;
    // A route's flag is numbered from its route's id and can carry the number of an Explore
    // waypoint shown beside it: flags have a kind of their own.
    m.key = (a.role ? QStringLiteral("explore-flag:") : QStringLiteral("explore:")) + QString::number(a.id);
    m.kind = QStringLiteral("explore");
    m.title = a.name;
    m.position = pointOf(a.coordinate);
    m.size = 28;
    m.fill = exploreFill(a.color);
    m.glyph = QStringLiteral("mappin.circle.fill");
    m.glyphSize = 14;
    m.shadowRadius = 2;
    // Without pictures the marker is finished: the glyph on a disc of 28.
    if (!pictures)
        return m;
    if (a.pngName) {
        // The prefix decides which table is asked: a name starting with IOP_SYM_ is a navigator
        // bitmap name, anything else names a resource.
        m.image = a.pngName->startsWith(QLatin1String("IOP_SYM_")) ? pictures->iopName(*a.pngName)
                                                                   : pictures->resource(*a.pngName);
        if (!m.image.isEmpty()) {
            // The role is optional, and an empty one compares unequal to shaping, so an ordinary
            // Explore waypoint gets 32. The fill is kept under the picture, since the marker's dot
            // takes its colour from it.
            m.size = a.role == WaypointRole::shaping ? 11 : 32;
            return m;
        }
    }
    // Reached when there is no pngName or it led to no picture. The code must be in the registry
    // and its name must yield a picture; if either fails, the glyph on the disc remains at 28.
    if (a.symbolId) {
        const auto name = WaypointSymbolRegistry::codeToIOPName().constFind(*a.symbolId);
        if (name != WaypointSymbolRegistry::codeToIOPName().constEnd()) {
            m.image = pictures->iopName(*name);
            if (!m.image.isEmpty())
                m.size = 32;
        }
    }
    return m;
}

} // namespace

std::vector<MapLine> MapContent::lines(const MapViewModel& model, const MapViewModel::LineStyle& style)
{
    std::vector<MapLine> result;
    // Trip-file routes above GPX routes above tracks; lines of one type keep the model's order.
    QList<ExplorePolyline> explore = model.explorePolylines();
    // Compares the numeric values of ExplorePolylineType, so the stacking depends on the order in
    // which that enumeration lists its types. The list is a copy, which leaves the model's own
    // order untouched.
    std::stable_sort(explore.begin(), explore.end(), [](const ExplorePolyline& a, const ExplorePolyline& b) {
        return static_cast<int>(a.lineType) < static_cast<int>(b.lineType);
    });
    for (const ExplorePolyline& line : std::as_const(explore)) {
        const double width = line.lineType == ExplorePolylineType::track
            ? style.trackWidth
            : (line.lineType == ExplorePolylineType::gpxRoute ? style.gpxRouteWidth : style.tripFileRouteWidth);
        result.push_back(lineOf(line.coordinates, line.color.isValid() ? line.color : blue, width));
    }
    if (model.routePolylineGPX() && !model.routePolylineGPX()->isEmpty())
        result.push_back(lineOf(*model.routePolylineGPX(), style.gpxColour, style.gpxRouteWidth));
    if (model.routePolyline() && !model.routePolyline()->isEmpty())
        result.push_back(lineOf(*model.routePolyline(), style.tripFileColour, style.tripFileRouteWidth));
    // The recorded track log comes last, with a fixed width of 4 and a slightly transparent blue;
    // the style passed in does not affect it.
    if (model.trackLogPolyline() && !model.trackLogPolyline()->isEmpty())
        result.push_back(lineOf(*model.trackLogPolyline(), withAlpha(blue, 0.8), 4));
    return result;
}

std::vector<MapAnnotation> MapContent::poiMarkers(const QList<POIAnnotation>& pois)
{
    std::vector<MapAnnotation> result;
    result.reserve(std::size_t(pois.size()));
    for (const POIAnnotation& p : pois) {
        // A file of hundreds of thousands of points takes seconds: the end of the application
        // does not wait for them.
        stopIfApplicationEnds();
        addIfPosition(result, poiMarker(p));
    }
    return result;
}

// A fill counts as soon as it is not fully clear: a search marker at 0.55 opacity gives a dot of
// that same translucent blue.
QColor MapContent::dotColour(const MapAnnotation& marker)
{
    return marker.fill.isValid() && marker.fill.alpha() > 0 ? marker.fill : marker.glyphColour;
}

// Gives the picture tables of the unnamed namespace a name nested in ExploreMarkers, so that the
// class can own them without its users seeing the type.
struct ExploreMarkers::Pictures : ExplorePictures {
    using ExplorePictures::ExplorePictures;
};

ExploreMarkers::ExploreMarkers(ExploreMarkerList points, MapSymbolPictures* pictures)
    : m_points(std::move(points))
    , m_pictures(pictures)
{
    // m_placed translates a marker's index into its point's index, so that unplaced points leave
    // no gaps. With four points of which the second has no valid position it holds 0, 2, 3, and
    // marker 1 is point 2.
    m_placed.reserve(std::size_t(m_points.size()));
    for (qsizetype i = 0; i < m_points.size(); ++i) {
        if (isValidGeoPoint(pointOf(m_points.coordinate(i))))
            m_placed.push_back(i);
    }
}

// Defined here, where Pictures is a complete type, which deleting it through a unique_ptr
// requires.
ExploreMarkers::~ExploreMarkers() = default;

// Makes marker i on first request and returns the stored one afterwards. Although const, it writes
// to m_made and m_lookedUp, so calls on one object must not overlap between threads. The index
// counts placed points and is not checked against their number.
const MapAnnotation& ExploreMarkers::operator[](std::size_t i) const
{
    const auto made = m_made.find(i);
    if (made != m_made.end())
        return made->second;
    // The picture tables are created with the first marker and shared by the later ones, so a
    // symbol many points use is looked up once. Without a picture source the pointer stays null,
    // which exploreMarker accepts.
    if (m_pictures && !m_lookedUp)
        m_lookedUp = std::make_unique<Pictures>(m_pictures);
    return m_made.emplace(i, exploreMarker(m_points.at(m_placed[i]), m_lookedUp.get())).first->second;
}

GeoPoint ExploreMarkers::position(std::size_t i) const
{
    return pointOf(m_points.coordinate(m_placed[i]));
}

QColor ExploreMarkers::dotColour(std::size_t i) const
{
    // A marker's disc takes its colour from its point alone, made or not.
    MapAnnotation look;
    // Goes through the same exploreFill as exploreMarker, so a dot has the same colour before and
    // after its marker is made. A change to the fill there has to keep depending on the point's
    // colour alone, or be repeated here.
    look.fill = exploreFill(m_points.color(m_placed[i]));
    return MapContent::dotColour(look);
}

namespace {
// The model's markers in listing order, those of its points of interest made here unless
// `withPOIs` is false and the Explore markers unless `withExplore` is; `poiAt` is set to where
// the points of interest go.
std::vector<MapAnnotation> collectAnnotations(const MapViewModel& model, MapSymbolPictures* pictures,
    bool withPOIs, bool withExplore, std::size_t& poiAt)
{
    std::vector<MapAnnotation> result;
    // Room for every marker at once: tens of thousands of them are not moved as the list grows.
    std::size_t count = std::size_t(model.mapSearchAnnotations().size()) + 3;
    // The 3 above leaves room for the markers that occur at most once: the position, the moved
    // waypoint and the new waypoint. The sum is an upper bound, since points without a valid
    // position are dropped later.
    count += withExplore ? std::size_t(model.exploreAnnotations().size()) : 0;
    count += model.trackLogAnnotations() ? std::size_t(model.trackLogAnnotations()->size()) : 0;
    count += model.routeWaypoints() ? std::size_t(model.routeWaypoints()->size()) : 0;
    count += model.allWaypoints() ? std::size_t(model.allWaypoints()->size()) : 0;
    count += withPOIs && model.poiAnnotations() ? std::size_t(model.poiAnnotations()->size()) : 0;
    result.reserve(count);
    // Comes before the first look-up, so that every picture in this list is taken from the
    // refreshed source.
    if (pictures)
        pictures->refresh();
    if (model.trackLogAnnotations()) {
        for (const TrackLogAnnotation& a : *model.trackLogAnnotations())
            addIfPosition(result, trackLogMarker(a));
    }
    if (model.trackLogPositionMarker())
        addIfPosition(result, positionMarker(*model.trackLogPositionMarker()));
    if (model.routeWaypoints()) {
        for (const RouteWaypointAnnotation& r : *model.routeWaypoints())
            addIfPosition(result, routePointMarker(r, pictures));
    }
    if (model.allWaypoints()) {
        // The waypoint being edited is skipped in the loop and added after the others at its new
        // coordinate, so it does not appear in both places.
        const std::optional<QUuid>& editedId = model.editingWaypointId();
        for (const WaypointAnnotation& w : *model.allWaypoints()) {
            if (!editedId || w.id != *editedId)
                addIfPosition(result, waypointMarker(w, pictures));
        }
        if (editedId && model.editingWaypointCoordinate()) {
            const auto edited = std::find_if(model.allWaypoints()->cbegin(), model.allWaypoints()->cend(),
                [&](const WaypointAnnotation& w) { return w.id == *editedId; });
            if (edited != model.allWaypoints()->cend())
                addIfPosition(result, movedWaypointMarker(*edited, *model.editingWaypointCoordinate()));
        }
    }
    // Taken from the list itself rather than from the counts, because dropped markers do not take
    // up a place. With 5 track log markers, a position and 20 waypoints listed, the points of
    // interest start at 26.
    poiAt = result.size();
    if (withPOIs && model.poiAnnotations()) {
        // Optional because PicturesOnce needs a real picture source. Without one, the markers keep
        // the URL of their symbol file.
        std::optional<PicturesOnce<QUrl>> pictureOf;
        if (pictures)
            pictureOf.emplace(pictures, &MapSymbolPictures::forPOIFile);
        for (const POIAnnotation& p : *model.poiAnnotations()) {
            MapAnnotation marker = poiMarker(p);
            // The look-up's answer replaces the file's URL even when it is empty; the marker then
            // has only its glyph.
            if (!marker.image.isEmpty() && pictureOf)
                marker.image = (*pictureOf)(marker.image);
            addIfPosition(result, std::move(marker));
        }
    }
    for (const POIMapSearchAnnotation& a : model.mapSearchAnnotations())
        addIfPosition(result, searchMarker(a));
    // The same coordinate serves an edited waypoint and a new one, so the mode is checked before
    // it is taken for a new one.
    if (model.editingMode() == MapEditingMode::newPackageWaypoint && model.editingWaypointCoordinate())
        addIfPosition(result, newWaypointMarker(*model.editingWaypointCoordinate()));
    // The Explore markers come last, so stopping here leaves the rest of the list and poiAt as
    // they would be with them.
    if (!withExplore)
        return result;
    std::optional<ExplorePictures> explorePictures;
    if (pictures)
        explorePictures.emplace(pictures);
    for (const ExploreAnnotation& a : model.exploreAnnotations())
        addIfPosition(result, exploreMarker(a, explorePictures ? &*explorePictures : nullptr));
    return result;
}

} // namespace

std::vector<MapAnnotation> MapContent::annotations(const MapViewModel& model, MapSymbolPictures* pictures)
{
    std::size_t poiAt = 0;
    return collectAnnotations(model, pictures, true, true, poiAt);
}

// Makes the model's other markers now and leaves the Explore ones to ExploreMarkers, which checks
// their positions here but builds each on request. It keeps the picture pointer for that, so the
// pictures must outlive the list returned.
MapAnnotationList MapContent::annotationList(const MapViewModel& model, MapSymbolPictures* pictures)
{
    std::size_t poiAt = 0;
    std::vector<MapAnnotation> own = collectAnnotations(model, pictures, true, false, poiAt);
    return MapAnnotationList(std::move(own),
        std::make_shared<const ExploreMarkers>(model.exploreAnnotations(), pictures));
}

// Like annotationList, but with the points of interest already made and shared instead of built
// again. They should come from the model's present list, as nothing here compares the two.
MapAnnotationList MapContent::annotationsAround(const MapViewModel& model, MapSymbolPictures* pictures,
    std::shared_ptr<const std::vector<MapAnnotation>> poiMarkers)
{
    std::size_t poiAt = 0;
    // A statement of its own, because it sets poiAt: within the constructor call below, the order
    // in which arguments are evaluated would not guarantee that it is set before it is read.
    std::vector<MapAnnotation> own = collectAnnotations(model, pictures, false, false, poiAt);
    return MapAnnotationList(SharedBlockList<MapAnnotation>(std::move(own), std::move(poiMarkers), poiAt),
        std::make_shared<const ExploreMarkers>(model.exploreAnnotations(), pictures));
}

} // namespace wl
