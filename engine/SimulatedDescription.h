#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace wl::engine {

// The simulated navigator, read from "device.json" in the folder that DAZUDODA_SIMULATED_DEVICE
// names. Each storage is backed by a subfolder of that folder; its files are the storage's objects.
//
//   {
//     "name": "zumo XT2", "manufacturer": "Garmin", "model": "zumo XT2", "serialNumber": "3400000001",
//     "mtpVersion": "1.0", "deviceVersion": "7.20", "vendorExtension": "microsoft.com: 1.0",  (optional)
//     "vendorId": 2334,          (optional: the USB vendor id, 0 to 65535; 2334 = 0x091E, a navigator,
//                                 when absent; the engine writes to no device with another one)
//     "appearsOnScan": 1,                                        (optional: first scan that reports it)
//     "storages": [{"id": 65537, "description": "Internal Storage", "folder": "internal",
//                   "maxCapacity": 32000000000, "freeSpace": 8000000000}],
//     "additionalDevices": [ { a device like this one, without "faults" } ],     (optional;
//                             storage ids may repeat those of other devices, never folders)
//     "faults": {                                                                 (optional)
//       "scanFails": false,
//       "listError": ["Trips"], "listNull": ["GPX"],        (folder names; a storage's top folder by its "folder")
//                                          (every name list may hold patterns with "*" and "?", e.g. "*.tmp")
//       "downloadFails": ["a.trip"], "uploadFails": [], "createFolderFails": [], "deleteFails": [],
//       "refreshFails": false, "resetFails": false,
//       "unplugged": false,    (the navigator is pulled: scans report no device, every call on one
//                               fails as on a device that is gone, and a transfer or listing under
//                               way when it is set fails at the end of its delay)
//       "pullOnUpload": [],    (file names: the navigator is pulled as the upload of such a file
//                               begins, "unplugged" is set in this file, and that upload fails as
//                               on a device that is gone)
//       "pulledUploadArrives": 0,  (the bytes of such an upload that reach the navigator before
//                                   the pull, at most the file's size)
//       "pulledUploadListed": "none",  (how the navigator then lists the cut upload under its
//                               name: "none" not at all, "arrived" as the bytes that arrived,
//                               "declared" at the file's full size, the bytes that arrived
//                               followed by zero bytes)
//       "listedSizes": {"a.trip": 1000},  (file names or patterns: listings give this size instead of
//                               the file's own, as for a file that grows once it has been listed)
//       "delayMilliseconds": {"scan": 0, "list": 0, "createFolder": 0, "delete": 0,
//                             "download": 0, "upload": 0, "refresh": 0, "reset": 0}
//     }
//   }
struct SimulatedStorage {
    uint32_t id = 0;
    std::string description;
    std::string folder;
    uint64_t maxCapacity = 0;
    uint64_t freeSpace = 0;
};

struct SimulatedDevice {
    int64_t id = 0; // 1 for the main device, then the additional devices in order
    std::string name;
    std::string manufacturer;
    std::string model;
    std::string serialNumber;
    std::string mtpVersion;
    std::string deviceVersion;
    std::string vendorExtension;
    uint16_t vendorId = 0x091E;
    int64_t appearsOnScan = 1;
    std::vector<SimulatedStorage> storages;
};

struct SimulatedFaults {
    bool scanFails = false;
    std::set<std::string> listError;
    std::set<std::string> listNull;
    std::set<std::string> downloadFails;
    std::set<std::string> uploadFails;
    std::set<std::string> createFolderFails;
    std::set<std::string> deleteFails;
    bool refreshFails = false;
    bool resetFails = false;
    bool unplugged = false;
    std::set<std::string> pullOnUpload;
    enum class CutUploadListing { none, arrived, declared };
    uint64_t pulledUploadArrives = 0;
    CutUploadListing pulledUploadListed = CutUploadListing::none;
    std::map<std::string, int64_t> delayMilliseconds;
    std::map<std::string, uint64_t> listedSizes;

    int64_t delayFor(const std::string& operation) const;
    // True when `name` is in the list, as itself or matched by a pattern with "*" or "?".
    static bool names(const std::set<std::string>& list, const std::string& name);
    // The size that listings give for a file of this name and of `size` bytes.
    uint64_t listedSize(const std::string& name, uint64_t size) const;
};

struct SimulatedDescription {
    std::vector<SimulatedDevice> devices;
    SimulatedFaults faults;

    static constexpr const char* kFileName = "device.json";
    static constexpr int64_t kMaxDelayMilliseconds = 60000;

    // The description, or the reason it cannot be used.
    static std::variant<SimulatedDescription, std::string> load(const std::filesystem::path& folder);
};

} // namespace wl::engine
