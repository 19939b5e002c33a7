#include "formats/gpx/GPXAnalysisParser.h"

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GeodesicDistance.h"
#include "platform/FinderOrder.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

namespace wl {

namespace {

QString comparableName(const std::optional<QString>& name)
{
    return name.value_or(QString()).trimmed().toLower();
}

constexpr QStringView unnamedRoute = u"Unnamed Route";

// Up to this many tracks near a route's first point are measured against the route one by
// one straight away; where more pass there, the route is first asked whether it lies on the
// tracks at all.
constexpr std::size_t fewCandidates = 8;

// The track points a route's looks at the points near it may see, for each point of the
// route, before it is measured against the tracks around its points.
constexpr std::uint64_t looksPerRoutePoint = 16;

// The sets of tracks kept for crowds take 32 MB at most: past that, they are found again
// each time.
constexpr std::size_t keptTrackWords = std::size_t(4) << 20;

// UTF-16 units compare as the scalars they encode, except that the surrogates (D800-DFFF,
// the halves of the scalars above FFFF) come before the units E000-FFFF; moving the
// surrogates above those gives scalar order without converting the texts. The XML parser
// hands over well-formed text only, so every surrogate here is half of a pair, and the
// first unit where two texts differ starts a scalar in both or continues one in both.
char16_t scalarOrderUnit(char16_t unit)
{
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}

bool precedesInScalarOrder(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    qsizetype i = 0;
    // Symbols of one file often share long beginnings: four units at a time up to the
    // first word that differs.
    for (; i + 4 <= common; i += 4) {
        std::uint64_t u;
        std::uint64_t v;
        std::memcpy(&u, x + i, sizeof u);
        std::memcpy(&v, y + i, sizeof v);
        if (u != v)
            break;
    }
    for (; i < common; ++i) {
        if (x[i] != y[i])
            return scalarOrderUnit(x[i]) < scalarOrderUnit(y[i]);
    }
    return a.size() < b.size();
}

} // namespace

GPXAnalysisParser::GPXAnalysisParser(QString sourceFileName, double toleranceMetres)
    : m_sourceFileName(std::move(sourceFileName))
    , m_toleranceMetres(toleranceMetres)
{
}

void GPXAnalysisParser::startTag(QStringView qualifiedName, const GPXAttributes& attributes)
{
    if (!m_currentText.isEmpty())
        m_currentText.truncate(0);
    const Element element = elementOf(qualifiedName);
    m_open.push_back(element);
    switch (element) {
    case Element::trkpt:
        m_parsingTrackPoint = true;
        m_trackPointLat = gpx::latitudeAttribute(attributes);
        m_trackPointLon = gpx::longitudeAttribute(attributes);
        break;
    case Element::wpt:
        m_parsingWaypoint = true;
        m_waypointLat = gpx::latitudeAttribute(attributes);
        m_waypointLon = gpx::longitudeAttribute(attributes);
        m_waypointSymbolTexts.clear();
        break;
    case Element::rte:
        m_parsingRoute = true;
        m_currentRoute = MutableRouteDescriptor {};
        m_currentRoute->name = unnamedRoute.toString();
        m_currentRoutePoints.clear();
        break;
    case Element::rtept:
        m_parsingRoutePoint = true;
        m_routePointLat = gpx::latitudeAttribute(attributes);
        m_routePointLon = gpx::longitudeAttribute(attributes);
        break;
    case Element::trk:
        m_parsingTrack = true;
        m_currentTrack = MutableTrackDescriptor {};
        // Points of every segment are collected, so a route can be matched against the
        // whole track, not only its last segment. Points read outside a track are dropped.
        keepTrackPoints(m_completedEnd);
        m_trackBegin = m_completedEnd;
        if (m_routeMayNeedTrack && !m_indexSoFar) {
            m_indexSoFar = std::make_unique<TrackProximityIndex>(m_toleranceMetres, 0);
            for (const Coordinate& point : std::as_const(m_allTrackPoints))
                m_indexSoFar->add(point);
        }
        break;
    case Element::trkseg:
        m_parsingTrackSegment = true;
        break;
    case Element::trip:
        m_parsingTripExtension = true;
        m_hasTripExtension = true;
        break;
    case Element::garminExtension:
        m_hasGarminGpxExtensions = true;
        break;
    case Element::routeExtension:
        m_hasGarminGpxExtensions = true;
        if (m_parsingRoute && m_currentRoute)
            m_currentRoute->hasRouteExtension = true;
        break;
    case Element::routePointExtension:
        m_hasGarminGpxExtensions = true;
        if (m_parsingRoutePoint) {
            m_parsingRoutePointExtension = true;
            if (m_currentRoute)
                m_currentRoute->hasRoutePointExtensions = true;
        }
        break;
    case Element::subclass:
        if (m_parsingRoutePointExtension && m_currentRoute)
            m_currentRoute->hasSubclassNodes = true;
        break;
    default:
        break;
    }
}

GPXAnalysisParser::Element GPXAnalysisParser::elementOf(QStringView name)
{
    struct Named {
        QStringView name;
        Element element;
    };
    // GPX's own elements reach the parser without a prefix (see GPXEventReader::readDocument);
    // an element of another namespace with one of their local names is not one of them.
    static constexpr Named gpxElements[] = {
        { u"trkpt", Element::trkpt },
        { u"wpt", Element::wpt },
        { u"rte", Element::rte },
        { u"rtept", Element::rtept },
        { u"trk", Element::trk },
        { u"trkseg", Element::trkseg },
        { u"sym", Element::sym },
        { u"name", Element::name },
    };
    // Extension elements count by their local name, whatever namespace holds them.
    static constexpr Named extensionElements[] = {
        { u"Trip", Element::trip },
        { u"WaypointExtension", Element::garminExtension },
        { u"TrackExtension", Element::garminExtension },
        { u"TrackPointExtension", Element::garminExtension },
        { u"RouteExtension", Element::routeExtension },
        { u"RoutePointExtension", Element::routePointExtension },
        { u"Subclass", Element::subclass },
        { u"TransportationMode", Element::transportationMode },
        { u"AdventurousLevel", Element::adventurousLevel },
    };
    const QStringView local = gpx::localName(name);
    if (local.size() == name.size()) {
        for (const Named& candidate : gpxElements) {
            if (candidate.name.size() == local.size() && candidate.name == local)
                return candidate.element;
        }
    }
    for (const Named& candidate : extensionElements) {
        if (candidate.name.size() == local.size() && candidate.name == local)
            return candidate.element;
    }
    return Element::other;
}

// Canonically equivalent spellings share one NFC form, so one hash look-up replaces a
// comparison with every symbol so far. A spelling met before (as a key, or as a spelling
// whose key is known) is not normalised again.
void GPXAnalysisParser::addWaypointSymbol(QStringView text)
{
    QString spelling = text.toString();
    if (m_waypointSymbols.contains(spelling) || m_otherSymbolSpellings.contains(spelling))
        return;
    ++m_symbolNormalisations;
    QString key = spelling.normalized(QString::NormalizationForm_C);
    if (key != spelling) {
        m_otherSymbolSpellings.insert(spelling);
        if (m_waypointSymbols.contains(key))
            return;
    }
    m_waypointSymbols.emplace(std::move(key), std::move(spelling));
}

// In the order of the scalars of their NFC forms, as compareUnicodeScalars orders them.
QStringList GPXAnalysisParser::sortedWaypointSymbols() const
{
    struct Entry {
        const QString* key;
        const QString* spelling;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(m_waypointSymbols.size()));
    for (auto symbol = m_waypointSymbols.cbegin(); symbol != m_waypointSymbols.cend(); ++symbol)
        entries.push_back({ &symbol.key(), &symbol.value() });
    std::sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return precedesInScalarOrder(*a.key, *b.key); });
    QStringList symbols;
    symbols.reserve(qsizetype(entries.size()));
    for (const Entry& entry : entries)
        symbols.append(*entry.spelling);
    return symbols;
}

