/*
 * Loads the collections and items of an Explore database, keeps the current selection, and draws
 * both on the map. refresh() opens the database and publishes its collections, loadItems() fetches
 * one collection, and selectItem() starts the background work for a track's profile or a route's
 * extra lines. The coroutines suspend at co_await, so generation counters and a QPointer decide on
 * resumption whether a result still belongs to the current state. Decoded track coordinates go
 * into one cache that map drawing reads. Nothing is drawn into the preview layers until activate()
 * has been called, and reset() ends that again.
 */
#include "screens/explore/ExploreViewModel.h"

#include "explore/ExploreColor.h"
#include "explore/ExploreDatabaseError.h"
#include "explore/ExploreTrackPoint.h"
#include "formats/gpx/TrackLogParserDelegate.h"
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripFileService.h"
#include "platform/ConcurrentTask.h"
#include "platform/FinderOrder.h"
#include "platform/GuardedFileRead.h"
#include "platform/StandardOutput.h"
#include "screens/common/RouteMarkers.h"
#include "screens/explore/ExploreListModels.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripDetails.h"
#include "screens/tracklogs/TrackLogTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace wl {

namespace {

// Judges the theme by the palette: lightness runs from 0 to 255, so a window background below 128
// counts as dark.
bool darkAppearance()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Prefers the description an Explore database error carries; other exceptions give only their
// what() text, read as UTF-8.
QString failureText(const std::exception& error)
{
    if (const auto* explore = dynamic_cast<const ExploreDatabaseError*>(&error))
        return explore->description();
    return QString::fromUtf8(error.what());
}

// The coordinates of a track's points; decodes them on first use.
QList<Coordinate> coordinatesOf(const ExploreTrackData& data)
{
    QList<Coordinate> coordinates;
    const QList<ExploreTrackPoint>& points = data.points();
    coordinates.reserve(points.size());
    for (const ExploreTrackPoint& point : points)
        coordinates.append(point.coordinate);
    return coordinates;
}

} // namespace

// What a selected track becomes, computed on the thread pool.
struct ExploreViewModel::TrackResult {
    // Handed over as one value, so points, statistics and annotations of different tracks can
    // never be mixed when the result is taken over.
    QList<TrackLogPoint> points;
    TrackLogStatistics statistics;
    QList<TrackLogAnnotation> annotations;
};

ExploreViewModel::ExploreViewModel(MapViewModel* map, QString temporaryRoot, QObject* parent)
    : QObject(parent)
    , m_map(map)
    , m_service(std::make_shared<ExploreDatabaseService>(std::move(temporaryRoot)))
    , m_collectionRows(new ExploreCollectionListModel(this))
    , m_itemRows(new ExploreItemListModel(this))
    , m_routePointRows(new RoutePointListModel(this))
{
    // The detail map is built from both the selected item and the decoded track, so a change of
    // either has to announce it.
    connect(this, &ExploreViewModel::selectedItemChanged, this, &ExploreViewModel::detailChanged);
    connect(this, &ExploreViewModel::trackChanged, this, &ExploreViewModel::detailChanged);
}

ExploreViewModel::~ExploreViewModel() = default;

QList<ExploreItem> ExploreViewModel::filteredItems() const
{
    QList<ExploreItem> result;
    for (const ExploreItem& item : m_items) {
        if (m_activeFilters.contains(item.type))
            result.append(item);
    }
    return result;
}

// Counts the rows the list model holds rather than filtering again, so the number agrees with what
// the list shows.
int ExploreViewModel::filteredItemCount() const
{
    return int(m_itemRows->items().size());
}

QString ExploreViewModel::selectedItemIdText() const
{
    return m_selectedItem ? QString::number(m_selectedItem->id) : QString();
}

QString ExploreViewModel::selectedItemTypeText() const
{
    return m_selectedItem ? ExploreTexts::rawName(m_selectedItem->type) : QString();
}

// Holds exactly when availableProfileModes() is not empty; the two tests have to be changed
// together. A top speed of 0 does not count, while a lean value counts as soon as it is present.
bool ExploreViewModel::hasTrackProfileData() const
{
    const TrackLogStatistics& s = m_selectedTrackStatistics;
    return s.highestElevation || (s.maxSpeed && *s.maxSpeed > 0) || s.maxLeanLeft || s.maxLeanRight;
}

// The order matters: loadTrack() opens the profile in the first mode of this list. A track with
// speed and lean but no elevation therefore starts in speed.
QList<TrackLogProfileMode> ExploreViewModel::availableProfileModes() const
{
    const TrackLogStatistics& s = m_selectedTrackStatistics;
    QList<TrackLogProfileMode> modes;
    if (s.highestElevation)
        modes.append(TrackLogProfileMode::elevation);
    if (s.maxSpeed && *s.maxSpeed > 0)
        modes.append(TrackLogProfileMode::speed);
    if (s.maxLeanLeft || s.maxLeanRight)
        modes.append(TrackLogProfileMode::lean);
    return modes;
}

double ExploreViewModel::trackTotalDistance() const
{
    // Distances are cumulative from the start, so the last point holds the whole length.
    return m_selectedTrackPoints.isEmpty() ? 0 : m_selectedTrackPoints.constLast().distanceFromStart;
}

void ExploreViewModel::setTrackProfileMode(TrackLogProfileMode mode)
{
    if (m_trackProfileMode == mode)
        return;
    m_trackProfileMode = mode;
    emit trackProfileModeChanged();
}

