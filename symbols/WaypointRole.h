#pragma once

namespace wl {

// The role of a route point on the map and in route tables.
enum class WaypointRole { start, via, shaping, end };

} // namespace wl
