/*
 * Maps each content area to its sidebar title and its symbol name through two independent
 * switches. Neither text feeds `id` or the hash, which use the raw text in the header, so a title
 * can be reworded without changing an area's identity: `trackLogs` shows "Track Logs" but keeps
 * its raw text.
 */
#include "model/DeviceArea.h"

namespace wl {

QString title(DeviceArea area)
{
    switch (area) {
    case DeviceArea::routes:
        return QStringLiteral("Routes");
    case DeviceArea::waypoints:
        return QStringLiteral("Waypoints / Favorites");
    case DeviceArea::trips:
        return QStringLiteral("Trips");
    case DeviceArea::explore:
        return QStringLiteral("Explore");
    case DeviceArea::poi:
        return QStringLiteral("POI");
    case DeviceArea::themes:
        return QStringLiteral("Themes");
    case DeviceArea::vehicles:
        return QStringLiteral("Vehicles");
    case DeviceArea::trackLogs:
        return QStringLiteral("Track Logs");
    case DeviceArea::fileManager:
        return QStringLiteral("File Manager");
    }
    // Reached only by a value outside the enumerators, which gets a null string.
    return {};
}

QString systemImage(DeviceArea area)
{
    // Without a `default`, compilers that check enum switches can report an area added without a
    // symbol.
    switch (area) {
    case DeviceArea::routes:
        return QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill");
    case DeviceArea::waypoints:
        return QStringLiteral("mappin.and.ellipse");
    case DeviceArea::trips:
        return QStringLiteral("suitcase.fill");
    case DeviceArea::explore:
        return QStringLiteral("mountain.2.circle");
    case DeviceArea::poi:
        return QStringLiteral("mappin.circle.fill");
    case DeviceArea::themes:
        return QStringLiteral("paintpalette");
    case DeviceArea::vehicles:
        return QStringLiteral("car.fill");
    case DeviceArea::trackLogs:
        return QStringLiteral("shoeprints.fill");
    case DeviceArea::fileManager:
        return QStringLiteral("folder");
    }
    return {};
}

} // namespace wl