QColor ExploreViewModel::displayColor(qint64 colorIndex)
{
    return exploreColor(colorIndex).resolved(darkAppearance());
}

QVariantMap ExploreViewModel::selectedItemDetail() const
{
    // An empty map stands for no selection. Keys are inserted only when there is something to
    // show, so a reader has to expect that coordinates, times, distance or duration may be
    // missing.
    QVariantMap detail;
    if (!m_selectedItem)
        return detail;
    const ExploreItem& item = *m_selectedItem;
    detail.insert(QStringLiteral("name"), item.name);
    detail.insert(QStringLiteral("type"), ExploreTexts::rawName(item.type));
    detail.insert(QStringLiteral("typeName"), ExploreTexts::typeName(item.type));
    detail.insert(QStringLiteral("typeSymbol"), ExploreTexts::typeSymbol(item.type));
    detail.insert(QStringLiteral("color"), displayColor(item.color));
    switch (item.type) {
    case ExploreItemType::waypoint:
        if (item.coordinate) {
            detail.insert(QStringLiteral("latitude"), ExploreTexts::coordinateValueText(item.coordinate->latitude));
            detail.insert(QStringLiteral("longitude"), ExploreTexts::coordinateValueText(item.coordinate->longitude));
        }
        break;
    case ExploreItemType::track: {
        // The count comes from the stored track data and is there at once; the times and the
        // distance below appear only after loadTrack() has filled the decoded points.
        detail.insert(QStringLiteral("points"), QString::number(item.trackPoints.count()));
        // The times come from the points decoded for the profile, never decoded here.
        const QList<TrackLogPoint>& points = m_selectedTrackPoints;
        const QLocale locale;
        // A point without a timestamp yields an empty text under its key, not a missing key.
        auto dateText = [&locale](const std::optional<QDateTime>& time) {
            return time ? locale.toString(time->toLocalTime(), QLocale::ShortFormat) : QString();
        };
        if (!points.isEmpty())
            detail.insert(QStringLiteral("start"), dateText(points.constFirst().timestamp));
        // With a single point, start and end would be the same moment, so only the start is given.
        if (points.size() >= 2)
            detail.insert(QStringLiteral("end"), dateText(points.constLast().timestamp));
        if (trackTotalDistance() > 0)
            detail.insert(QStringLiteral("distance"), TrackLogTexts::formatDistance(trackTotalDistance()));
        // The duration needs a time at both ends and has to be positive. From 10:00:00 to 11:30:00
        // gives 5400 seconds; equal or reversed times give no entry.
        if (points.size() >= 2 && points.constFirst().timestamp && points.constLast().timestamp) {
            const qint64 seconds = points.constFirst().timestamp->secsTo(*points.constLast().timestamp);
            if (seconds > 0)
                detail.insert(QStringLiteral("duration"), TrackLogTexts::formatDuration(double(seconds)));
        }
        break;
    }
    case ExploreItemType::route:
        detail.insert(QStringLiteral("totalPoints"), QString::number(item.routePoints.size()));
        break;
    case ExploreItemType::unknown:
        break;
    }
    return detail;
}

// ---- Loading ----

QCoro::Task<> ExploreViewModel::refresh(std::optional<TripSource> source,
    std::shared_ptr<ExploreDatabaseDownloader> downloader, std::optional<GarminDeviceType> deviceType,
    QList<TripItem> trips, std::shared_ptr<GPXDataProvider> gpxProvider)
{
    // The provider and the trip index are replaced before the loading check, so even a refresh
    // that is turned away below leaves later route lookups with the current trips.
    m_gpxProvider = std::move(gpxProvider);
    m_tripFileIndex.clear();
    // Only a volume confines where trip files may be read; for other sources the path stays empty.
    // lookUpTripFileLine() passes it to the guarded read.
    m_tripFilesInside = source && source->kind() == TripSource::Kind::volume ? source->path().toLocalFile() : QString();
    for (const TripItem& trip : std::as_const(trips)) {
        // Keys are in lower case because selectItem() looks routes up the same way. If two trips
        // carry the same id, the later one in the list wins.
        if (trip.exploreUuid)
            m_tripFileIndex.insert(trip.exploreUuid->toLower(), trip);
    }
    if (m_isLoadingCollections)
        co_return;

    // Cleared before reset(), which redraws the overview while the area is still active and would
    // otherwise draw the old database's items once more.
    m_showOnMapItems.clear();
    // Item ids belong to one database: what was decoded of the last one goes.
    m_trackCoordinates.clear();
    setCollections({});
    reset();
    setDatabaseAvailable(false);

    // The coroutine holds its own reference, so the service outlives this view model if that is
    // destroyed during one of the waits below.
    const std::shared_ptr<ExploreDatabaseService> service = m_service;
    if (!source || source->kind() == TripSource::Kind::directory || source->kind() == TripSource::Kind::singleFile) {
        // Counted here as well: reset() has cleared the loading flag, so an earlier refresh may
        // still be suspended, and it must not publish its collections after the source has gone.
        ++m_refreshGeneration;
        co_await service->close();
        co_return;
    }

    // Each refresh remembers its number. If a second one raises the counter from 4 to 5 while the
    // first waits, the first finds 4 != 5 on resuming and leaves.
    const quint64 generation = ++m_refreshGeneration;
    const QPointer<ExploreViewModel> self(this);
    setLoadingCollections(true);
    setErrorMessage(std::nullopt);

    QList<ExploreCollection> collections;
    std::optional<QString> failure;
    bool notFound = false;
    try {
        co_await service->loadDatabase(*source, std::move(downloader), deviceType);
        collections = co_await service->fetchCollections();
    } catch (const ExploreDatabaseError& error) {
        // A source without a database is an ordinary case: the database is marked unavailable, but
        // no error message is set.
        notFound = error.kind() == ExploreDatabaseError::Kind::databaseNotFound;
        failure = error.description();
    } catch (const std::exception& error) {
        failure = failureText(error);
    }
    // Repeated after each wait. The pointer has to be tested first, since the counter is a member
    // of an object that may be gone. An overtaken refresh leaves the loading flag alone, as it now
    // belongs to the newer one.
    if (!self || generation != m_refreshGeneration)
        co_return;
    if (failure) {
        setDatabaseAvailable(false);
        if (!notFound)
            setErrorMessage(failure);
        setLoadingCollections(false);
        co_return;
    }

    qint64 untagged = 0;
    try {
        untagged = co_await service->countUntaggedItems();
    } catch (const std::exception&) {
        untagged = 0; // no pseudo-collection, and no message
    }
    if (!self || generation != m_refreshGeneration)
        co_return;
    // The id -1 marks a collection that is not in the database. loadItems() recognises it and
    // fetches the untagged items instead; it is offered only if there is at least one.
    if (untagged >= 1)
        collections.append(ExploreCollection { -1, QStringLiteral("Unorganized"), false });
    // Published before the overview is fetched, so the list can already be used while the loading
    // flag is still on.
    setCollections(collections);
    setDatabaseAvailable(true);

    QList<ExploreItem> shown;
    for (const ExploreCollection& collection : std::as_const(collections)) {
        if (!collection.showOnMap || collection.id == -1)
            continue;
        try {
            QList<ExploreItem> fetched = co_await service->fetchItems(collection.id);
            shown += fetched;
        } catch (const std::exception&) {
            // A collection that cannot be read stays off the overview.
        }
        if (!self || generation != m_refreshGeneration)
            co_return;
    }
    // Decoding first fills the cache, so the drawing below does not have to decode tracks on the
    // calling thread.
    co_await decodeTracks(shown);
    if (!self || generation != m_refreshGeneration)
        co_return;
    m_showOnMapItems = std::move(shown);
    // Draws only if activate() was called while this was running, because reset() above switched
    // the area off. Otherwise the items wait for the next activate().
    updateMapAnnotations(true);
    setLoadingCollections(false);
}

