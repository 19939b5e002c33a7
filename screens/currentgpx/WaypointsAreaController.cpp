/*
 * Ties the waypoint list to the map and to the steps of the window around it. Showing the area
 * takes a provider from the trip list and starts a load; when that ends, the markers go on the map
 * and the chosen waypoint is centred. Changes of the choice are passed on even while the area is
 * hidden, but then leave the map alone.
 */
#include "screens/currentgpx/WaypointsAreaController.h"

#include "screens/currentgpx/WaypointListViewModel.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"

namespace wl {

WaypointsAreaController::WaypointsAreaController(QObject* parent)
    : AreaController(parent)
    , m_waypoints(new WaypointListViewModel(this))
{
    m_waypoints->setObjectName(QStringLiteral("waypointListViewModel"));
    connect(m_waypoints, &WaypointListViewModel::selectedWaypointChanged, this, [this] {
        emit selectionChanged();
        // Only the area shown moves the map.
        if (isShown())
            focusSelected();
    });
    // Only while the area is still shown do the loaded waypoints go to the map.
    connect(m_waypoints, &WaypointListViewModel::loadFinished, this, [this] {
        if (isShown())
            showOnMap();
    });
}

QUrl WaypointsAreaController::screen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/CurrentGPX/WaypointsArea.qml"));
}

QUrl WaypointsAreaController::detailContent() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/CurrentGPX/WaypointDetailPane.qml"));
}

bool WaypointsAreaController::hasSelection() const
{
    return m_waypoints->hasSelection();
}

QString WaypointsAreaController::selectionKey() const
{
    return m_waypoints->selectedWaypointId();
}

void WaypointsAreaController::registerSteps(AreaStepRegistry& registry)
{
    registry.addStepHandler(AreaStep::clearSelectedWaypoint, [this] { m_waypoints->clearSelection(); });
    registry.addStepHandler(AreaStep::showWaypointsOnMap, [this] { showOnMap(); });
    registry.addSourceChangeHandler(
        SourceChangeStep::clearSelectedWaypoint, [this] { m_waypoints->clearSelection(); });
    // This swaps the provider and supersedes a running load, but starts no new one.
    registry.addSourceChangeHandler(
        SourceChangeStep::updateGPXProviders, [this] { m_waypoints->setProviderFrom(m_tripList); });
}

void WaypointsAreaController::shownChanged()
{
    // Each time the list is shown, it reads Current.gpx of the active source again.
    if (isShown()) {
        // The provider has to be set first, because the load takes its copy of it as soon as it
        // starts.
        m_waypoints->setProviderFrom(m_tripList);
        m_waypoints->requestLoad();
    }
}

void WaypointsAreaController::showOnMap()
{
    if (!m_map)
        return;
    m_waypoints->showOnMapIn(m_map);
    // A reload can announce the renewed choice before loadFinished, when its markers are not yet
    // on the map, so the centring is done again after they are.
    focusSelected();
}

void WaypointsAreaController::focusSelected()
{
    if (m_map && m_waypoints->hasSelection())
        m_waypoints->focusOnMap(m_map, m_waypoints->selectedWaypointId());
}

} // namespace wl
