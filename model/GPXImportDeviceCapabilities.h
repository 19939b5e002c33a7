#pragma once

#include "model/AdventurousLevelSource.h"
#include "model/GarminDeviceType.h"
#include "model/TripFileVariant.h"

#include <QString>

#include <optional>

namespace wl {

// What a navigator model can take from an import; follows from the model alone.
struct GPXImportDeviceCapabilities {
    bool canUseCustomFolder = false;
    bool supportsPerSegmentRoutingMode = false;
    AdventurousLevelSource adventurousLevelSource = AdventurousLevelSource::device;
    bool supportsVehicleProfiles = false;
    // Relative to the storage root.
    std::optional<QString> vehicleProfileDatabasePath {};
    bool vehicleProfileSelectionAvailable = false;
    TripFileVariant tripFileVariant = TripFileVariant::xt;

    friend bool operator==(const GPXImportDeviceCapabilities&, const GPXImportDeviceCapabilities&) = default;

    static GPXImportDeviceCapabilities forDeviceType(GarminDeviceType type);
};

} // namespace wl
