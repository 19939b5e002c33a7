#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace wl {

// Runs a synchronous job on the shared thread pool (work that may run alongside other
// work, like encoding) and lets the caller await it on its own thread. An exception
// thrown by the job reaches the caller as it was thrown; QtConcurrent would otherwise
// wrap every non-QException type into QUnhandledException.
template <typename F>
auto runConcurrently(F job) -> QCoro::Task<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        auto future = QtConcurrent::run(QThreadPool::globalInstance(), [job = std::move(job)]() mutable -> std::exception_ptr {
            try {
                job();
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        });
        std::exception_ptr error = co_await future;
        if (error)
            std::rethrow_exception(error);
    } else {
        struct Outcome {
            std::optional<R> value;
            std::exception_ptr error;
        };
        auto future = QtConcurrent::run(QThreadPool::globalInstance(), [job = std::move(job)]() mutable -> Outcome {
            try {
                return Outcome{std::optional<R>(job()), nullptr};
            } catch (...) {
                return Outcome{std::nullopt, std::current_exception()};
            }
        });
        Outcome outcome = co_await future;
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        co_return std::move(*outcome.value);
    }
}

} // namespace wl