void GPXAnalysisParser::characters(QStringView text)
{
    // Texts are read trimmed: the blanks in front of one are not kept.
    if (!m_open.empty() && readsText(m_open.back()))
        m_currentText += m_currentText.isEmpty() ? gpx::withoutLeadingBlanks(text) : text;
}

void GPXAnalysisParser::endElement(QStringView qualifiedName)
{
    Element element;
    if (m_open.empty()) {
        element = elementOf(qualifiedName);
    } else {
        element = m_open.back();
        m_open.pop_back();
    }
    const QStringView value = readsText(element) ? gpx::trimmed(m_currentText) : QStringView();
    switch (element) {
    case Element::trkpt:
        if (m_trackPointLat && m_trackPointLon) {
            m_allTrackPoints.append(Coordinate { *m_trackPointLat, *m_trackPointLon });
            if (m_indexSoFar)
                m_indexSoFar->add(m_allTrackPoints.back());
            if (m_currentTrack)
                ++m_currentTrack->totalPointCount;
        }
        m_parsingTrackPoint = false;
        m_trackPointLat.reset();
        m_trackPointLon.reset();
        break;
    case Element::sym:
        if (m_parsingWaypoint && !value.isEmpty())
            m_waypointSymbolTexts.append(value.toString());
        break;
    case Element::name:
        if (m_parsingRoutePoint) {
            // A route point's name never renames its route.
        } else if (m_parsingRoute) {
            if (m_currentRoute)
                m_currentRoute->name = (value.isEmpty() ? unnamedRoute : value).toString();
        } else if (m_parsingTrack && !m_parsingTrackSegment) {
            if (m_currentTrack)
                m_currentTrack->name = value.toString();
        }
        break;
    case Element::wpt:
        // The import leaves out a waypoint without a valid position: it is counted apart,
        // and its symbols are not offered.
        if (m_waypointLat && m_waypointLon) {
            ++m_waypointCount;
            for (const QString& symbol : std::as_const(m_waypointSymbolTexts))
                addWaypointSymbol(symbol);
        } else {
            ++m_waypointsWithoutPosition;
        }
        m_waypointSymbolTexts.clear();
        m_waypointLat.reset();
        m_waypointLon.reset();
        m_parsingWaypoint = false;
        break;
    case Element::rtept:
        if (m_routePointLat && m_routePointLon) {
            m_currentRoutePoints.append(Coordinate { *m_routePointLat, *m_routePointLon });
            if (m_currentRoute)
                ++m_currentRoute->routePointCount;
        }
        m_parsingRoutePoint = false;
        m_routePointLat.reset();
        m_routePointLon.reset();
        break;
    case Element::rte:
        if (m_currentRoute) {
            m_currentRoute->routePointCoordinates = m_currentRoutePoints;
            if (!m_currentRoute->hasRoutePointExtensions && !m_currentRoutePoints.isEmpty())
                m_routeMayNeedTrack = true;
            m_routeDescriptors.append(std::move(*m_currentRoute));
        }
        m_currentRoute.reset();
        m_currentRoutePoints.clear();
        m_parsingRoute = false;
        break;
    case Element::trkseg:
        if (m_currentTrack)
            ++m_currentTrack->segmentCount;
        m_parsingTrackSegment = false;
        break;
    case Element::trk:
        if (m_currentTrack) {
            m_completedEnd = std::uint32_t(m_allTrackPoints.size());
            m_allTracks.append(CompletedTrack { m_currentTrack->name, m_trackBegin, m_completedEnd });
            m_trackDescriptors.append(std::move(*m_currentTrack));
        }
        m_currentTrack.reset();
        keepTrackPoints(m_completedEnd);
        m_trackBegin = m_completedEnd;
        m_parsingTrack = false;
        break;
    case Element::routePointExtension:
        m_parsingRoutePointExtension = false;
        break;
    case Element::trip:
        m_parsingTripExtension = false;
        break;
    case Element::transportationMode:
        if ((m_parsingTripExtension || m_parsingRoute) && m_currentRoute)
            m_currentRoute->transportationMode = transportationModeFromGpxText(value);
        break;
    case Element::adventurousLevel:
        if (m_parsingRoutePoint && m_currentRoute)
            m_currentRoute->hasAdventurousLevelFields = true;
        break;
    default:
        break;
    }
    if (!m_currentText.isEmpty())
        m_currentText.truncate(0);
}

