#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace wl::test {

// Runs a coroutine to its end in a nested event loop and returns its result or rethrows its
// exception. QCoro::waitFor (0.8) swallows an exception and then waits forever.
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool finished = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result = true;
            } else {
                result = co_await task;
            }
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        loop.quit();
    };
    QCoro::Task<void> running = runner();
    if (!finished)
        loop.exec();
    // QCoro's future watchers (each holding a copy of its result) are deleted later; let them
    // go now, so that what the test checks next does not depend on a later event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace wl::test
