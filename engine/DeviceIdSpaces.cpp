/*
 * Translates between device ids and engine ids through two mirrored maps per space, which toEngine
 * fills together. Recorded ids looked up from the engine side then pass presentOnly, so a pair
 * outlives its device's absence yet resolves only while the latest setPresent list holds that
 * device.
 */
#include "engine/DeviceIdSpaces.h"

#include "engine/EngineRecords.h"

#include <algorithm>
#include <stdexcept>

namespace wl::engine {

namespace {

bool isReserved(uint32_t id)
{
    return id == 0 || id == kRootParentId;
}

} // namespace

void DeviceIdSpaces::setPresent(std::vector<int64_t> deviceIds)
{
    m_present = std::move(deviceIds);
}

bool DeviceIdSpaces::isPresent(int64_t deviceId) const
{
    return std::find(m_present.begin(), m_present.end(), deviceId) != m_present.end();
}

uint32_t DeviceIdSpaces::Space::toEngine(int64_t device, uint32_t local)
{
    if (isReserved(local))
        return local;
    const auto key = std::make_pair(device, local);
    if (auto it = m_toEngine.find(key); it != m_toEngine.end())
        return it->second;
    // With 65537 already held by device 1, device 2's 65537 becomes 0xF0000000 and the next clash
    // 0xF0000001.
    uint32_t id = local;
    if (m_fromEngine.contains(id)) {
        // Taken by another device: the next free id of the assigned range. The whole 32-bit
        // space would have to be in use for this to run out.
        const uint32_t start = m_next;
        // The counter may wrap past 0xFFFFFFFF to 0, so both reserved values are skipped; throwing
        // here leaves both maps unchanged.
        while (isReserved(m_next) || m_fromEngine.contains(m_next)) {
            ++m_next;
            if (m_next == start)
                throw std::length_error("no engine id left");
        }
        id = m_next++;
    }
    m_toEngine.emplace(key, id);
    m_fromEngine.emplace(id, Local { device, local });
    return id;
}

std::optional<DeviceIdSpaces::Local> DeviceIdSpaces::Space::fromEngine(uint32_t id) const
{
    if (auto it = m_fromEngine.find(id); it != m_fromEngine.end())
        return it->second;
    return std::nullopt;
}

std::optional<DeviceIdSpaces::Local> DeviceIdSpaces::presentOnly(std::optional<Local> local) const
{
    if (local && !isPresent(local->device))
        return std::nullopt;
    return local;
}

std::optional<DeviceIdSpaces::Local> DeviceIdSpaces::storageFromEngine(uint32_t storageId) const
{
    return presentOnly(m_storages.fromEngine(storageId));
}

std::optional<DeviceIdSpaces::Local> DeviceIdSpaces::objectFromEngine(uint32_t objectId) const
{
    if (isReserved(objectId))
        return std::nullopt;
    // A recorded id whose device is absent is refused here; falling through would hand it to the
    // one device present as if it were its own.
    if (auto known = m_objects.fromEngine(objectId))
        return presentOnly(known);
    if (m_present.size() == 1)
        return Local { m_present.front(), objectId };
    return std::nullopt;
}

} // namespace wl::engine