GPXAnalysisResult GPXAnalysisParser::parse(const QByteArray& data)
{
    m_elementsOutOfPlace = GPXEventReader::readDocument(data, *this).elementsOutOfPlace;
    return summary();
}

GPXAnalysisResult GPXAnalysisParser::parse(QIODevice& device)
{
    m_elementsOutOfPlace = GPXEventReader::readDocument(device, *this).elementsOutOfPlace;
    return summary();
}

GPXAnalysisResult GPXAnalysisParser::summary()
{
    // Points of a track the file left open take no part.
    keepTrackPoints(m_completedEnd);
    TrackLookup lookup;
    if (m_indexSoFar) {
        m_indexSoFar->finish(m_allTrackPoints);
        lookup.allPoints = std::move(m_indexSoFar);
    }
    QList<GPXRouteDescriptor> routes;
    routes.reserve(m_routeDescriptors.size());
    for (const MutableRouteDescriptor& r : std::as_const(m_routeDescriptors)) {
        GPXRouteDescriptor d;
        d.name = r.name;
        d.routePointCount = r.routePointCount;
        d.hasRouteExtension = r.hasRouteExtension;
        d.hasRoutePointExtensions = r.hasRoutePointExtensions;
        d.hasSubclassNodes = r.hasSubclassNodes;
        d.hasAdventurousLevelFields = r.hasAdventurousLevelFields;
        d.transportationMode = r.transportationMode;
        if (!r.hasRoutePointExtensions)
            d.rpxCorrelation = correlate(r, lookup);
        routes.append(std::move(d));
    }

    // Track name to the route it can supply; a later route naming the same track wins.
    QHash<QString, QString> sourceForTrack;
    for (const GPXRouteDescriptor& r : std::as_const(routes)) {
        if (r.rpxCorrelation && r.rpxCorrelation->canGenerateRPX && r.rpxCorrelation->matchedTrackName)
            sourceForTrack.insert(*r.rpxCorrelation->matchedTrackName, r.name);
    }
    QList<GPXTrackDescriptor> tracks;
    tracks.reserve(m_trackDescriptors.size());
    for (const MutableTrackDescriptor& t : std::as_const(m_trackDescriptors)) {
        GPXTrackDescriptor d;
        d.name = t.name;
        d.segmentCount = t.segmentCount;
        d.totalPointCount = t.totalPointCount;
        if (t.name) {
            if (const auto found = sourceForTrack.constFind(*t.name); found != sourceForTrack.cend())
                d.rpxSourceForRouteName = *found;
        }
        tracks.append(std::move(d));
    }

    if (lookup.allPoints)
        m_proximityVisits += lookup.allPoints->visitedCount();

    GPXAnalysisResult result;
    result.sourceFileName = m_sourceFileName;
    result.waypointCount = m_waypointCount;
    result.waypointsWithoutPosition = m_waypointsWithoutPosition;
    result.waypointSymbols = sortedWaypointSymbols();
    result.hints = hints(routes, tracks.size());
    result.routes = std::move(routes);
    result.tracks = std::move(tracks);
    result.hasGarminGpxExtensions = m_hasGarminGpxExtensions;
    result.hasGarminTripExtension = m_hasTripExtension;
    result.elementsOutOfPlace = m_elementsOutOfPlace;
    return result;
}

