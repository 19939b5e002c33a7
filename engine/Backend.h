#pragma once

#include "engine/EngineRecords.h"
#include "engine/TransferControl.h"

#include <optional>
#include <string>
#include <vector>

namespace wl::engine {

// One way of reaching devices. The engine calls a back end from one thread at a time.
//
// The engine's functions name storages but not devices. Every back end maps an id to a device
// by one rule: a storage id belongs to the device that reported it at the last scan; an object
// id belongs to the device addressed last (the owner of the storage named by the latest
// listing, folder creation, upload or storage refresh), or, before any of those, to the first
// device of the last scan. An object id that the device does not know fails; it is never
// tried on another device.
class Backend {
public:
    virtual ~Backend();

    // The devices present now; nothing when the scan itself failed.
    virtual std::optional<std::vector<DeviceRecord>> scan() = 0;
    virtual ListOutcome listFiles(uint32_t storageId, uint32_t parentId) = 0;
    // The new folder's id; 0 on failure.
    virtual uint32_t createFolder(uint32_t storageId, uint32_t parentId, const std::string& name) = 0;
    virtual bool deleteObject(uint32_t objectId) = 0;
    virtual bool downloadFile(uint32_t objectId, const std::string& destinationPath, const TransferControl& control) = 0;
    virtual bool uploadFile(uint32_t storageId, uint32_t parentId, const std::string& sourcePath,
                            const TransferControl& control) = 0;
    virtual bool refreshStorage(uint32_t storageId) = 0;
    virtual bool resetDeviceCache() = 0;
    virtual void cleanupDevicePool() = 0;
    // A cancellation request arrived; only recorded, never acted on here (the transfer's own
    // control carries it). Called without the engine's call lock.
    virtual void noteCancel(const std::string& taskId) = 0;
};

} // namespace wl::engine
