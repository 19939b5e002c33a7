#pragma once

#include "engine/Backend.h"
#include "engine/OperationLog.h"
#include "engine/SimulatedDescription.h"
#include "engine/SimulatedObjectTable.h"

#include <filesystem>
#include <map>

namespace wl::engine {

// A navigator made of a folder (see SimulatedDescription): for tests and for trying the app
// without a device. The description is read again at every call, so a test can change the
// scripted faults between calls; which devices are present is decided at each scan.
class SimulatedBackend final : public Backend {
public:
    explicit SimulatedBackend(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return m_folder; }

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
    void noteCancel(const std::string& taskId) override;

private:
    struct StorageRef {
        const SimulatedDevice* device = nullptr;
        const SimulatedStorage* storage = nullptr;
    };
    // A folder or file of a storage, resolved from an id and checked against the disk.
    struct ObjectRef {
        StorageRef owner;
        std::string relativePath; // empty for the storage's top folder
        std::filesystem::path path;
        std::string name;
        bool isFolder = false;
    };

    std::optional<SimulatedDescription> load(nlohmann::json& entry);
    bool isPresent(int64_t device) const;
    // Whether the navigator is pulled by now (the "unplugged" switch set since the call began).
    bool pulledMeanwhile() const;
    // Pulls the navigator for good: "unplugged" is set in the description file.
    void pull() const;
    // What an upload cut by the pull leaves under its name, as the faults list it.
    static void leaveCutUpload(
        const SimulatedFaults& faults, const std::filesystem::path& source, const std::filesystem::path& target);
    StorageRef presentStorage(const SimulatedDescription& description, int64_t device, uint32_t storageId) const;
    std::optional<ObjectRef> resolveObject(
        const SimulatedDescription& description, int64_t device, uint32_t objectId) const;
    std::optional<ObjectRef> resolveParent(const StorageRef& owner, uint32_t parentId) const;
    std::filesystem::path storageFolder(const SimulatedStorage& storage) const;
    // Waits the scripted delay; a transfer stops waiting when cancelled.
    static void wait(int64_t milliseconds, const TransferControl* control);
    static bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to,
                         const TransferControl& control, std::string& reason);
    bool finish(nlohmann::json& entry, bool ok, const std::string& result, const std::string& reason = {});

    std::filesystem::path m_folder;
    OperationLog m_log;
    std::map<int64_t, SimulatedObjectTable> m_objects; // each device numbers its own objects
    std::vector<int64_t> m_present;
    int64_t m_scans = 0;
};

} // namespace wl::engine
