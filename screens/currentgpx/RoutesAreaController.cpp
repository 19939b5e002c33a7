/*
 * Ties the routes view model and its toolbar commands to the main window's area interface. The
 * constructor makes both as children and passes selection changes on; the overrides answer from
 * the view model, and the registered steps drive it when the selection must go or the source
 * changes. Showing the area starts a load.
 */
#include "screens/currentgpx/RoutesAreaController.h"

#include "screens/currentgpx/RoutesViewModel.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"

namespace wl {

RoutesAreaController::RoutesAreaController(QObject* parent)
    : AreaController(parent)
    , m_routes(new RoutesViewModel(this))
    , m_commands(new RoutesCommands(this))
{
    m_commands->setRoutes(m_routes);
    m_routes->setObjectName(QStringLiteral("routesViewModel"));
    connect(m_routes, &RoutesViewModel::selectedRouteChanged, this, &AreaController::selectionChanged);
}

void RoutesAreaController::setMapViewModel(MapViewModel* map)
{
    m_routes->setMapViewModel(map);
}

QString RoutesAreaController::detectedDeviceType() const
{
    // The trip list is held by a QPointer, so the text is also empty once the list has been
    // destroyed.
    return m_tripList ? m_tripList->detectedDeviceType() : QString();
}

QUrl RoutesAreaController::screen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/CurrentGPX/RoutesArea.qml"));
}

QUrl RoutesAreaController::detailContent() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/CurrentGPX/RouteDetailPane.qml"));
}

bool RoutesAreaController::hasSelection() const
{
    return m_routes->hasSelection();
}

QString RoutesAreaController::selectionKey() const
{
    return m_routes->selectedRouteId();
}

void RoutesAreaController::registerSteps(AreaStepRegistry& registry)
{
    // Clearing the selection is registered twice because area steps and source changes are run
    // from separate sets of handlers.
    registry.addStepHandler(AreaStep::clearRouteSelection, [this] { m_routes->clearSelection(); });
    registry.addSourceChangeHandler(SourceChangeStep::clearRouteSelection, [this] { m_routes->clearSelection(); });
    // m_tripList is read when the step runs, not now, so a list set after registration is still
    // used.
    registry.addSourceChangeHandler(
        SourceChangeStep::updateGPXProviders, [this] { m_routes->setProviderFrom(m_tripList); });
}

void RoutesAreaController::shownChanged()
{
    // Each time the list is shown, it reads Current.gpx again.
    if (isShown())
        m_routes->requestLoad();
}

} // namespace wl