std::optional<RPXCorrelationResult> GPXAnalysisParser::correlate(
    const MutableRouteDescriptor& route, TrackLookup& lookup) const
{
    if (route.routePointCoordinates.isEmpty() || m_allTracks.isEmpty())
        return std::nullopt;

    if (!lookup.built) {
        lookup.built = true;
        for (qsizetype i = 0; i < m_allTracks.size(); ++i) {
            const QString name = comparableName(m_allTracks[i].name);
            if (!lookup.firstTrackByName.contains(name))
                lookup.firstTrackByName.insert(name, i);
        }
        if (!lookup.allPoints)
            lookup.allPoints = std::make_unique<TrackProximityIndex>(m_allTrackPoints, m_toleranceMetres);
    }

    // The route point that ruled out one track is asked first about the next: a route that
    // lies on none of many tracks near its start is mostly ruled out by one point.
    qsizetype askFirst = -1;
    auto liesOn = [&](qsizetype trackIndex) {
        ++m_trackMeasurements;
        const CompletedTrack& track = m_allTracks[trackIndex];
        return lookup.allPoints->routeLiesOnPoints(route.routePointCoordinates, track.begin, track.end, &askFirst);
    };

    if (const auto named = lookup.firstTrackByName.constFind(comparableName(route.name));
        named != lookup.firstTrackByName.cend())
        return RPXCorrelationResult { m_allTracks[*named].name, liesOn(*named) };

    // A track the route lies on has a point near the route's first point; of those tracks
    // the first in the file that carries the whole route is the match. The tracks are
    // collected, not their points: many routes that start in one crowded spot would
    // otherwise each list every track point there.
    std::vector<qsizetype> candidates;
    bool crowded = false;
    auto collect = [&](std::uint32_t point) {
        const qsizetype track = trackOfPoint(point);
        if (std::find(candidates.begin(), candidates.end(), track) == candidates.end()) {
            if (candidates.size() == fewCandidates) {
                crowded = true;
                return TrackProximityIndex::stopRanges;
            }
            candidates.push_back(track);
        }
        return m_allTracks[track].end;
    };
    // The first candidate in file order that carries the route.
    auto firstCarrying = [&]() -> std::optional<RPXCorrelationResult> {
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (const qsizetype i : candidates) {
            if (liesOn(i))
                return RPXCorrelationResult { m_allTracks[i].name, true };
        }
        return std::nullopt;
    };
    // Looking through the track points near a route point costs more the more of them crowd
    // there, whether near enough or not: before the route is measured against the tracks the
    // cells around its points hold (below), each of the looks that follow may see a few
    // track points for each point of the route, no more.
    const QList<Coordinate>& points = route.routePointCoordinates;
    const std::uint64_t looks = looksPerRoutePoint * std::uint64_t(points.size());
    TrackProximityIndex::Budget budget { looks };
    lookup.allPoints->forEachRangeWithin(points.front(), collect, &budget);
    if (!crowded && !budget.ranOut)
        return firstCarrying();

    // Many tracks pass the first point. A track can carry the route only where every
    // route point has some track point nearby: one look at each route point, against
    // all tracks at once, rules out the whole crowd for a route that leaves it, instead
    // of measuring the route against each track of the crowd in turn (routes times
    // tracks for many routes in one crowded spot).
    budget = { looks };
    if (const std::optional<bool> lies = lookup.allPoints->routeLiesOnTrack(points, budget); lies && !*lies)
        return std::nullopt;
    // A track that carries the route passes every one of its points, so the few tracks
    // at any point that few tracks pass are all the candidates there are: a route that
    // leaves the crowd for pieces of other tracks is measured against those alone.
    budget = { looks };
    for (qsizetype p = 1; p < points.size(); ++p) {
        candidates.clear();
        crowded = false;
        budget.ranOut = false;
        lookup.allPoints->forEachRangeWithin(points[p], collect, &budget);
        if (!crowded && !budget.ranOut)
            return firstCarrying();
    }

    // Every point lies in a crowd. A track that carries the route has a point in the cells
    // around the cell of each route point, so the tracks that pass the cells of all its
    // points are all the candidates there are. The tracks around a cell are sets of bits,
    // kept for the cell and shared by every route point that falls in it, however far apart
    // they lie: a crowd is looked through about once for each of its cells, not once for
    // every route through it. Where tracks pass some spots and leave out others, few
    // candidates are left, or none.
    std::vector<std::uint64_t> scratch;
    std::vector<std::uint64_t> left = tracksAround(points.front(), lookup, scratch);
    for (qsizetype p = 1; p < points.size(); ++p) {
        const std::vector<std::uint64_t>& around = tracksAround(points[p], lookup, scratch);
        for (std::size_t w = 0; w < left.size(); ++w)
            left[w] &= around[w];
    }
    // The candidates are measured in file order. One that fails names a route point it does
    // not pass; past as many of those as the route has points, the tracks near such a point
    // are found exactly (kept for the routes that pass the same spot), and every other
    // candidate that does not pass it is ruled out at once. So each measurement that fails
    // then costs a distinct route point, and a route is measured against at most one track
    // more than twice its points.
    qsizetype failures = 0;
    for (std::size_t word = 0; word < left.size();) {
        if (left[word] == 0) {
            ++word;
            continue;
        }
        const int bit = std::countr_zero(left[word]);
        left[word] &= left[word] - 1;
        const qsizetype track = qsizetype(word * 64 + std::size_t(bit));
        if (liesOn(track))
            return RPXCorrelationResult { m_allTracks[track].name, true };
        if (++failures <= points.size() || askFirst < 0 || askFirst >= points.size())
            continue;
        const std::vector<std::uint64_t> passing = tracksNear(points[askFirst], lookup);
        for (std::size_t w = word; w < left.size(); ++w)
            left[w] &= passing[w];
    }
    return std::nullopt;
}

