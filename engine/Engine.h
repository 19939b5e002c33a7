#pragma once

#include "engine/Backend.h"
#include "engine/StringRegistry.h"
#include "engine/TransferRegistry.h"

#include <cstdint>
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
class Engine {
public:
    // The C interface carries no handle, so the process has one engine. It is never destroyed:
    // a caller may still be inside a function while the process exits.
    static Engine& instance();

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

    std::mutex m_callMutex;
    mutable std::mutex m_backendMutex; // guards the pointer only, for cancels outside m_callMutex
    std::shared_ptr<Backend> m_backend;
    std::optional<std::string> m_simulatedFolder; // the folder of the simulated back end in use
    bool m_libmtpInitialised = false;
    StringRegistry m_strings;
    TransferRegistry m_transfers;
};

} // namespace wl::engine