QCoro::Task<> ExploreViewModel::decodeTracks(QList<ExploreItem> items)
{
    // Only tracks missing from the cache are decoded, so a track shown in the overview costs
    // nothing when its collection is opened, and a list without new tracks returns without
    // starting a job.
    QList<ExploreItem> undecoded;
    for (const ExploreItem& item : std::as_const(items)) {
        if (item.type == ExploreItemType::track && !m_trackCoordinates.contains(item.id))
            undecoded.append(item);
    }
    if (undecoded.isEmpty())
        co_return;
    const QPointer<ExploreViewModel> self(this);
    // The job owns copies of the items and touches no member, so it can run while this object
    // changes or is destroyed; the cache is written only after the wait.
    auto job = [undecoded] {
        QHash<qint64, QList<Coordinate>> result;
        for (const ExploreItem& item : undecoded)
            result.insert(item.id, coordinatesOf(item.trackPoints));
        return result;
    };
    QHash<qint64, QList<Coordinate>> decoded = co_await runConcurrently(std::move(job));
    if (!self)
        co_return;
    m_trackCoordinates.insert(decoded);
}

QCoro::Task<> ExploreViewModel::loadItems(ExploreCollection collection)
{
    // Opening the collection that is already open does nothing; clearSelection() or reset() has to
    // come first to read it again.
    if (m_selectedCollection && m_selectedCollection->id == collection.id)
        co_return;
    const quint64 generation = ++m_itemsGeneration;
    // Raised too, so track and route lookups for an item of the previous collection are dropped
    // when they finish.
    ++m_selectionGeneration;
    setSelectedCollection(collection);
    setSelectedItem(std::nullopt);
    m_selectedRoute.reset();
    setItems({});
    // The collection is already set and the items are already empty here, so the redraw this
    // causes removes the previous collection's lines and waypoints instead of drawing them again.
    setActiveFilters(allFilters());
    setLoadingItems(true);
    setErrorMessage(std::nullopt);

    const QPointer<ExploreViewModel> self(this);
    const std::shared_ptr<ExploreDatabaseService> service = m_service;
    QList<ExploreItem> items;
    std::optional<QString> failure;
    try {
        // One co_await per statement: GCC 12 mishandles the temporaries of a co_await inside
        // a conditional expression.
        if (collection.id == -1) {
            QList<ExploreItem> fetched = co_await service->fetchUntaggedItems();
            items = std::move(fetched);
        } else {
            QList<ExploreItem> fetched = co_await service->fetchItems(collection.id);
            items = std::move(fetched);
        }
    } catch (const std::exception& error) {
        failure = failureText(error);
    }
    // A later load, clearSelection() or reset() has raised the counter and set the loading flag
    // itself, so this one leaves without touching it.
    if (!self || generation != m_itemsGeneration)
        co_return;
    if (!failure) {
        co_await decodeTracks(items);
        if (!self || generation != m_itemsGeneration)
            co_return;
        const FinderOrder order;
        // The sort is stable: items whose names compare equal keep the order in which the database
        // returned them.
        std::stable_sort(items.begin(), items.end(),
            [&order](const ExploreItem& a, const ExploreItem& b) { return order.lessThan(a.name, b.name); });
        setItems(std::move(items));
    } else {
        setErrorMessage(failure);
    }
    setLoadingItems(false);
    // Also runs after a failure, when the item list is empty.
    updateMapPolylines(true);
}