const std::vector<std::uint64_t>& GPXAnalysisParser::tracksAround(
    const Coordinate& position, TrackLookup& lookup, std::vector<std::uint64_t>& scratch) const
{
    const std::size_t words = (std::size_t(m_allTracks.size()) + 63) / 64;
    const TrackProximityIndex& index = *lookup.allPoints;
    const TrackProximityIndex::Neighbourhood around = index.neighbourhoodOf(position);
    const auto fill = [&](std::vector<std::uint64_t>& tracks) {
        tracks.assign(words, 0);
        index.forEachRangeAround(around.cell, [&](std::uint32_t point) {
            const qsizetype track = trackOfPoint(point);
            tracks[std::size_t(track) / 64] |= std::uint64_t(1) << (track % 64);
            return m_allTracks[track].end;
        });
    };
    auto kept = lookup.tracksAround.find(around.cell);
    if (kept == lookup.tracksAround.end()) {
        if (lookup.tracksNearWords + words > keptTrackWords) {
            fill(scratch);
            return scratch;
        }
        lookup.tracksNearWords += words;
        kept = lookup.tracksAround.emplace(around.cell, TrackLookup::CellTracks { -1, {} }).first;
    }
    // A later question may have filed more points around the cell since.
    TrackLookup::CellTracks& tracks = kept->second;
    if (tracks.points != around.points) {
        tracks.points = around.points;
        fill(tracks.tracks);
    }
    return tracks.tracks;
}

