#pragma once

#include "engine/EngineRecords.h"
#include "engine/TransferControl.h"

#include <optional>
#include <string>
#include <vector>

namespace wl::engine {

// One way of reaching devices. The engine calls a back end from one thread at a time (only
// noteCancel comes from elsewhere), always naming the device and using the device's own
// storage and object ids; the engine translates them to and from the ids it gives out
// (DeviceIdSpaces).
//
// Every back end keeps one contract, tested against both:
// - a device named that is not present, a storage it does not have or an object it does not
//   know fails; nothing is ever tried on another device;
// - creating a folder or uploading a file whose name is already taken in the parent folder
//   fails and changes nothing;
// - an upload larger than the storage's free space fails before anything is written;
// - a failed or cancelled upload leaves no object behind;
// - a listing the device refuses is a ListFailure; a device that is gone is DeviceUnreachable;
// - two devices may have storages with the same id.
class Backend {
public:
    virtual ~Backend();

    // The devices present now; nothing when the scan itself failed.
    virtual std::optional<std::vector<DeviceRecord>> scan() = 0;
    virtual ListOutcome listFiles(int64_t device, uint32_t storageId, uint32_t parentId) = 0;
    // The new folder's id; 0 on failure.
    virtual uint32_t createFolder(int64_t device, uint32_t storageId, uint32_t parentId, const std::string& name) = 0;
    virtual bool deleteObject(int64_t device, uint32_t objectId) = 0;
    virtual bool downloadFile(
        int64_t device, uint32_t objectId, const std::string& destinationPath, const TransferControl& control)
        = 0;
    virtual bool uploadFile(int64_t device, uint32_t storageId, uint32_t parentId, const std::string& sourcePath,
        const TransferControl& control)
        = 0;
    virtual bool refreshStorage(int64_t device, uint32_t storageId) = 0;
    virtual bool resetDeviceCache() = 0;
    virtual void cleanupDevicePool() = 0;
    // A cancellation request arrived; only recorded, never acted on here (the transfer's own
    // control carries it). Called without the engine's call lock.
    virtual void noteCancel(const std::string& taskId) = 0;
};

} // namespace wl::engine