// ---- Selection ----

void ExploreViewModel::selectItem(const ExploreItem& item)
{
    // The number travels with the lookups started below; any later selection, opened collection or
    // reset raises the counter and makes their results stale.
    const quint64 selection = ++m_selectionGeneration;
    setSelectedItem(item);
    if (item.type != ExploreItemType::route) {
        m_selectedRoute.reset();
        // The lines of an earlier route belong to that route only.
        m_selectedRouteUdbCoords.reset();
        m_selectedRouteGPXCoords.reset();
        // Has to come before the loading flag is set, because it clears that flag along with the
        // previous track's points and markers.
        resetTrackState();
        if (item.type == ExploreItemType::track && !item.trackPoints.isEmpty()) {
            m_isLoadingTrack = true;
            emit trackChanged();
            // Started without waiting, so selection returns at once; trackChanged announces the
            // decoded points later.
            QCoro::connect(loadTrack(item, selection), this, [] {});
        }
        // A track in the cache is framed now. One that is not gives an empty list, which
        // frameCamera() ignores, and loadTrack() frames it after decoding. Other items supply
        // their own coordinates.
        frameCamera(item.type == ExploreItemType::track && m_trackCoordinates.contains(item.id)
                ? m_trackCoordinates.value(item.id)
                : (item.type == ExploreItemType::track ? QList<Coordinate>() : item.allCoordinates()));
        return;
    }

    m_selectedRouteUdbCoords.reset();
    m_selectedRouteGPXCoords.reset();
    m_selectedRoute = item;
    // The track state stays, but the extremes of a track no longer selected leave the map.
    if (m_showsTrackMarkers && m_map)
        m_map->clearTrackLog();
    m_showsTrackMarkers = false;
    // The route is drawn through its own points straight away; a line from the trip file replaces
    // that if the lookup below finds one.
    updateMapPolylines(false);
    QList<Coordinate> routeCoordinates;
    for (const ExploreRoutePoint& point : item.routePoints)
        routeCoordinates.append(point.coordinate);
    frameCamera(routeCoordinates);
    if (!item.uuid)
        return;
    // Without a trip of the same id there is no file or route name to look up, and the route stays
    // as drawn.
    const auto trip = m_tripFileIndex.constFind(item.uuid->toLower());
    if (trip == m_tripFileIndex.constEnd())
        return;
    // Both lookups run independently and may finish in either order. Each fills its own line and
    // redraws, so neither waits for the other.
    QCoro::connect(lookUpTripFileLine(*trip, item.id, selection), this, [] {});
    if (m_gpxProvider)
        QCoro::connect(lookUpGPXLine(*trip, item.id, selection), this, [] {});
}

QCoro::Task<> ExploreViewModel::loadTrack(ExploreItem item, quint64 selection)
{
    const QPointer<ExploreViewModel> self(this);
    // Counted so that settled() can tell when background work is over. The matching decrement
    // comes before the staleness check, as an outdated result must still be counted as finished.
    ++m_lookupsRunning;
    // Works on a copy of the item. The steps depend on each other: the statistics come from the
    // converted points, and the annotations from both.
    auto job = [item] {
        TrackResult result;
        result.points = toTrackLogPoints(item.trackPoints.points());
        result.statistics = TrackLogParserDelegate::computeStatistics(result.points);
        result.annotations = exploreTrackAnnotations(result.points, result.statistics);
        return result;
    };
    TrackResult result = co_await runConcurrently(std::move(job));
    if (!self)
        co_return;
    --m_lookupsRunning;
    // Another selection was made during the wait. It has already set the track state, so nothing
    // here may overwrite it.
    if (selection != m_selectionGeneration)
        co_return;
    m_selectedTrackPoints = std::move(result.points);
    m_selectedTrackStatistics = result.statistics;
    m_selectedTrackAnnotations = std::move(result.annotations);
    m_trackSliderDistance = 0;
    m_trackCurrentPoint.reset();
    // The mode restarts with each track, since the previous one may not be available here; without
    // any values it falls back to elevation.
    const QList<TrackLogProfileMode> modes = availableProfileModes();
    m_trackProfileMode = modes.isEmpty() ? TrackLogProfileMode::elevation : modes.constFirst();
    m_isLoadingTrack = false;
    if (m_map) {
        m_map->setTrackLogAnnotations(m_selectedTrackAnnotations);
        m_map->setTrackLogPositionMarker(std::nullopt);
        // Records that the markers on the map came from here, so that a later selection clears
        // these and not another area's.
        m_showsTrackMarkers = true;
    }
    // A track missing from the cache could not be framed on selection, so that is made up for now.
    // One already cached is left alone, which keeps the view from jumping a second time.
    if (!m_trackCoordinates.contains(item.id)) {
        QList<Coordinate> coordinates;
        coordinates.reserve(m_selectedTrackPoints.size());
        for (const TrackLogPoint& point : std::as_const(m_selectedTrackPoints))
            coordinates.append(point.coordinate);
        m_trackCoordinates.insert(item.id, coordinates);
        frameCamera(coordinates);
    }
    // Signals are sent only after all fields are set, so a listener never sees the new points with
    // the old statistics or mode.
    emit trackChanged();
    emit trackProfileModeChanged();
    emit trackPositionChanged();
}