std::vector<std::uint64_t> GPXAnalysisParser::tracksNear(const Coordinate& position, TrackLookup& lookup) const
{
    // Spots about a metre wide, by latitude and longitude: a position asked about again, or
    // one close beside it, finds what was found for it. Each spot keeps a few positions.
    constexpr double spotsPerDegree = 1e5;
    constexpr std::size_t positionsPerSpot = 8;
    if (!(std::abs(position.latitude) <= 90.0 && std::abs(position.longitude) <= 180.0))
        return tracksNearNow(position, lookup).tracks;
    const auto row = std::uint64_t(std::int64_t(std::floor((position.latitude + 90.0) * spotsPerDegree)));
    const auto column = std::uint64_t(std::int64_t(std::floor((position.longitude + 180.0) * spotsPerDegree)));
    std::vector<TrackLookup::TracksNear>& kept = lookup.tracksNear[row << 32 ^ column];
    // A micrometre is kept from the margin for the rounding of the distances measured.
    constexpr double roundingMetres = 1e-6;
    for (const TrackLookup::TracksNear& near : kept) {
        if (near.position == position
            || geodesicDistance(near.position, position) < near.steadyMetres - roundingMetres)
            return near.tracks;
    }
    TrackLookup::TracksNear found = tracksNearNow(position, lookup);
    if (kept.size() >= positionsPerSpot || lookup.tracksNearWords + found.tracks.size() > keptTrackWords)
        return std::move(found.tracks);
    lookup.tracksNearWords += found.tracks.size();
    kept.push_back(std::move(found));
    return kept.back().tracks;
}

GPXAnalysisParser::TrackLookup::TracksNear GPXAnalysisParser::tracksNearNow(
    const Coordinate& position, TrackLookup& lookup) const
{
    const std::size_t words = (std::size_t(m_allTracks.size()) + 63) / 64;
    std::vector<std::uint64_t> tracks(words, 0);
    const auto mark = [this](std::vector<std::uint64_t>& into) {
        return [this, &into](std::uint32_t point) {
            const auto track = std::size_t(trackOfPoint(point));
            into[track / 64] |= std::uint64_t(1) << (track % 64);
        };
    };
    const TrackProximityIndex& index = *lookup.allPoints;
    bool anyWhole = false;
    index.forEachCellOrPointWithin(
        position,
        [&](std::uint32_t cell) {
            anyWhole = true;
            const qsizetype points = index.cellPointCount(cell);
            auto kept = lookup.cellTracks.find(cell);
            if (kept == lookup.cellTracks.end()) {
                if (lookup.tracksNearWords + words > keptTrackWords) {
                    index.forEachPointInCell(cell, mark(tracks));
                    return;
                }
                lookup.tracksNearWords += words;
                kept = lookup.cellTracks.emplace(cell, TrackLookup::CellTracks { -1, {} }).first;
            }
            TrackLookup::CellTracks& cellTracks = kept->second;
            if (cellTracks.points != points) {
                cellTracks.points = points;
                cellTracks.tracks.assign(words, 0);
                index.forEachPointInCell(cell, mark(cellTracks.tracks));
            }
            for (std::size_t w = 0; w < words; ++w)
                tracks[w] |= cellTracks.tracks[w];
        },
        mark(tracks));
    if (anyWhole)
        return { position, 0.0, std::move(tracks) };
    // Points only near the limit: the same points, with how far the position may move and
    // keep them, so that the positions close beside it share what was found.
    tracks.assign(words, 0);
    const double steady = index.forEachPointWithinSteadily(position, mark(tracks));
    return { position, steady, std::move(tracks) };
}

