#pragma once

#include "model/GPXImportDocument.h"
#include "model/GarminDeviceIdentity.h"
#include "model/ImportDefaults.h"
#include "model/StorageTarget.h"

namespace wl {

// One single-sheet import, as handed to the import service.
struct ImportConfiguration {
    GPXImportDocument document;
    GarminDeviceIdentity deviceIdentity;
    bool importWaypoints;
    bool importRoute;
    bool importTrack;
    StorageTarget targetStorage;
    ImportDefaults userDefaults;
};

} // namespace wl
