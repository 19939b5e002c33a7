#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace wl::engine {

// Remembers which device an object id refers to (see Backend): the device addressed last,
// else the first device of the last scan.
class DeviceAddressing {
public:
    // The devices of the latest scan, in scan order. A remembered device that is gone is forgotten.
    void setPresent(std::vector<int64_t> deviceIds);
    void addressed(int64_t deviceId);
    std::optional<int64_t> deviceForObjects() const;
    const std::vector<int64_t>& present() const { return m_present; }
    bool isPresent(int64_t deviceId) const;

private:
    std::vector<int64_t> m_present;
    std::optional<int64_t> m_last;
};

} // namespace wl::engine
