#pragma once

#include "model/RawEnum.h"

namespace wl {

// The content areas of the main window, in sidebar order.
enum class DeviceArea { routes, waypoints, trips, explore, poi, themes, vehicles, trackLogs, fileManager };

template <>
struct RawEnumTraits<DeviceArea> {
    static constexpr std::array<std::pair<DeviceArea, const char16_t*>, 9> cases{{
        {DeviceArea::routes, u"routes"},
        {DeviceArea::waypoints, u"waypoints"},
        {DeviceArea::trips, u"trips"},
        {DeviceArea::explore, u"explore"},
        {DeviceArea::poi, u"poi"},
        {DeviceArea::themes, u"themes"},
        {DeviceArea::vehicles, u"vehicles"},
        {DeviceArea::trackLogs, u"trackLogs"},
        {DeviceArea::fileManager, u"fileManager"},
    }};
};

// The area's identity in lists: its raw text.
inline QString id(DeviceArea area)
{
    return rawValue(area);
}

// Sidebar title and symbol name.
QString title(DeviceArea area);
QString systemImage(DeviceArea area);

inline size_t qHash(DeviceArea area, size_t seed = 0)
{
    return rawValueHash(area, seed);
}

} // namespace wl
