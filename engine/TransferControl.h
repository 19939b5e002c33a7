#pragma once

#include <atomic>
#include <memory>

namespace wl::engine {

// What a running transfer checks between chunks: set from another thread by Kalam_CancelTask.
class TransferControl {
public:
    TransferControl() : m_cancelled(std::make_shared<std::atomic<bool>>(false)) {}
    explicit TransferControl(std::shared_ptr<std::atomic<bool>> flag) : m_cancelled(std::move(flag)) {}

    bool cancelled() const { return m_cancelled->load(std::memory_order_relaxed); }
    void cancel() { m_cancelled->store(true, std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

} // namespace wl::engine
