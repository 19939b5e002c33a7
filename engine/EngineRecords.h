#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace wl::engine {

// The parent id that stands for the top folder of a storage. Real devices report 0 as the
// parent of top-level objects, so both values are accepted wherever a parent is named.
inline constexpr uint32_t kRootParentId = 0xFFFFFFFFu;

inline bool isRootParent(uint32_t parentId)
{
    return parentId == kRootParentId || parentId == 0;
}

struct StorageRecord {
    uint32_t id = 0;
    std::string description;
    uint64_t freeSpace = 0;
    uint64_t maxCapacity = 0;
};

struct DeviceRecord {
    int64_t id = 0;
    std::string name;
    std::string manufacturer;
    std::string model;
    std::string serialNumber;
    std::vector<StorageRecord> storages;
    std::string mtpVersion;
    std::string deviceVersion;
    std::string vendorExtension;
    uint16_t vendorId = 0; // USB vendor id
};

// The USB vendor id of the navigators' maker: the only devices the engine writes to.
inline constexpr uint16_t kNavigatorVendorId = 0x091E;

struct FileRecord {
    uint32_t id = 0;
    uint32_t parentId = 0;
    uint32_t storageId = 0;
    std::string name;
    uint64_t size = 0;
    bool isFolder = false;
    int64_t modTime = 0;
};

// A listing the device refused: reported to the caller as {"error": ..., "message": ...}.
struct ListFailure {
    std::string error;
    std::string message;
};

// The device that owns the storage is not reachable (absent, unplugged, never scanned).
struct DeviceUnreachable {};

using ListOutcome = std::variant<std::vector<FileRecord>, ListFailure, DeviceUnreachable>;

} // namespace wl::engine
