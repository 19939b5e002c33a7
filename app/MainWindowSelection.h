#pragma once

#include "model/DeviceArea.h"
#include "model/TripSource.h"

#include <QList>

#include <optional>

namespace wl {

// What the sidebar's area queries read of the loaded source. Every query is computed
// afresh from these values and stores nothing.
struct SourceAvailability {
    std::optional<TripSource::Kind> activeSource;
    bool isSystemFolderAvailable = false;
    bool isVehicleFolderAvailable = false;
    bool isExploreDatabaseAvailable = false;
};

// True when the active source is a navigator (over MTP or a mounted volume).
bool hasDeviceSource(const SourceAvailability& sources);

// The device areas the sidebar offers, in declaration order: trips alone for a folder, a
// single file or no source; for a navigator every area whose content it holds.
QList<DeviceArea> visibleDeviceAreas(const SourceAvailability& sources);

// Whether the "Device Snapshot…" command has a target: only an MTP navigator has one.
bool canTakeDeviceSnapshot(const SourceAvailability& sources);

} // namespace wl
