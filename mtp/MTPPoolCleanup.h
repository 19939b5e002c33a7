#pragma once

#include "mtp/DravonExport.h"
#include "mtp/KalamRuntime.h"

namespace dravon {

// The app's exit hook: releases the engine's pool of open devices, only when the engine
// was initialised in this process (otherwise nothing is loaded or logged).
class DRAVON_EXPORT MTPPoolCleanup {
public:
    MTPPoolCleanup() = delete;
    static void cleanupDevicePool(KalamRuntime& runtime = KalamRuntime::shared());
};

} // namespace dravon