QCoro::Task<> ExploreViewModel::lookUpTripFileLine(TripItem trip, qint64 itemId, quint64 selection)
{
    const QPointer<ExploreViewModel> self(this);
    ++m_lookupsRunning;
    // The path and its limit are read from the members here, before the job leaves this thread.
    const GuardedPath file(trip.fileURL.toLocalFile(), m_tripFilesInside);
    auto job = [file]() -> QList<Coordinate> {
        if (file.path.isEmpty())
            return {};
        // The trip's file is wherever the rider keeps it, on the volume for a volume's trip:
        // read through the guarded read, at most as much as any trip file holds. A file that
        // is refused leaves the route drawn through its points.
        QString refusal;
        const std::optional<QByteArray> bytes = tryReadRegularFile(file, TripFileService::maxTripFileSize, refusal);
        if (!bytes) {
            printLine(QStringLiteral("[ExploreViewModel] ")
                + QString::fromStdString(GuardedReadError(file.path, refusal).what()));
            return {};
        }
        // The parser receives the bare file name beside the bytes, so the guarded read above stays
        // the only access to the file.
        const std::vector<TripFileItem> records = TripFileParser::parseItems(*bytes, QFileInfo(file.path).fileName());
        QList<Coordinate> coordinates;
        for (const TripRoutePoint& point : TripDetails::routeCoordinates(records))
            coordinates.append(Coordinate { point.latitude, point.longitude });
        return coordinates;
    };
    QList<Coordinate> coordinates;
    try {
        coordinates = co_await runConcurrently(std::move(job));
    } catch (const std::exception&) {
        coordinates.clear(); // the route stays drawn through its points
    }
    if (!self)
        co_return;
    --m_lookupsRunning;
    // An empty result is not stored: the optional stays without a value, and updateMapPolylines()
    // goes on drawing the route through its own points.
    if (coordinates.isEmpty() || selection != m_selectionGeneration || !m_selectedItem || m_selectedItem->id != itemId)
        co_return;
    m_selectedRouteUdbCoords = std::move(coordinates);
    emit routeLinesChanged();
    // Fits the view again, because the line from the trip file may reach beyond the route points
    // framed on selection.
    updateMapPolylines(true);
}

QCoro::Task<> ExploreViewModel::lookUpGPXLine(TripItem trip, qint64 itemId, quint64 selection)
{
    const QPointer<ExploreViewModel> self(this);
    // Kept in a local so the provider survives the wait even if a refresh replaces the member
    // meanwhile.
    const std::shared_ptr<GPXDataProvider> provider = m_gpxProvider;
    ++m_lookupsRunning;
    std::optional<GPXRoute> route;
    try {
        route = co_await provider->route(trip.name);
    } catch (const std::exception&) {
        // A failed lookup is treated like a route that was not found: no message, and no GPX line.
        route.reset();
    }
    if (!self)
        co_return;
    --m_lookupsRunning;
    if (!route || selection != m_selectionGeneration || !m_selectedItem || m_selectedItem->id != itemId)
        co_return;
    if (route->points.isEmpty()) {
        m_selectedRouteGPXCoords.reset();
    } else {
        QList<Coordinate> coordinates;
        for (const GPXPoint& point : std::as_const(route->points))
            coordinates.append(Coordinate { point.latitude, point.longitude });
        m_selectedRouteGPXCoords = std::move(coordinates);
    }
    emit routeLinesChanged();
    // The view is left as it is, since this line is drawn only while its toggle is on.
    updateMapPolylines(false);
}

QCoro::Task<> ExploreViewModel::settled()
{
    const QPointer<ExploreViewModel> self(this);
    // Checks again every 5 ms until no lookup and no load is running, and returns at once if there
    // is none. The pointer is tested first in each round because the object may vanish between two
    // of them.
    while (self && (m_lookupsRunning > 0 || m_isLoadingItems || m_isLoadingCollections)) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(5);
        co_await timer;
    }
}

void ExploreViewModel::closeItemDetail()
{
    // Raised first, so a lookup still on its way cannot bring back the lines or markers removed
    // below.
    ++m_selectionGeneration;
    setSelectedItem(std::nullopt);
    m_selectedRoute.reset();
    m_selectedRouteUdbCoords.reset();
    m_selectedRouteGPXCoords.reset();
    // Both toggles return to their defaults, so the next route opens with its trip file line on
    // and its GPX line off.
    m_showTripFileTrack = true;
    m_showGPXTrack = false;
    emit routeLineTogglesChanged();
    emit routeLinesChanged();
    resetTrackState();
    if (m_map)
        m_map->clearTrackLog();
    // Comes last: with the selected route gone, this redraw leaves only the items of the open
    // collection.
    updateMapPolylines(false);
}

void ExploreViewModel::clearSelection()
{
    ++m_itemsGeneration;
    // The collection has to be cleared before the filters are set, since updateMapOverlays()
    // chooses between collection and overview by it.
    setSelectedCollection(std::nullopt);
    setItems({});
    setLoadingItems(false);
    closeItemDetail();
    setActiveFilters(allFilters());
    // Needed after closeItemDetail(), whose redraw with an empty item list has emptied the
    // preview; this puts the overview back and fits it.
    updateMapAnnotations(true);
}

