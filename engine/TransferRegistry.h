#pragma once

#include "engine/TransferControl.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace wl::engine {

// Task ids of running transfers and their cancel flags. A cancel may arrive while its transfer
// still waits for the engine (calls are serialised), so a cancel for an unknown id is kept, a
// bounded number of them, and the transfer starting under that id begins cancelled.
class TransferRegistry {
public:
    static constexpr std::size_t kPendingLimit = 64;

    TransferControl begin(const std::string& taskId);
    void end(const std::string& taskId);
    // True when a running transfer was told to stop.
    bool cancel(const std::string& taskId);

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, TransferControl> m_running;
    std::deque<std::string> m_pendingCancels;
};

} // namespace wl::engine
