/*
 * Follows one routes view model for the toolbar and offers its selected route for the hand-off
 * when there is one.
 */
#include "screens/currentgpx/RoutesCommands.h"

#include "screens/currentgpx/RoutesViewModel.h"

namespace wl {

RoutesCommands::RoutesCommands(QObject* parent)
    : AreaCommands(parent)
{
}

void RoutesCommands::setRoutes(RoutesViewModel* routes)
{
    if (m_routes == routes)
        return;
    // Without this, changes of the model being left would still reach these commands.
    if (m_routes)
        m_routes->disconnect(this);
    m_routes = routes;
    followChangesOf(routes);
    emit routesChanged();
    emit commandsChanged();
}

std::optional<GPXPreviewItem> RoutesCommands::routeForHandOff() const
{
    if (!m_routes)
        return std::nullopt;
    const std::optional<GPXPreviewItem>& route = m_routes->selectedRoute();
    // A selected item of another type is not offered.
    if (route && route->type == GPXPreviewItemType::route)
        return route;
    return std::nullopt;
}

} // namespace wl