void ExploreViewModel::reset()
{
    ++m_itemsGeneration;
    // With both counters raised, suspended item loads and lookups drop their results. The refresh
    // counter is deliberately not touched here.
    ++m_selectionGeneration;
    setSelectedCollection(std::nullopt);
    setItems({});
    setSelectedItem(std::nullopt);
    m_selectedRoute.reset();
    m_selectedRouteUdbCoords.reset();
    m_selectedRouteGPXCoords.reset();
    m_showTripFileTrack = true;
    m_showGPXTrack = false;
    emit routeLineTogglesChanged();
    emit routeLinesChanged();
    resetTrackState();
    setActiveFilters(allFilters());
    // A refresh still running goes on: its collections are what the area shows when it is
    // chosen again (a newer refresh overtakes it).
    setLoadingCollections(false);
    setLoadingItems(false);
    setErrorMessage(std::nullopt);
    // The map's preview layers are this area's only while it is active; otherwise they hold
    // another area's preview (the file manager's), which a refresh must not wipe.
    if (m_map && m_isActiveArea)
        m_map->showGPXPreview({}, {}, false);
    // Cleared last, because the check above still needs to know whether the preview belonged to
    // this area.
    m_isActiveArea = false;
}

void ExploreViewModel::activate()
{
    // Set before drawing, since both update methods return without effect while the area is
    // inactive.
    m_isActiveArea = true;
    if (m_selectedCollection)
        updateMapPolylines(true);
    else
        updateMapAnnotations(true);
}

// ---- Filters and commands of the views ----

void ExploreViewModel::setActiveFilters(QSet<ExploreItemType> filters)
{
    // The new filters are passed along because the member still holds the old ones at this point.
    updateMapOverlays(filters);
    const bool changed = filters != m_activeFilters;
    m_activeFilters = std::move(filters);
    publishFilteredRows();
    if (changed)
        emit activeFiltersChanged();
}

void ExploreViewModel::toggleFilter(const QString& type)
{
    QSet<ExploreItemType> filters = m_activeFilters;
    // Only these types can be switched. A name that matches none of them changes nothing.
    for (const ExploreItemType t : { ExploreItemType::waypoint, ExploreItemType::track, ExploreItemType::route }) {
        if (ExploreTexts::rawName(t) != type)
            continue;
        if (filters.contains(t))
            filters.remove(t);
        else
            filters.insert(t);
        // The loop ends here because the set has been moved from.
        setActiveFilters(std::move(filters));
        return;
    }
}

void ExploreViewModel::showAllTypes()
{
    setActiveFilters(allFilters());
}

void ExploreViewModel::openCollection(qint64 id)
{
    for (const ExploreCollection& collection : std::as_const(m_collections)) {
        if (collection.id == id) {
            QCoro::connect(loadItems(collection), this, [] {});
            return;
        }
    }
}

void ExploreViewModel::selectItemById(qint64 id)
{
    for (const ExploreItem& item : std::as_const(m_items)) {
        if (item.id == id) {
            selectItem(item);
            return;
        }
    }
}

void ExploreViewModel::selectRowLater(int row)
{
    if (row < 0 || row >= m_itemRows->items().size())
        return;
    // The row is turned into an id right away. If the list is filtered or sorted anew before the
    // timer fires, the item that was chosen is still the one selected.
    const qint64 id = m_itemRows->items().at(row).id;
    QTimer::singleShot(0, this, [this, id] { selectItemById(id); });
}

// Changes only the state and tells the views; the map is redrawn by the FromView variant, which
// calls this first.
void ExploreViewModel::setShowTripFileTrack(bool on)
{
    if (m_showTripFileTrack == on)
        return;
    m_showTripFileTrack = on;
    emit routeLineTogglesChanged();
}

void ExploreViewModel::setShowGPXTrack(bool on)
{
    if (m_showGPXTrack == on)
        return;
    m_showGPXTrack = on;
    emit routeLineTogglesChanged();
}

void ExploreViewModel::setShowTripFileTrackFromView(bool on)
{
    setShowTripFileTrack(on);
    updateMapPolylines(false);
}

void ExploreViewModel::setShowGPXTrackFromView(bool on)
{
    setShowGPXTrack(on);
    updateMapPolylines(false);
}

// ---- Map ----

void ExploreViewModel::updateMapOverlays(const QSet<ExploreItemType>& filters)
{
    // The overview ignores the filters, so they are passed on only when a collection is open.
    if (m_selectedCollection)
        updateMapPolylines(false, filters);
    else
        updateMapAnnotations(false);
}

QList<Coordinate> ExploreViewModel::trackCoordinates(const ExploreItem& item) const
{
    // Tracks are decoded on the thread pool when their collection is read; one that was
    // not (none should be) is decoded here.
    const auto known = m_trackCoordinates.constFind(item.id);
    return known != m_trackCoordinates.constEnd() ? *known : coordinatesOf(item.trackPoints);
}

ExplorePolyline ExploreViewModel::trackPolyline(const ExploreItem& item) const
{
    return ExplorePolyline { item.id, trackCoordinates(item), displayColor(item.color), ExplorePolylineType::track };
}

std::optional<ExploreAnnotation> ExploreViewModel::waypointAnnotation(const ExploreItem& item)
{
    // A waypoint without a position cannot be drawn; callers skip the empty result.
    if (!item.coordinate)
        return std::nullopt;
    ExploreAnnotation annotation;
    annotation.id = item.id;
    annotation.name = item.name;
    annotation.coordinate = *item.coordinate;
    annotation.color = displayColor(item.color);
    if (item.icon)
        annotation.symbolId = int(*item.icon);
    return annotation;
}

