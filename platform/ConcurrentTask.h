#pragma once

#include "platform/ApplicationEnd.h"
#include "platform/CancellationToken.h"
#include "platform/WorkPool.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace wl {

namespace detail {

template <typename R>
struct JobOutcome {
    std::optional<R> value;
    std::exception_ptr error;
};

template <typename R>
QCoro::Task<R> awaitOutcome(QFuture<JobOutcome<R>> future)
{
    JobOutcome<R> outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

inline QCoro::Task<void> awaitOutcome(QFuture<std::exception_ptr> future)
{
    std::exception_ptr error = co_await future;
    if (error)
        std::rethrow_exception(error);
}

// The job wrapped so that what it returns or throws comes back as a value: QtConcurrent
// would otherwise wrap every non-QException type into QUnhandledException.
template <typename F>
auto catchingJob(F job)
{
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        return [job = std::move(job)]() mutable -> std::exception_ptr {
            try {
                job();
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        };
    } else {
        return [job = std::move(job)]() mutable -> JobOutcome<R> {
            try {
                return JobOutcome<R> { std::optional<R>(job()), nullptr };
            } catch (...) {
                return JobOutcome<R> { std::nullopt, std::current_exception() };
            }
        };
    }
}

// The job as a job of the work pool that ends with the application (runEndable).
template <typename F>
auto endingJob(F job)
{
    return [job = std::move(job)]() mutable -> std::invoke_result_t<F> { return runEndable(job); };
}

} // namespace detail

// Submits a synchronous job to `pool` and lets the caller await it on its own thread. An
// exception thrown by the job reaches the caller as it was thrown.
// As with SerialExecutor::run, a coroutine names the job before awaiting it.
template <typename F>
auto runOnPool(QThreadPool* pool, F job) -> QCoro::Task<std::invoke_result_t<F>>
{
    return detail::awaitOutcome(QtConcurrent::run(pool, detail::catchingJob(std::move(job))));
}

// Runs a synchronous job on the work pool (work that may run alongside other
// work, like encoding). It ends with the application: once the application ends it is not
// begun, or stopped at its next checkpoint, and the caller gets CancelledError.
template <typename F>
auto runConcurrently(F job) -> QCoro::Task<std::invoke_result_t<F>>
{
    return runOnPool(workPool(), detail::endingJob(std::move(job)));
}

// The same for a job that writes: it runs whole even when the application ends meanwhile,
// and the end waits for it.
template <typename F>
auto runWholeConcurrently(F job) -> QCoro::Task<std::invoke_result_t<F>>
{
    return runOnPool(workPool(), std::move(job));
}

// A job of the work pool that was started before its caller is ready to await it,
// so that it runs beside the caller's other awaits. Dropping it unawaited lets the job end
// on its own and throws its result away. It ends with the application, as runConcurrently's.
template <typename R>
class StartedJob {
public:
    explicit StartedJob(QFuture<detail::JobOutcome<R>> future)
        : m_future(std::move(future))
    {
    }
    // Awaits the job's result, or rethrows what it threw. Once only.
    QCoro::Task<R> result() { return detail::awaitOutcome<R>(std::move(m_future)); }

private:
    QFuture<detail::JobOutcome<R>> m_future;
};

template <typename F>
auto startConcurrently(F job) -> StartedJob<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    static_assert(!std::is_void_v<R>, "a started job hands back a value");
    return StartedJob<R>(QtConcurrent::run(workPool(), detail::catchingJob(detail::endingJob(std::move(job)))));
}

// A job of the work pool whose future a watcher on the GUI thread takes (QFutureWatcher). It
// ends with the application, as runConcurrently's; its future then holds no value.
template <typename F>
auto runWatchedJob(F job) -> QFuture<std::optional<std::invoke_result_t<F>>>
{
    using R = std::invoke_result_t<F>;
    return QtConcurrent::run(workPool(), [job = std::move(job)]() mutable -> std::optional<R> {
        try {
            return runEndable(job);
        } catch (const CancelledError&) {
            return std::nullopt;
        }
    });
}

// Hands a large value to the work pool to be freed there: tens of thousands of
// elements take the GUI thread milliseconds to free, time a turn of its event loop would lose.
template <typename T>
void freeOnPool(T&& value)
{
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    workPool()->start([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace wl
