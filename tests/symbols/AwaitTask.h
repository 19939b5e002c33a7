#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace wl::test {

// Runs a task to its end in a nested event loop and hands back its value, or rethrows
// what it threw (QCoro::waitFor alone would leave the loop running on an exception).
template <typename T> struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T> QCoro::Task<TaskOutcome<T>> captureOutcome(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome;
    try {
        outcome.value.emplace(co_await task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// A task's value cannot be an exception_ptr itself.
struct VoidOutcome {
    std::exception_ptr error;
};

inline QCoro::Task<VoidOutcome> captureError(QCoro::Task<void> task)
{
    VoidOutcome outcome;
    try {
        co_await task;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

template <typename T> T await(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        if (const VoidOutcome outcome = QCoro::waitFor(captureError(std::move(task))); outcome.error)
            std::rethrow_exception(outcome.error);
    } else {
        TaskOutcome<T> outcome = QCoro::waitFor(captureOutcome(std::move(task)));
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        return std::move(*outcome.value);
    }
}

} // namespace wl::test
