#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace wl::engine {

// Owns every text the engine hands out, so that freeing is exact: a pointer the engine did
// not allocate, or one already freed, is left alone.
//
// Reclaiming "leaked" texts must not free a text another thread has just received and not
// yet copied: a text is reclaimed only when it was already outstanding at the previous
// cleanup and is older than the grace period.
class StringRegistry {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kGracePeriod{60};

    explicit StringRegistry(Clock clock = [] { return std::chrono::steady_clock::now(); });
    ~StringRegistry();
    StringRegistry(const StringRegistry&) = delete;
    StringRegistry& operator=(const StringRegistry&) = delete;

    // A NUL-terminated copy of the text; null when memory runs out.
    char* allocate(std::string_view text);
    // True when the pointer was one of ours and has now been freed.
    bool release(char* text);
    // Frees abandoned texts (see above); returns how many.
    std::size_t reclaimAbandoned();
    std::size_t outstanding() const;

private:
    struct Entry {
        std::chrono::steady_clock::time_point allocatedAt;
        uint64_t seenAtCleanup = 0; // the cleanup round that first saw it outstanding; 0 for none
    };

    Clock m_clock;
    mutable std::mutex m_mutex;
    std::unordered_map<char*, Entry> m_entries;
    uint64_t m_cleanupRound = 0;
};

} // namespace wl::engine
