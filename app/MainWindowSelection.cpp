#include "app/MainWindowSelection.h"

namespace wl {

bool hasDeviceSource(const SourceAvailability& sources)
{
    return sources.activeSource == TripSource::Kind::mtp || sources.activeSource == TripSource::Kind::volume;
}

QList<DeviceArea> visibleDeviceAreas(const SourceAvailability& sources)
{
    if (!hasDeviceSource(sources))
        return { DeviceArea::trips };
    QList<DeviceArea> result;
    for (const DeviceArea area : allCases<DeviceArea>()) {
        switch (area) {
        case DeviceArea::trips:
            if (!sources.isSystemFolderAvailable)
                continue;
            break;
        case DeviceArea::explore:
            if (!sources.isExploreDatabaseAvailable)
                continue;
            break;
        case DeviceArea::vehicles:
            if (!sources.isVehicleFolderAvailable)
                continue;
            break;
        case DeviceArea::fileManager:
            if (sources.activeSource != TripSource::Kind::mtp)
                continue;
            break;
        case DeviceArea::routes:
        case DeviceArea::waypoints:
        case DeviceArea::poi:
        case DeviceArea::themes:
        case DeviceArea::trackLogs:
            break;
        }
        result.append(area);
    }
    return result;
}

bool canTakeDeviceSnapshot(const SourceAvailability& sources)
{
    return sources.activeSource == TripSource::Kind::mtp;
}

} // namespace wl
