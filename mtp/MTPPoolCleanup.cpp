/*
 * Releases the engine's device pool through a bridge made for this one call, and does nothing
 * while the runtime is uninitialized.
 */
#include "mtp/MTPPoolCleanup.h"

#include "mtp/KalamBridge.h"
#include "mtp/MTPConfiguration.h"

namespace dravon {

void MTPPoolCleanup::cleanupDevicePool(KalamRuntime& runtime)
{
    if (!runtime.isInitialized())
        return;
    const KalamBridge bridge(MTPConfiguration::mtpDownloadDirectory(), runtime);
    bridge.api().kalamCleanupDevicePool();
}

} // namespace dravon
