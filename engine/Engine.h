#pragma once

#include "engine/Backend.h"
#include "engine/DeviceIdSpaces.h"
#include "engine/StringRegistry.h"
#include "engine/TransferRegistry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace wl::engine {

// Behind the C functions. libmtp is not thread-safe and a USB device has one handle, while
// Dravon calls from several threads at once: every device call runs under one lock. Freeing
// texts and cancelling transfers take no part in it, so a cancel reaches a running transfer.
//
// The back end is chosen at Kalam_Init and again at every scan: the simulated device when
// DAZUDODA_SIMULATED_DEVICE names a folder, libmtp otherwise. Naming another folder starts a
// fresh simulated device (new ids, scan count and log).
//
// Storage and object ids are the engine's own (DeviceIdSpaces): each names one device, so a
// call reaches the device the id came from, whichever device was used last. Writes (upload,
// folder creation, deletion) reach only devices with the navigators' USB vendor id.
class Engine {
public:
    // The C interface carries no handle, so the process has one engine. It is never destroyed:
    // a caller may still be inside a function while the process exits.
    static Engine& instance();

    // An engine over one fixed back end, never chosen again: for tests of the back ends.
    explicit Engine(std::shared_ptr<Backend> backend);

    void init();
    char* scan();
    char* listFiles(uint32_t storageId, uint32_t parentId);
    void freeString(char* text);
    uint32_t createFolder(uint32_t storageId, uint32_t parentId, const char* name);
    int32_t deleteObject(uint32_t objectId);
    int32_t downloadFile(uint32_t objectId, const char* destinationPath, const char* taskId);
    void cancelTask(const char* taskId);
    int32_t uploadFile(uint32_t storageId, uint32_t parentId, const char* sourcePath, const char* taskId);
    int32_t refreshStorage(uint32_t storageId);
    int32_t resetDeviceCache();
    void cleanupLeakedStrings();
    void cleanupDevicePool();

private:
    Engine() = default;

    // Under m_callMutex.
    void selectBackend();
    std::shared_ptr<Backend> currentBackend() const;
    // The device and its own id, or nothing (logged) when the id names no present device.
    std::optional<DeviceIdSpaces::Local> storage(uint32_t storageId, const char* operation) const;
    std::optional<DeviceIdSpaces::Local> object(uint32_t objectId, const char* operation) const;
    // False (logged) for a device that is not a navigator.
    bool mayWrite(int64_t device, const char* operation) const;

    std::mutex m_callMutex;
    mutable std::mutex m_backendMutex; // guards the pointer only, for cancels outside m_callMutex
    std::shared_ptr<Backend> m_backend;
    std::optional<std::string> m_simulatedFolder; // the folder of the simulated back end in use
    bool m_libmtpInitialised = false;
    bool m_fixedBackend = false;
    DeviceIdSpaces m_ids;
    std::map<int64_t, uint16_t> m_vendorIds; // of the devices of the latest scan
    StringRegistry m_strings;
    TransferRegistry m_transfers;
};

} // namespace wl::engine
