#pragma once

#include "platform/WorkPool.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThreadPool>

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

// Runs what is queued on this thread so far (queued calls, posted events, finished futures'
// word to their awaiters): a marker queued behind it is awaited. What those queue in turn
// runs later.
inline void runQueued()
{
    QEventLoop loop;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
}

// Lets the jobs of the work pool, and the steps they hand back to this thread, run
// until no job is left: work that goes back and forth between the pool and this thread ends.
inline void drainSharedPool()
{
    QThreadPool* pool = wl::workPool();
    do {
        pool->waitForDone();
        runQueued();
    } while (pool->activeThreadCount() > 0);
}

} // namespace wl::test
