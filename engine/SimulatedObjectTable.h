#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace wl::engine {

// Object ids of the simulated device's files: a path gets its id when first seen and keeps it
// for the life of the process; ids of deleted objects are never given again. Ids are unique
// across all simulated storages and never 0 or 0xFFFFFFFF.
class SimulatedObjectTable {
public:
    struct Location {
        uint32_t storageId = 0;
        std::string relativePath; // '/'-separated below the storage's folder
    };

    uint32_t idFor(uint32_t storageId, const std::string& relativePath);
    std::optional<Location> find(uint32_t objectId) const;
    // Forgets the object and everything below it.
    void forget(uint32_t storageId, const std::string& relativePath);

private:
    static constexpr uint32_t kFirstId = 0x00000100;

    std::map<std::pair<uint32_t, std::string>, uint32_t> m_ids;
    std::unordered_map<uint32_t, Location> m_locations;
    uint32_t m_nextId = kFirstId;
};

} // namespace wl::engine
