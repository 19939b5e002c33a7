#pragma once

#include <atomic>
#include <exception>
#include <memory>

namespace wl {

// Thrown at a cancellation checkpoint once the token has been cancelled.
class CancelledError : public std::exception {
public:
    const char* what() const noexcept override { return "The operation was cancelled."; }
};

// Shared cancellation flag: copies observe the same state, so the owner of a long
// operation keeps one copy and hands another to the work it cancels.
class CancellationToken {
public:
    CancellationToken() : m_flag(std::make_shared<std::atomic_bool>(false)) {}

    void cancel() const noexcept { m_flag->store(true, std::memory_order_release); }
    bool isCancelled() const noexcept { return m_flag->load(std::memory_order_acquire); }
    void throwIfCancelled() const
    {
        if (isCancelled())
            throw CancelledError();
    }

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};

} // namespace wl
