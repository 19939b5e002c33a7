/*
 * Keeps an editable copy of the import's routes and feeds the routes page from it. An edit looks
 * up its route or point in `m_routes`, writes into it and emits `routesChanged`; a connection made
 * in the constructor answers by refilling the tabs and the point table and then emitting
 * `selectedRouteChanged`. Changes of the session arrive as `sessionChanged` and run the same
 * refresh, but do not rebuild the routes. Edits therefore stay in this model until
 * `writeToSession` hands the whole list over.
 */
#include "screens/import/RouteStepViewModel.h"

#include "model/GPXImportDocument.h"
#include "model/GPXImportSession.h"
#include "screens/import/ImportTabItemListModel.h"
#include "screens/import/RoutePointTableModel.h"

#include <algorithm>

namespace wl {

namespace {

// Levels above this are held down to it: 7 is stored as 3.
constexpr quint8 highestAdventurousLevel = 3;

// One test serves both `hasAdventurousViaPoints` and the bulk setters, so what the page is told
// and what a bulk edit touches cannot drift apart.
bool isAdventurousViaPoint(const GPXImportRoutePoint& point)
{
    return point.isViaPoint && point.routingMode == RoutingMode::adventurous;
}

} // namespace

// The session must not be null, as it is read here at once. Both child models get this object as
// their parent, which deletes them.
RouteStepViewModel::RouteStepViewModel(std::shared_ptr<GPXImportSession> session, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_tabItems(new ImportTabItemListModel(this))
    , m_pointTable(new RoutePointTableModel(this))
{
    // Nothing is connected yet, so the first fill is a direct call and not the answer to a signal.
    m_routes = buildRoutes(*m_session);
    refreshPresentation();
    // These connections come before any from outside, and Qt calls slots in the order they were
    // connected: a later listener to `routesChanged` already finds the tabs and the table
    // refilled.
    for (auto signal : { &RouteStepViewModel::routesChanged, &RouteStepViewModel::selectedTabIndexChanged,
             &RouteStepViewModel::sessionChanged })
        connect(this, signal, this, [this] {
            refreshPresentation();
            emit selectedRouteChanged();
        });
    // Signal is connected to signal here, so a session change runs through `sessionChanged` into
    // the refresh above. The refresh writes nothing into the session, so the chain ends there.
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
    // Stored routes win as a whole and are returned untouched, so choices written earlier come
    // back when the page is made again. A stored configuration with an empty list counts as none.
    if (const auto& configuration = session.routeConfiguration(); configuration && !configuration->routes.isEmpty())
        return configuration->routes;

    QList<GPXImportRoute> routes;
    if (!session.parsedDocument())
        return routes;
    // The routes are copied, so the facts and names filled in below do not reach the parsed
    // document.
    routes = session.parsedDocument()->routes;
    const auto& analysis = session.analysisResult();
    // The analysis may be absent or shorter than the file's list. With 3 routes and 2 descriptors
    // the third route keeps what the parser gave it.
    const qsizetype descriptorCount = analysis ? analysis->routes.size() : 0;
    QStringList names;
    names.reserve(routes.size());
    for (qsizetype i = 0; i < routes.size(); ++i) {
        // Descriptors belong to routes by position, never by name.
        if (i < descriptorCount) {
            const auto& descriptor = analysis->routes.at(i);
            auto& route = routes[i];
            route.hasRoutePointExtensions = descriptor.hasRoutePointExtensions;
            // Without a correlation there is no track to generate from: the flag is cleared and
            // the track name left empty, which keeps the offer in `routeTab` hidden.
            route.canGenerateRoutePointExtensions
                = descriptor.rpxCorrelation ? descriptor.rpxCorrelation->canGenerateRPX : false;
            route.matchedTrackName
                = descriptor.rpxCorrelation ? descriptor.rpxCorrelation->matchedTrackName : std::nullopt;
        }
        names.append(routes.at(i).name);
    }
    // `names` holds one entry per route in list order, and the loop below relies on getting back a
    // list of the same length and order.
    const QStringList displayNames = GPXImportDocument::disambiguatedNames(names);
    for (qsizetype i = 0; i < routes.size(); ++i)
        routes[i].disambiguatedName = displayNames.at(i);
    return routes;
}

// Announced even when the list is equal to the old one. The selected tab index is kept, so after a
// shorter list it may name no route; `routeTab` and `refreshPresentation` both handle that.
void RouteStepViewModel::setRoutes(QList<GPXImportRoute> routes)
{
    m_routes = std::move(routes);
    emit routesChanged();
}

// The index is not checked against the list: one outside it is stored and shows an empty table and
// a tab that is not valid.
void RouteStepViewModel::setSelectedTabIndex(int index)
{
    if (m_selectedTabIndex == index)
        return;
    m_selectedTabIndex = index;
    emit selectedTabIndexChanged();
}

// The answer also decides the column set of the point table, which is why `refreshPresentation`
// asks again after every session change.
bool RouteStepViewModel::supportsPerSegmentRoutingMode() const
{
    if (m_session->importDestination() == ImportDestination::library)
        return true;
    const auto& capabilities = m_session->deviceCapabilities();
    return capabilities && capabilities->supportsPerSegmentRoutingMode;
}

// The pointer leads into `m_routes` and holds only until the list is replaced or resized, so use
// it at once and do not store it.
GPXImportRoute* RouteStepViewModel::routeAt(int routeIndex)
{
    if (routeIndex < 0 || routeIndex >= m_routes.size())
        return nullptr;
    return &m_routes[routeIndex];
}

// Searches only the given route, front to back, so the first point with the id is the one edited.
// The pointer has the same short life as the one from `routeAt`.
GPXImportRoutePoint* RouteStepViewModel::pointOf(int routeIndex, const QUuid& pointID)
{
    GPXImportRoute* route = routeAt(routeIndex);
    if (!route)
        return nullptr;
    const auto found = std::find_if(
        route->points.begin(), route->points.end(), [&](const auto& point) { return point.id == pointID; });
    return found == route->points.end() ? nullptr : &*found;
}

// Only the mode changes. Level and road options stay on the point, so going from adventurous to
// another mode and back finds them as they were.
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

// Repeats the range check because `routeAt` is not const and this query must be.
bool RouteStepViewModel::hasAdventurousViaPoints(int routeIndex) const
{
    if (routeIndex < 0 || routeIndex >= m_routes.size())
        return false;
    const auto& points = m_routes.at(routeIndex).points;
    return std::any_of(points.begin(), points.end(), isAdventurousViaPoint);
}

// The signal is sent once after the loop, so a route of 50 points causes one refresh and not 50.
// It is sent even when the route has no via point.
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

// The filter and the single signal are kept here for all the adventurous bulk edits. `change` gets
// the stored point itself; it may set fields but must not add or remove points, since the loop is
// running over that list.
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
    // The level is limited once and captured by value, so each matching point gets the same
    // number.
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

// The member pointer names which flag to write, so the route switches share one range check and
// one signal. A position outside the list sends no signal.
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

// Tabs are rebuilt from all routes, the table from the selected one alone. It must run after each
// change of routes, selection or session, or the page shows old values.
void RouteStepViewModel::refreshPresentation()
{
    QList<ImportTabItem> items;
    items.reserve(m_routes.size());
    for (const auto& route : std::as_const(m_routes))
        items.append({ route.disambiguatedName, route.shouldImport });
    m_tabItems->setItems(std::move(items));
    // With no route at the index the table still gets a call, now with an empty list, so the rows
    // of the former route do not linger.
    const GPXImportRoute* route = routeAt(m_selectedTabIndex);
    m_pointTable->setRoute(m_selectedTabIndex, route ? route->points : QList<GPXImportRoutePoint>(),
        supportsPerSegmentRoutingMode());
}

QStringList RouteStepViewModel::routingModeTitles()
{
    return RoutePointTableModel::routingModeTitles();
}

QVariantMap RouteStepViewModel::selectedRoute() const
{
    return routeTab(m_selectedTabIndex);
}

// The page reads these values by key. For an index outside the list `valid` is the only key
// present, so it has to be tested first.
QVariantMap RouteStepViewModel::routeTab(int routeIndex) const
{
    if (routeIndex < 0 || routeIndex >= m_routes.size())
        return { { QStringLiteral("valid"), false } };
    const GPXImportRoute& route = m_routes.at(routeIndex);
    const GPXImportSession& session = *m_session;
    // Trip files are written only into the navigator's system folder.
    const bool offersFormats
        = session.isSystemFolderAvailable() && session.importDestination() == ImportDestination::device;
    const auto& capabilities = session.deviceCapabilities();
    // All three conditions must hold; a device with unknown capabilities gets no profile section.
    const bool offersVehicleProfiles = capabilities && capabilities->supportsVehicleProfiles
        && capabilities->vehicleProfileSelectionAvailable && session.isSystemFolderAvailable();
    // With 2 via and 5 shaping points `countsText` reads "2 via · 5 shaping". The map is a
    // snapshot: a later edit shows only when it is fetched again, which `selectedRouteChanged`
    // prompts.
    return {
        { QStringLiteral("valid"), true },
        { QStringLiteral("name"), route.disambiguatedName },
        { QStringLiteral("shouldImport"), route.shouldImport },
        { QStringLiteral("viaPointCount"), int(route.viaPointCount()) },
        { QStringLiteral("shapingPointCount"), int(route.shapingPointCount()) },
        { QStringLiteral("countsText"),
            QStringLiteral("%1 via \u00B7 %2 shaping").arg(route.viaPointCount()).arg(route.shapingPointCount()) },
        { QStringLiteral("bulkEditAsMenu"), supportsPerSegmentRoutingMode() && hasAdventurousViaPoints(routeIndex) },
        { QStringLiteral("showsRoutePointExtensions"),
            !route.hasRoutePointExtensions && route.canGenerateRoutePointExtensions },
        { QStringLiteral("routePointExtensionsText"),
            QStringLiteral("This route does not contain Route Point Extensions. They can be generated from the track "
                           "\"%1\" found in the same file.")
                .arg(route.matchedTrackName.value_or(QStringLiteral("unnamed"))) },
        { QStringLiteral("generateRoutePointExtensions"), route.generateRoutePointExtensions },
        { QStringLiteral("showsExportFormat"), offersFormats },
        { QStringLiteral("exportAsGPXRoute"), route.exportAsGPXRoute },
        { QStringLiteral("exportAsTripFile"), route.exportAsTripFile },
        // A trip choice left over while trips are not offered counts for nothing.
        { QStringLiteral("showsExportFormatWarning"),
            offersFormats && !route.exportAsGPXRoute && !route.exportAsTripFile },
        { QStringLiteral("showsVehicleProfile"), offersVehicleProfiles },
        { QStringLiteral("vehicleProfileSelectable"), route.selectedVehicleProfileName.has_value() },
        { QStringLiteral("selectedVehicleProfileName"), route.selectedVehicleProfileName.value_or(QString()) },
    };
}

// The range is tested before the choice is turned into a mode, so a picker's -1 for "nothing
// chosen" is dropped. A malformed id text becomes a null `QUuid`.
void RouteStepViewModel::chooseRoutingMode(int routeIndex, const QString& pointID, int choice)
{
    if (choice < 0 || choice >= routingModeTitles().size())
        return;
    setRoutingMode(RoutePointTableModel::routingModeAt(choice), QUuid(pointID), routeIndex);
}

void RouteStepViewModel::chooseAdventurousLevel(int routeIndex, const QString& pointID, int level)
{
    if (level < 0)
        return;
    // Limited while still an int: narrowed first, 256 would wrap to level 0 instead of being held
    // to 3.
    setAdventurousLevel(quint8(std::min<int>(level, highestAdventurousLevel)), QUuid(pointID), routeIndex);
}

// Unlike the bulk edits this asks neither for a via point nor for adventurous routing; it sets the
// flag on whichever point has the id.
void RouteStepViewModel::setPointFlag(
    int routeIndex, const QString& pointID, bool GPXImportRoutePoint::*flag, bool on)
{
    if (auto* point = pointOf(routeIndex, QUuid(pointID))) {
        point->*flag = on;
        emit routesChanged();
    }
}

void RouteStepViewModel::setPointScenicRoads(int routeIndex, const QString& pointID, bool on)
{
    setPointFlag(routeIndex, pointID, &GPXImportRoutePoint::scenicRoads, on);
}

void RouteStepViewModel::setPointPopularPaths(int routeIndex, const QString& pointID, bool on)
{
    setPointFlag(routeIndex, pointID, &GPXImportRoutePoint::popularPaths, on);
}

void RouteStepViewModel::setPointHillsAndCurves(int routeIndex, const QString& pointID, bool on)
{
    setPointFlag(routeIndex, pointID, &GPXImportRoutePoint::hillsAndCurves, on);
}

void RouteStepViewModel::applyAllRoutingMode(int routeIndex, int choice)
{
    if (choice < 0 || choice >= routingModeTitles().size())
        return;
    setAllRoutingMode(RoutePointTableModel::routingModeAt(choice), routeIndex);
}

void RouteStepViewModel::applyAllAdventurousLevel(int routeIndex, int level)
{
    if (level < 0)
        return;
    // As for a single point, the limit comes before the narrowing to `quint8`.
    setAllAdventurousLevel(quint8(std::min<int>(level, highestAdventurousLevel)), routeIndex);
}

void RouteStepViewModel::applyAllScenicRoads(int routeIndex, bool on)
{
    setAllScenicRoads(on, routeIndex);
}

void RouteStepViewModel::applyAllPopularPaths(int routeIndex, bool on)
{
    setAllPopularPaths(on, routeIndex);
}

void RouteStepViewModel::applyAllHillsAndCurves(int routeIndex, bool on)
{
    setAllHillsAndCurves(on, routeIndex);
}

void RouteStepViewModel::chooseVehicleProfile(int routeIndex, const QString& name)
{
    if (GPXImportRoute* route = routeAt(routeIndex)) {
        // No profile is stored as an empty optional and not as an empty text, because `routeTab`
        // derives `vehicleProfileSelectable` from whether a value is present.
        route->selectedVehicleProfileName = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
        emit routesChanged();
    }
}

// Routes switched off are stored too, with `shouldImport` false, so `buildRoutes` can later
// restore the full list with its positions.
void RouteStepViewModel::writeToSession()
{
    if (m_routes.isEmpty())
        return;
    m_session->setRouteConfiguration(GPXRouteImportConfig { m_routes });
}

} // namespace wl
