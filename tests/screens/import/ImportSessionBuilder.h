/*
 * Builds the parts of an import session that tests compare or run on, each from a few arguments
 * with defaults for the rest. The point and waypoint builders get their ids from fixedID, so a
 * test can name an element by a small number, and makeSession returns a session that the test
 * still has to fill.
 */
#pragma once

#include "model/GPXImportSession.h"
#include "platform/ThreadBoundShared.h"

#include <QUuid>

#include <memory>

namespace wl::test {

// Fixed ids, so that a failing comparison names the same element on every run.
inline QUuid fixedID(int n)
{
    // The number is padded with zeros to twelve digits: 7 gives
    // {00000000-0000-4000-8000-000000000007}. Numbers must not be negative, as a minus sign would
    // make the text no valid id.
    return QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
}

inline std::shared_ptr<GPXImportSession> makeSession()
{
    return makeThreadBoundShared<GPXImportSession>();
}

inline GPXImportRoutePoint routePoint(int id, bool via, RoutingMode mode = RoutingMode::fasterTime,
    std::optional<QString> name = std::nullopt, double lat = 46.5, double lon = 8.0)
{
    GPXImportRoutePoint point;
    point.id = fixedID(id);
    point.isViaPoint = via;
    point.routingMode = mode;
    point.name = std::move(name);
    point.coordinate = { lat, lon };
    return point;
}

inline GPXImportRoute route(const QString& name, QList<GPXImportRoutePoint> points = {})
{
    GPXImportRoute r;
    r.name = name;
    // Both names start out equal; a test that needs a renamed route changes resolvedName
    // afterwards.
    r.resolvedName = name;
    r.points = std::move(points);
    return r;
}

inline GPXImportTrack track(std::optional<QString> name, std::optional<QString> rpxSource = std::nullopt)
{
    GPXImportTrack t;
    t.name = std::move(name);
    t.rpxSourceForRouteName = std::move(rpxSource);
    return t;
}

inline GPXImportWaypoint waypoint(int id, const QString& name, double lat = 46.5, double lon = 8.0,
    WaypointSourceType source = WaypointSourceType::standalone)
{
    GPXImportWaypoint w;
    w.id = fixedID(id);
    w.name = name;
    w.editedName = name;
    w.coordinate = { lat, lon };
    w.resolvedSymbol = QStringLiteral("Waypoint");
    w.sourceType = source;
    return w;
}

} // namespace wl::test