void GPXAnalysisParser::keepTrackPoints(std::uint32_t count)
{
    m_allTrackPoints.resize(count);
    if (m_indexSoFar)
        m_indexSoFar->dropFrom(count);
}

qsizetype GPXAnalysisParser::trackOfPoint(std::uint32_t point) const
{
    // The tracks lie end to end in file order; empty ones are passed over.
    const auto found = std::upper_bound(m_allTracks.begin(), m_allTracks.end(), point,
        [](std::uint32_t p, const CompletedTrack& track) { return p < track.end; });
    return qsizetype(found - m_allTracks.begin());
}

QList<AnalysisHint> GPXAnalysisParser::hints(const QList<GPXRouteDescriptor>& routes, qsizetype trackCount) const
{
    using State = AnalysisHint::State;
    auto foundIf = [](bool found) { return found ? State::found : State::notFound; };
    auto anyRoute = [&](bool GPXRouteDescriptor::*flag) {
        return std::any_of(routes.begin(), routes.end(), [flag](const GPXRouteDescriptor& r) { return r.*flag; });
    };

    QList<AnalysisHint> list;
    list.append({ QUuid::createUuid(), AnalysisHintKey::garminGpxExtensions(), foundIf(m_hasGarminGpxExtensions),
        std::nullopt });
    list.append(
        { QUuid::createUuid(), AnalysisHintKey::garminTripExtension(), foundIf(m_hasTripExtension), std::nullopt });
    list.append({ QUuid::createUuid(), AnalysisHintKey::routePointExtensions(),
        foundIf(anyRoute(&GPXRouteDescriptor::hasRoutePointExtensions)), std::nullopt });
    for (const GPXRouteDescriptor& r : routes) {
        if (r.rpxCorrelation && r.rpxCorrelation->canGenerateRPX) {
            list.append({ QUuid::createUuid(), AnalysisHintKey::rpxCanBeGenerated(r.name), State::canBeGenerated,
                QStringLiteral("Matched track: ")
                    + r.rpxCorrelation->matchedTrackName.value_or(QStringLiteral("unnamed")) });
        }
    }
    list.append({ QUuid::createUuid(), AnalysisHintKey::subclassNodes(),
        foundIf(anyRoute(&GPXRouteDescriptor::hasSubclassNodes)), std::nullopt });
    list.append({ QUuid::createUuid(), AnalysisHintKey::adventurousLevel(),
        foundIf(anyRoute(&GPXRouteDescriptor::hasAdventurousLevelFields)), std::nullopt });
    list.append({ QUuid::createUuid(), AnalysisHintKey::waypointsPresent(m_waypointCount),
        foundIf(m_waypointCount >= 1), std::nullopt });
    list.append({ QUuid::createUuid(), AnalysisHintKey::routesPresent(routes.size()), foundIf(!routes.isEmpty()),
        std::nullopt });
    list.append(
        { QUuid::createUuid(), AnalysisHintKey::tracksPresent(trackCount), foundIf(trackCount > 0), std::nullopt });
    if (m_elementsOutOfPlace > 0) {
        list.append({ QUuid::createUuid(), AnalysisHintKey::elementsOutOfPlace(m_elementsOutOfPlace),
            State::leftOut, std::nullopt });
    }
    if (m_waypointsWithoutPosition > 0) {
        list.append({ QUuid::createUuid(), AnalysisHintKey::waypointsWithoutPosition(m_waypointsWithoutPosition),
            State::leftOut, std::nullopt });
    }
    return list;
}

} // namespace wl
