/*
 * Picks the device for an object id from two stored values: the device last addressed, kept only
 * while the scan list contains it, and otherwise that list's first entry.
 */
#include "engine/DeviceAddressing.h"

#include <algorithm>

namespace wl::engine {

void DeviceAddressing::setPresent(std::vector<int64_t> deviceIds)
{
    m_present = std::move(deviceIds);
    // The new list must already be in place, since isPresent reads it.
    if (m_last && !isPresent(*m_last))
        m_last.reset();
}

void DeviceAddressing::addressed(int64_t deviceId)
{
    if (isPresent(deviceId))
        m_last = deviceId;
}

std::optional<int64_t> DeviceAddressing::deviceForObjects() const
{
    if (m_last)
        return m_last;
    if (m_present.empty())
        return std::nullopt;
    return m_present.front();
}

bool DeviceAddressing::isPresent(int64_t deviceId) const
{
    return std::find(m_present.begin(), m_present.end(), deviceId) != m_present.end();
}

} // namespace wl::engine
