#pragma once

#include "engine/Backend.h"

#include <libmtp.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wl::engine {

// Real devices through libmtp. Every device found keeps one open handle in the pool; opening
// takes seconds, so a handle stays open between calls and cleanupDevicePool() closes only those
// idle for kIdleLimit. A closed device is opened again when next used. A device that has left
// the bus is closed at the next scan.
class LibmtpBackend final : public Backend {
public:
    static constexpr std::chrono::seconds kIdleLimit{10};

    // LIBMTP_Init, once per process, before the first back end is made.
    static void initialiseLibrary();

    LibmtpBackend() = default;
    ~LibmtpBackend() override;
    LibmtpBackend(const LibmtpBackend&) = delete;
    LibmtpBackend& operator=(const LibmtpBackend&) = delete;

    std::optional<std::vector<DeviceRecord>> scan() override;
    ListOutcome listFiles(int64_t device, uint32_t storageId, uint32_t parentId) override;
    uint32_t createFolder(int64_t device, uint32_t storageId, uint32_t parentId, const std::string& name) override;
    bool deleteObject(int64_t device, uint32_t objectId) override;
    bool downloadFile(
        int64_t device, uint32_t objectId, const std::string& destinationPath, const TransferControl& control) override;
    bool uploadFile(int64_t device, uint32_t storageId, uint32_t parentId, const std::string& sourcePath,
        const TransferControl& control) override;
    bool refreshStorage(int64_t device, uint32_t storageId) override;
    bool resetDeviceCache() override;
    void cleanupDevicePool() override;
    void noteCancel(const std::string&) override {}

private:
    struct PooledDevice {
        LIBMTP_raw_device_t raw{};
        int64_t id = 0;
        LIBMTP_mtpdevice_t* handle = nullptr;
        std::vector<uint32_t> storageIds;
        std::chrono::steady_clock::time_point lastUsed;
    };

    // The present device, opened again if the pool closed it; null when absent or unopenable.
    LIBMTP_mtpdevice_t* present(int64_t id, PooledDevice** device = nullptr);
    bool hasStorage(const PooledDevice& device, uint32_t storageId) const;
    // Whether the parent folder holds an object of that name; nothing when it cannot be listed.
    std::optional<bool> nameTaken(
        LIBMTP_mtpdevice_t* handle, uint32_t storageId, uint32_t parentId, const std::string& name);
    // Opens the device again if the pool closed it; marks it used.
    LIBMTP_mtpdevice_t* use(PooledDevice& device);
    void close(PooledDevice& device);
    bool readStorages(PooledDevice& device);
    DeviceRecord describe(PooledDevice& device);
    int64_t idFor(const LIBMTP_raw_device_t& raw, const std::string& serial);
    // Prints and clears libmtp's error stack; true when it holds a USB failure (the device is gone).
    static bool drainErrors(LIBMTP_mtpdevice_t* handle, std::string* text);

    std::vector<std::unique_ptr<PooledDevice>> m_pool;
    std::map<std::string, int64_t> m_ids; // serial number (or bus location) to the scan's device id
    int64_t m_nextId = 1;
    std::vector<int64_t> m_present; // the devices of the latest scan
};

} // namespace wl::engine
