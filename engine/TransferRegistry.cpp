/*
 * Pairs the id of a running transfer with its cancel flag and remembers cancels that came before
 * their transfer began. A transfer with an empty id is not registered, so it cannot be cancelled
 * here.
 */
#include "engine/TransferRegistry.h"

#include <algorithm>

namespace wl::engine {

TransferControl TransferRegistry::begin(const std::string& taskId)
{
    TransferControl control;
    if (taskId.empty())
        return control;
    std::lock_guard lock(m_mutex);
    auto pending = std::find(m_pendingCancels.begin(), m_pendingCancels.end(), taskId);
    if (pending != m_pendingCancels.end()) {
        m_pendingCancels.erase(pending);
        control.cancel();
    }
    // The stored copy shares its flag with the returned one, which is how a later cancel reaches
    // the running transfer.
    m_running.insert_or_assign(taskId, control);
    return control;
}

void TransferRegistry::end(const std::string& taskId)
{
    if (taskId.empty())
        return;
    std::lock_guard lock(m_mutex);
    m_running.erase(taskId);
}

bool TransferRegistry::cancel(const std::string& taskId)
{
    if (taskId.empty())
        return false;
    std::lock_guard lock(m_mutex);
    auto it = m_running.find(taskId);
    if (it != m_running.end()) {
        it->second.cancel();
        return true;
    }
    if (std::find(m_pendingCancels.begin(), m_pendingCancels.end(), taskId) == m_pendingCancels.end()) {
        // With 64 ids waiting, the oldest gives way to the new one.
        if (m_pendingCancels.size() == kPendingLimit)
            m_pendingCancels.pop_front();
        m_pendingCancels.push_back(taskId);
    }
    return false;
}

} // namespace wl::engine
