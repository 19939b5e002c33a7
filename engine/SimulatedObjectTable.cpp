/*
 * Gives object ids to paths and resolves them back, using two maps that mirror each other. idFor()
 * and forget() change both maps together, so an id that find() resolves is also the one idFor()
 * returns for that path.
 */
#include "engine/SimulatedObjectTable.h"

#include <stdexcept>

namespace wl::engine {

uint32_t SimulatedObjectTable::idFor(uint32_t storageId, const std::string& relativePath)
{
    auto key = std::make_pair(storageId, relativePath);
    if (auto it = m_ids.find(key); it != m_ids.end())
        return it->second;
    // Stopping here keeps the counter from wrapping round to 0 and to ids already given.
    if (m_nextId == 0xFFFFFFFFu)
        throw std::length_error("simulated object ids exhausted");
    const uint32_t id = m_nextId++;
    m_ids.emplace(std::move(key), id);
    m_locations.emplace(id, Location{storageId, relativePath});
    return id;
}

std::optional<SimulatedObjectTable::Location> SimulatedObjectTable::find(uint32_t objectId) const
{
    auto it = m_locations.find(objectId);
    if (it == m_locations.end())
        return std::nullopt;
    return it->second;
}

void SimulatedObjectTable::forget(uint32_t storageId, const std::string& relativePath)
{
    if (auto it = m_ids.find({storageId, relativePath}); it != m_ids.end()) {
        m_locations.erase(it->second);
        m_ids.erase(it);
    }
    // Everything below sorts together right after the prefix "path/".
    const std::string prefix = relativePath + "/";
    // Forgetting "a" removes "a/b" and "a/b/c" but keeps "a.txt" and "ab", which lack the prefix
    // "a/".
    for (auto it = m_ids.lower_bound({storageId, prefix});
         it != m_ids.end() && it->first.first == storageId && it->first.second.starts_with(prefix);) {
        m_locations.erase(it->second);
        it = m_ids.erase(it);
    }
}

} // namespace wl::engine