void ExploreViewModel::updateMapAnnotations(bool fit)
{
    if (!m_isActiveArea)
        return;
    QList<ExplorePolyline> lines;
    QList<ExploreAnnotation> points;
    // Only tracks and waypoints appear in the overview. A route is drawn solely when selected, by
    // updateMapPolylines().
    for (const ExploreItem& item : std::as_const(m_showOnMapItems)) {
        if (item.type == ExploreItemType::track)
            lines.append(trackPolyline(item));
    }
    for (const ExploreItem& item : std::as_const(m_showOnMapItems)) {
        if (item.type == ExploreItemType::waypoint) {
            if (std::optional<ExploreAnnotation> annotation = waypointAnnotation(item))
                points.append(*annotation);
        }
    }
    if (m_map)
        m_map->showGPXPreview(std::move(lines), std::move(points), fit);
}

qint64 ExploreViewModel::flagId(qint64 routeId, qsizetype index)
{
    // Ids come from the navigator's database: one too large for the scheme must not
    // overflow. The map tells flags from waypoints by their role, so the index alone
    // still names the flag of the one route shown.
    qint64 id = 0;
    // Leaves room for the point index below the route id: route 7 with index 3 becomes 70003.
    // Either step overflowing falls back to the bare index.
    if (__builtin_mul_overflow(routeId, qint64(10000), &id) || __builtin_add_overflow(id, qint64(index), &id))
        return qint64(index);
    return id;
}

QList<ExploreAnnotation> ExploreViewModel::routeFlags(const ExploreItem& route)
{
    // Roles and route points are read with the same index below, so there has to be one role for
    // each point.
    const QList<WaypointRole> roles = RouteMarkers::rolesOf(route.routePoints);
    const QColor teal = systemColorValue(SystemColor::teal, darkAppearance());
    QList<ExploreAnnotation> flags;
    for (qsizetype i = 0; i < route.routePoints.size(); ++i) {
        const ExploreRoutePoint& point = route.routePoints.at(i);
        ExploreAnnotation flag;
        flag.id = flagId(route.id, i);
        flag.name = point.name.value_or(QString());
        flag.coordinate = point.coordinate;
        flag.color = teal;
        flag.role = roles.at(i);
        flag.pngName = RouteMarkers::flagName(roles.at(i));
        flags.append(flag);
    }
    return flags;
}

void ExploreViewModel::updateMapPolylines(bool fit, std::optional<QSet<ExploreItemType>> filters)
{
    if (!m_isActiveArea || !m_map)
        return;
    // Filters given by the caller take precedence over the member, which setActiveFilters()
    // updates only afterwards.
    const QSet<ExploreItemType> f = filters.value_or(m_activeFilters);
    QList<ExplorePolyline> lines;
    QList<ExploreAnnotation> points;
    if (f.contains(ExploreItemType::track)) {
        for (const ExploreItem& item : std::as_const(m_items)) {
            if (item.type == ExploreItemType::track)
                lines.append(trackPolyline(item));
        }
    }
    if (f.contains(ExploreItemType::waypoint)) {
        for (const ExploreItem& item : std::as_const(m_items)) {
            if (item.type != ExploreItemType::waypoint)
                continue;
            if (std::optional<ExploreAnnotation> annotation = waypointAnnotation(item))
                points.append(*annotation);
        }
    }
    // The selected route is drawn whatever the filters say; only its line toggles affect it, and
    // its flags stay even with both lines off.
    if (m_selectedRoute && m_selectedRoute->type == ExploreItemType::route) {
        const ExploreItem& route = *m_selectedRoute;
        const QColor colour = displayColor(route.color);
        if (m_showTripFileTrack) {
            // No value means that no trip file line was found or it is still being looked up, and
            // the route's own points are used. A value replaces them.
            if (m_selectedRouteUdbCoords) {
                if (!m_selectedRouteUdbCoords->isEmpty())
                    lines.append(
                        ExplorePolyline { route.id, *m_selectedRouteUdbCoords, colour, ExplorePolylineType::tripFileRoute });
            } else if (!route.routePoints.isEmpty()) {
                QList<Coordinate> coordinates;
                for (const ExploreRoutePoint& point : route.routePoints)
                    coordinates.append(point.coordinate);
                lines.append(ExplorePolyline { route.id, coordinates, colour, ExplorePolylineType::track });
            }
        }
        if (m_showGPXTrack && m_selectedRouteGPXCoords && !m_selectedRouteGPXCoords->isEmpty()) {
            // The most negative id has no negation; its GPX line keeps the id (lines carry no key).
            const qint64 gpxId = route.id == std::numeric_limits<qint64>::min() ? route.id : -route.id;
            // The negated id keeps this line apart from the route's own: route 42 has its GPX line
            // under -42.
            lines.append(ExplorePolyline {
                gpxId, *m_selectedRouteGPXCoords, m_map->lineStyle().gpxColour, ExplorePolylineType::gpxRoute });
        }
        points += routeFlags(route);
    }
    m_map->showGPXPreview(std::move(lines), std::move(points), fit);
}

void ExploreViewModel::frameCamera(const QList<Coordinate>& coordinates)
{
    if (coordinates.isEmpty() || !m_map)
        return;
    // A single point has no extent to fit, so a fixed span of 0.02 is set around it. The same
    // region is also stored as the last known one.
    if (coordinates.size() == 1) {
        const GeoRegion region {
            GeoPoint { coordinates.constFirst().latitude, coordinates.constFirst().longitude }, 0.02, 0.02 };
        m_map->setLastKnownRegion(region);
        MapViewModel::CameraPosition position;
        position.region = region;
        position.animated = m_map->animateCamera();
        m_map->setCameraPosition(position);
        return;
    }
    m_map->fitCamera(coordinates, m_map->animateCamera());
}

