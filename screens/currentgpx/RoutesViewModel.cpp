/*
 * Reads Current.gpx from a provider, lists its routes and puts the chosen one on the map.
 * loadRoutes is a coroutine that waits twice, for the bytes and for the parse, and the object may
 * change or be destroyed during either wait. m_loadGeneration settles which load may publish:
 * setProvider and each new load raise it, and a load that finds another number leaves without a
 * trace. Results go through setListedRoutes, which carries the selection over to the new list,
 * while failures go through fail.
 */
#include "screens/currentgpx/RoutesViewModel.h"

#include "formats/gpx/GPXPreviewParser.h"
#include "platform/ApplicationEnd.h"
#include "platform/ConcurrentTask.h"
#include "platform/UuidText.h"
#include "screens/common/RouteMarkers.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"

#include <exception>

namespace wl {

namespace {

const QString loadFailurePrefix = QStringLiteral("Failed to load routes: ");

// The platform's standard blue, the colour of a route chosen in the list.
const QColor selectedRouteColor = QColor(0x00, 0x7A, 0xFF);

constexpr qint64 routeLineId = 1;
constexpr qint64 firstMarkerId = 100;

} // namespace

RoutesViewModel::RoutesViewModel(QObject* parent)
    : QObject(parent)
{
}

// Starts no load itself: with a new provider, the routes listed so far stay until loadRoutes
// replaces them. A null provider empties the list, the selection and the error at once.
void RoutesViewModel::setProvider(std::shared_ptr<const GPXDataProvider> provider)
{
    m_gpxProvider = std::move(provider);
    // Whatever is still fetching belongs to the previous source; it must not publish.
    ++m_loadGeneration;
    // The load just overtaken returns without touching the flag, so it has to be cleared here.
    setLoading(false);
    if (!m_gpxProvider) {
        setRoutes({});
        setSelectedRoute(std::nullopt);
        setErrorMessage(std::nullopt);
    }
}

void RoutesViewModel::setMapViewModel(MapViewModel* map)
{
    if (m_mapViewModel == map)
        return;
    m_mapViewModel = map;
    emit mapViewModelChanged();
}

QObject* RoutesViewModel::mapViewModelObject() const
{
    return m_mapViewModel;
}

void RoutesViewModel::setMapViewModelObject(QObject* map)
{
    // An object of another type casts to null and so detaches the map.
    setMapViewModel(qobject_cast<MapViewModel*>(map));
}

void RoutesViewModel::setProviderFrom(QObject* tripList)
{
    const auto* trips = qobject_cast<TripListViewModel*>(tripList);
    // Without a trip list the provider is null, which clears the routes.
    setProvider(trips ? trips->makeGPXProvider() : nullptr);
}

QString RoutesViewModel::selectedRouteId() const
{
    return m_selectedRoute ? uuidText(m_selectedRoute->id) : QString();
}

void RoutesViewModel::requestLoad()
{
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on
    // without it.
    loadRoutes();
}

QCoro::Task<> RoutesViewModel::loadRoutes()
{
    // This copy keeps the provider alive during the wait, even if setProvider replaces it
    // meanwhile.
    const std::shared_ptr<const GPXDataProvider> provider = m_gpxProvider;
    if (!provider) {
        setRoutes({});
        co_return;
    }
    // Two quick calls take, say, numbers 4 and 5; when the first resumes it finds 5, not its own
    // 4, and leaves the list and the loading flag to the second.
    const quint64 generation = ++m_loadGeneration;
    setLoading(true);
    setErrorMessage(std::nullopt);

    const QPointer<RoutesViewModel> self(this);
    std::optional<QByteArray> data;
    std::optional<QString> failure;
    try {
        data = co_await provider->currentGPXData();
    } catch (const std::exception& error) {
        // The failure is just noted here, as an overtaken load must pass the check below before it
        // may show an error.
        failure = QString::fromUtf8(error.what());
    }
    // self is tested first, because reading m_loadGeneration of a destroyed object is undefined.
    if (!self || generation != m_loadGeneration)
        co_return;

    if (failure) {
        fail(*failure);
        co_return;
    }
    if (!data) {
        // No data counts as a file without routes, not as a failure; a selected route is cleared
        // with it.
        setListedRoutes({});
        setLoading(false);
        co_return;
    }

    // Parsed on the work pool: a large file would hold the window for as long. Only the
    // list waits for it, so the parse stops when the application ends.
    auto parse = [bytes = std::move(*data)] {
        const EndableRead endable;
        // The parse works on bytes it owns and touches no member, so it does not depend on this
        // object still being there.
        GPXPreviewParser parser;
        const GPXPreviewDocument document = parser.parse(bytes, QStringLiteral("Current.gpx"));
        QList<GPXPreviewItem> found;
        for (const GPXPreviewItem& item : document.items) {
            if (item.type == GPXPreviewItemType::route)
                found.append(item);
        }
        return found;
    };
    QList<GPXPreviewItem> routes;
    std::optional<QString> parseFailure;
    try {
        routes = co_await runConcurrently(std::move(parse));
    } catch (const std::exception& error) {
        parseFailure = QString::fromUtf8(error.what());
    }
    // The same check again, since the source or the object may have gone during the parse.
    if (!self || generation != m_loadGeneration)
        co_return;
    if (parseFailure) {
        fail(*parseFailure);
        co_return;
    }
    setListedRoutes(std::move(routes));
    setLoading(false);
}

void RoutesViewModel::selectRoute(const GPXPreviewItem& route)
{
    setSelectedRoute(route);

    QList<ExplorePolyline> lines;
    QList<Coordinate> coordinates = RouteMarkers::routePolylineCoordinates(route.routePoints);
    // A line needs two ends; with fewer coordinates the route is shown by its markers alone.
    if (coordinates.size() >= 2) {
        lines.append(ExplorePolyline {
            .id = routeLineId,
            .coordinates = std::move(coordinates),
            .color = selectedRouteColor,
            .lineType = ExplorePolylineType::track,
        });
    }
    ExploreMarkerList markers;
    markers.appendRouteFlags(route.routePoints, firstMarkerId);
    if (m_mapViewModel)
        m_mapViewModel->showGPXPreview(std::move(lines), std::move(markers), true);
}

void RoutesViewModel::selectRouteAt(int row)
{
    if (row < 0 || row >= count())
        return;
    // A copy, because selectRoute still reads the route after selectedRouteChanged is sent; a
    // listener that replaced the list would leave a reference into it dangling.
    const GPXPreviewItem route = routes().at(row);
    selectRoute(route);
}

void RoutesViewModel::clearSelection()
{
    setSelectedRoute(std::nullopt);
    // Only the preview's own line and markers go; the map's other overlays and its camera stay.
    if (m_mapViewModel)
        m_mapViewModel->showGPXPreview({}, {}, false);
}

void RoutesViewModel::fail(const QString& description)
{
    setErrorMessage(loadFailurePrefix + description);
    // Uses setRoutes rather than setListedRoutes, so a failed read empties the list but leaves the
    // selection in place.
    setRoutes({});
    setLoading(false);
}

void RoutesViewModel::setRoutes(QList<GPXPreviewItem> routes)
{
    m_model.setRoutes(std::move(routes));
    emit routesChanged();
}

void RoutesViewModel::setListedRoutes(QList<GPXPreviewItem> routes)
{
    // A new listing gives the routes new ids: the chosen route is found again by its name
    // (the n-th route of that name stays the n-th), or the choice goes.
    std::optional<GPXPreviewItem> again;
    if (m_selectedRoute) {
        const auto sameName = [this](const GPXPreviewItem& item) { return item.name == m_selectedRoute->name; };
        // Counts the routes of the same name listed before the chosen one. With Loop, Alps, Loop
        // and the second Loop chosen, it ends at 1.
        qsizetype occurrence = 0;
        // The parameter hides the method of the same name, so this-> is what reaches the old list.
        for (const GPXPreviewItem& item : this->routes()) {
            if (item.id == m_selectedRoute->id)
                break;
            occurrence += sameName(item) ? 1 : 0;
        }
        for (const GPXPreviewItem& item : routes) {
            // The count drops at routes of that name alone, as && skips the rest for others.
            // Starting from 1, the first Loop lowers it to 0 and the second one matches.
            if (item.id == m_selectedRoute->id || (sameName(item) && occurrence-- == 0)) {
                again = item;
                break;
            }
        }
    }
    const bool hadSelection = m_selectedRoute.has_value();
    // The list is replaced before the selection, so a listener of selectedRouteChanged finds the
    // new id among the rows.
    setRoutes(std::move(routes));
    if (again)
        setSelectedRoute(std::move(again));
    else if (hadSelection)
        clearSelection();
}

void RoutesViewModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void RoutesViewModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void RoutesViewModel::setSelectedRoute(std::optional<GPXPreviewItem> route)
{
    // Routes are compared by id alone. The id is read from m_selectedRoute just when both hold a
    // value, as the first test has then found them alike.
    const bool changed
        = m_selectedRoute.has_value() != route.has_value() || (route && m_selectedRoute->id != route->id);
    m_selectedRoute = std::move(route);
    // The point table is filled before the signal goes out, and also when the id is unchanged,
    // since the points may differ.
    m_selectedRoutePoints.setRoutePoints(
        m_selectedRoute ? m_selectedRoute->routePoints : QList<GPXPreviewRoutePoint>());
    if (changed)
        emit selectedRouteChanged();
}

} // namespace wl
