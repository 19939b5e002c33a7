#include "screens/import/RouteStepViewModel.h"

#include "model/GPXImportDocument.h"
#include "model/GPXImportSession.h"

#include <algorithm>

namespace wl {

namespace {

constexpr quint8 highestAdventurousLevel = 3;

bool isAdventurousViaPoint(const GPXImportRoutePoint& point)
{
    return point.isViaPoint && point.routingMode == RoutingMode::adventurous;
}

} // namespace

RouteStepViewModel::RouteStepViewModel(std::shared_ptr<GPXImportSession> session, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
{
    m_routes = buildRoutes(*m_session);
    GPXImportSession* observed = m_session.get();
    for (auto signal : { &GPXImportSession::sourceFileURLChanged, &GPXImportSession::analysisResultChanged,
             &GPXImportSession::analysisErrorChanged, &GPXImportSession::waypointConfigurationChanged,
             &GPXImportSession::routeConfigurationChanged, &GPXImportSession::trackConfigurationChanged,
             &GPXImportSession::destinationSettingsChanged, &GPXImportSession::importNameChanged,
             &GPXImportSession::importDestinationChanged })
        connect(observed, signal, this, &RouteStepViewModel::sessionChanged);
}

RouteStepViewModel::~RouteStepViewModel() = default;

QList<GPXImportRoute> RouteStepViewModel::buildRoutes(const GPXImportSession& session)
{
    if (const auto& configuration = session.routeConfiguration(); configuration && !configuration->routes.isEmpty())
        return configuration->routes;

    QList<GPXImportRoute> routes;
    if (!session.parsedDocument())
        return routes;
    routes = session.parsedDocument()->routes;
    const auto& analysis = session.analysisResult();
    const qsizetype descriptorCount = analysis ? analysis->routes.size() : 0;
    QStringList names;
    names.reserve(routes.size());
    for (qsizetype i = 0; i < routes.size(); ++i) {
        // Descriptors belong to routes by position, never by name.
        if (i < descriptorCount) {
            const auto& descriptor = analysis->routes.at(i);
            auto& route = routes[i];
            route.hasRoutePointExtensions = descriptor.hasRoutePointExtensions;
            route.canGenerateRoutePointExtensions
                = descriptor.rpxCorrelation ? descriptor.rpxCorrelation->canGenerateRPX : false;
            route.matchedTrackName
                = descriptor.rpxCorrelation ? descriptor.rpxCorrelation->matchedTrackName : std::nullopt;
        }
        names.append(routes.at(i).name);
    }
    const QStringList displayNames = GPXImportDocument::disambiguatedNames(names);
    for (qsizetype i = 0; i < routes.size(); ++i)
        routes[i].disambiguatedName = displayNames.at(i);
    return routes;
}

void RouteStepViewModel::setRoutes(QList<GPXImportRoute> routes)
{
    m_routes = std::move(routes);
    emit routesChanged();
}

void RouteStepViewModel::setSelectedTabIndex(int index)
{
    if (m_selectedTabIndex == index)
        return;
    m_selectedTabIndex = index;
    emit selectedTabIndexChanged();
}

bool RouteStepViewModel::supportsPerSegmentRoutingMode() const
{
    if (m_session->importDestination() == ImportDestination::library)
        return true;
    const auto& capabilities = m_session->deviceCapabilities();
    return capabilities && capabilities->supportsPerSegmentRoutingMode;
}

GPXImportRoute* RouteStepViewModel::routeAt(int routeIndex)
{
    if (routeIndex < 0 || routeIndex >= m_routes.size())
        return nullptr;
    return &m_routes[routeIndex];
}

GPXImportRoutePoint* RouteStepViewModel::pointOf(int routeIndex, const QUuid& pointID)
{
    GPXImportRoute* route = routeAt(routeIndex);
    if (!route)
        return nullptr;
    const auto found = std::find_if(
        route->points.begin(), route->points.end(), [&](const auto& point) { return point.id == pointID; });
    return found == route->points.end() ? nullptr : &*found;
}

void RouteStepViewModel::setRoutingMode(RoutingMode mode, const QUuid& pointID, int routeIndex)
{
    if (auto* point = pointOf(routeIndex, pointID)) {
        point->routingMode = mode;
        emit routesChanged();
    }
}

void RouteStepViewModel::setAdventurousLevel(quint8 level, const QUuid& pointID, int routeIndex)
{
    if (auto* point = pointOf(routeIndex, pointID)) {
        point->adventurousLevel = std::min(level, highestAdventurousLevel);
        emit routesChanged();
    }
}

bool RouteStepViewModel::hasAdventurousViaPoints(int routeIndex) const
{
    if (routeIndex < 0 || routeIndex >= m_routes.size())
        return false;
    const auto& points = m_routes.at(routeIndex).points;
    return std::any_of(points.begin(), points.end(), isAdventurousViaPoint);
}

void RouteStepViewModel::setAllRoutingMode(RoutingMode mode, int routeIndex)
{
    GPXImportRoute* route = routeAt(routeIndex);
    if (!route)
        return;
    for (auto& point : route->points) {
        if (point.isViaPoint)
            point.routingMode = mode;
    }
    emit routesChanged();
}

void RouteStepViewModel::setOnAdventurousViaPoints(
    int routeIndex, const std::function<void(GPXImportRoutePoint&)>& change)
{
    GPXImportRoute* route = routeAt(routeIndex);
    if (!route)
        return;
    for (auto& point : route->points) {
        if (isAdventurousViaPoint(point))
            change(point);
    }
    emit routesChanged();
}

void RouteStepViewModel::setAllAdventurousLevel(quint8 level, int routeIndex)
{
    const quint8 held = std::min(level, highestAdventurousLevel);
    setOnAdventurousViaPoints(routeIndex, [held](GPXImportRoutePoint& point) { point.adventurousLevel = held; });
}

void RouteStepViewModel::setAllScenicRoads(bool on, int routeIndex)
{
    setOnAdventurousViaPoints(routeIndex, [on](GPXImportRoutePoint& point) { point.scenicRoads = on; });
}

void RouteStepViewModel::setAllPopularPaths(bool on, int routeIndex)
{
    setOnAdventurousViaPoints(routeIndex, [on](GPXImportRoutePoint& point) { point.popularPaths = on; });
}

void RouteStepViewModel::setAllHillsAndCurves(bool on, int routeIndex)
{
    setOnAdventurousViaPoints(routeIndex, [on](GPXImportRoutePoint& point) { point.hillsAndCurves = on; });
}

void RouteStepViewModel::setRouteFlag(int routeIndex, bool GPXImportRoute::*flag, bool on)
{
    if (GPXImportRoute* route = routeAt(routeIndex)) {
        route->*flag = on;
        emit routesChanged();
    }
}

void RouteStepViewModel::setRouteShouldImport(int routeIndex, bool on)
{
    setRouteFlag(routeIndex, &GPXImportRoute::shouldImport, on);
}

void RouteStepViewModel::setExportAsGPXRoute(int routeIndex, bool on)
{
    setRouteFlag(routeIndex, &GPXImportRoute::exportAsGPXRoute, on);
}

void RouteStepViewModel::setExportAsTripFile(int routeIndex, bool on)
{
    setRouteFlag(routeIndex, &GPXImportRoute::exportAsTripFile, on);
}

void RouteStepViewModel::setGenerateRoutePointExtensions(int routeIndex, bool on)
{
    setRouteFlag(routeIndex, &GPXImportRoute::generateRoutePointExtensions, on);
}

} // namespace wl