// ---- Track profile ----

void ExploreViewModel::setTrackSliderDistance(double distance)
{
    // NaN or infinity would spoil the comparisons of the search below, so such a value leaves the
    // position unchanged. Finite values are stored as given, even beyond the track's end.
    if (!std::isfinite(distance))
        return;
    m_trackSliderDistance = distance;
    m_trackCurrentPoint = pointAtDistance(m_selectedTrackPoints, distance);
    if (m_map) {
        // Without points there is no current point, and the marker is taken off the map.
        m_map->setTrackLogPositionMarker(m_trackCurrentPoint
                ? std::optional<TrackLogPositionMarker>(
                    TrackLogPositionMarker { m_trackCurrentPoint->coordinate, m_trackCurrentPoint->course })
                : std::nullopt);
    }
    emit trackPositionChanged();
}

std::optional<TrackLogPoint> ExploreViewModel::pointAtDistance(const QList<TrackLogPoint>& points, double distance)
{
    // A binary search: the slider asks at every move, over tracks of tens of thousands of points.
    if (points.isEmpty())
        return std::nullopt;
    if (points.size() == 1)
        return points.constFirst();
    // Requires points ordered by distanceFromStart. It finds the first point not before the
    // distance: with points at 0, 100 and 250, a distance of 180 finds 250.
    const auto first = std::lower_bound(points.cbegin(), points.cend(), distance,
        [](const TrackLogPoint& point, double d) { return point.distanceFromStart < d; });
    // Past the end the search finds nothing, so the last point is taken; a distance of 400 on that
    // track gives 250.
    const qsizetype i = first == points.cend() ? points.size() - 1 : first - points.cbegin();
    if (i == 0)
        return points.constFirst();
    const TrackLogPoint& before = points.at(i - 1);
    const TrackLogPoint& at = points.at(i);
    // The nearer neighbour wins: at 160, the point at 100 is 60 away and the one at 250 is 90
    // away, so 100 is chosen. On a tie, as at 175, the later point is taken.
    return std::abs(before.distanceFromStart - distance) < std::abs(at.distanceFromStart - distance) ? before : at;
}

void ExploreViewModel::resetTrackState()
{
    m_selectedTrackPoints.clear();
    m_selectedTrackStatistics = TrackLogStatistics {};
    m_selectedTrackAnnotations.clear();
    m_trackProfileMode = TrackLogProfileMode::elevation;
    m_trackSliderDistance = 0;
    m_trackCurrentPoint.reset();
    m_isLoadingTrack = false;
    // The extremes and the position marker of a track no longer selected leave the map with
    // it (only those this area put there).
    if (m_showsTrackMarkers && m_map)
        m_map->clearTrackLog();
    m_showsTrackMarkers = false;
    // Sent even if nothing was selected before, so listeners have to tolerate signals without a
    // real change.
    emit trackChanged();
    emit trackProfileModeChanged();
    emit trackPositionChanged();
}

// ---- Setters ----

void ExploreViewModel::setCollections(QList<ExploreCollection> collections)
{
    m_collections = std::move(collections);
    m_collectionRows->setCollections(m_collections);
    emit collectionsChanged();
}

void ExploreViewModel::setSelectedCollection(std::optional<ExploreCollection> collection)
{
    // Compared before the move, after which the argument no longer holds its value.
    const bool changed = collection != m_selectedCollection;
    m_selectedCollection = std::move(collection);
    if (changed)
        emit selectedCollectionChanged();
}

void ExploreViewModel::setItems(QList<ExploreItem> items)
{
    m_items = std::move(items);
    // The list model is brought up to date before the signal, so a listener that asks for the
    // count gets the new one.
    publishFilteredRows();
    emit itemsChanged();
}

void ExploreViewModel::publishFilteredRows()
{
    // A filter change raises itemsChanged only if the number of rows differs; setItems() sends the
    // signal itself in any case.
    const qsizetype before = m_itemRows->items().size();
    m_itemRows->setItems(filteredItems());
    if (before != m_itemRows->items().size())
        emit itemsChanged();
}

void ExploreViewModel::setSelectedItem(std::optional<ExploreItem> item)
{
    // Compares presence and id only. The id is read on both sides only when both hold an item, as
    // the first test settles the other cases.
    const bool changed = item.has_value() != m_selectedItem.has_value() || (item && item->id != m_selectedItem->id);
    m_selectedItem = std::move(item);
    // Refilled on each call, even when the id is the same, so the rows follow the item's content;
    // anything but a route empties them.
    m_routePointRows->setPoints(m_selectedItem && m_selectedItem->type == ExploreItemType::route
            ? WaypointDisplayItem::rowsForExploreRoute(*m_selectedItem)
            : QList<WaypointDisplayItem>());
    if (changed)
        emit selectedItemChanged();
}

void ExploreViewModel::setLoadingCollections(bool on)
{
    if (m_isLoadingCollections == on)
        return;
    m_isLoadingCollections = on;
    emit isLoadingCollectionsChanged();
}

void ExploreViewModel::setLoadingItems(bool on)
{
    if (m_isLoadingItems == on)
        return;
    m_isLoadingItems = on;
    emit isLoadingItemsChanged();
}

void ExploreViewModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void ExploreViewModel::setDatabaseAvailable(bool on)
{
    if (m_isDatabaseAvailable == on)
        return;
    m_isDatabaseAvailable = on;
    emit isDatabaseAvailableChanged();
}

} // namespace wl
