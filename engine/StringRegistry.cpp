/*
 * Hands out malloc'd copies of texts and keeps their addresses in a map, so that a text is freed
 * singly, by a sweep or with the registry. One mutex guards the map and the sweep counter.
 */
#include "engine/StringRegistry.h"

#include <cstdlib>
#include <cstring>

namespace wl::engine {

StringRegistry::StringRegistry(Clock clock) : m_clock(std::move(clock)) {}

StringRegistry::~StringRegistry()
{
    for (auto& [text, entry] : m_entries)
        std::free(text);
}

char* StringRegistry::allocate(std::string_view text)
{
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    std::lock_guard lock(m_mutex);
    m_entries.emplace(copy, Entry{m_clock(), 0});
    return copy;
}

bool StringRegistry::release(char* text)
{
    if (!text)
        return false;
    std::lock_guard lock(m_mutex);
    // The lookup compares addresses and does not read the memory behind the pointer, so a foreign
    // pointer can be asked about.
    auto it = m_entries.find(text);
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    std::free(text);
    return true;
}

std::size_t StringRegistry::reclaimAbandoned()
{
    std::lock_guard lock(m_mutex);
    ++m_cleanupRound;
    const auto now = m_clock();
    std::size_t freed = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry& entry = it->second;
        // One sweep marks, a later one frees: a text made at 0 s is marked by round 1 at 70 s and
        // kept, since 1 < 1 fails; round 2 at 71 s frees it.
        if (entry.seenAtCleanup == 0)
            entry.seenAtCleanup = m_cleanupRound;
        if (entry.seenAtCleanup < m_cleanupRound && now - entry.allocatedAt >= kGracePeriod) {
            std::free(it->first);
            it = m_entries.erase(it);
            ++freed;
        } else {
            ++it;
        }
    }
    return freed;
}

std::size_t StringRegistry::outstanding() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

} // namespace wl::engine
