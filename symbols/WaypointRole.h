#pragma once

#include <QString>

#include <optional>

namespace wl {

// The role of a route point on the map and in route tables.
enum class WaypointRole { start, via, shaping, end };

// The role's name as the screens pass it around ("start", "via", "shaping", "end").
inline QString waypointRoleText(WaypointRole role)
{
    switch (role) {
    case WaypointRole::start:
        return QStringLiteral("start");
    case WaypointRole::via:
        return QStringLiteral("via");
    case WaypointRole::shaping:
        return QStringLiteral("shaping");
    case WaypointRole::end:
        return QStringLiteral("end");
    }
    return {};
}

// The role a name of waypointRoleText() stands for; none for any other text.
inline std::optional<WaypointRole> waypointRoleFromText(const QString& text)
{
    for (const WaypointRole role : { WaypointRole::start, WaypointRole::via, WaypointRole::shaping, WaypointRole::end })
        if (text == waypointRoleText(role))
            return role;
    return std::nullopt;
}

} // namespace wl
