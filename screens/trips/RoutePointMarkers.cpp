/*
 * Looks up the flag URL of each route-point role once at construction and answers later queries by
 * comparing role texts. The role's numeric value indexes the four-element array, so it has to stay
 * within 0 to 3.
 */
#include "screens/trips/RoutePointMarkers.h"

#include "screens/trips/RoutePointListModel.h"
#include "symbols/WaypointSymbolRegistry.h"

namespace wl {

namespace {

constexpr std::array roles { WaypointRole::start, WaypointRole::via, WaypointRole::shaping, WaypointRole::end };

} // namespace

RoutePointMarkers::RoutePointMarkers(QObject* parent)
    : QObject(parent)
{
    const WaypointSymbolRegistry registry;
    for (const WaypointRole role : roles)
        m_urls[std::size_t(role)] = registry.routePointMarkerURL(role).value_or(QUrl());
}

QUrl RoutePointMarkers::url(const QString& roleText) const
{
    for (const WaypointRole role : roles) {
        if (roleText == RoutePointListModel::roleText(role))
            return m_urls[std::size_t(role)];
    }
    return {};
}

} // namespace wl
