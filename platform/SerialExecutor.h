#pragma once

#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace wl {

// The executor of an actor-like service: the work handed to it runs on one worker
// thread, strictly one job at a time and in the order submitted. Callers await the
// result on their own thread; an exception thrown by the job reaches the caller as
// it was thrown (not wrapped by the thread pool).
//
// Inside a coroutine, name the job before handing it over
// (`auto job = [...] {...}; co_await executor.run(std::move(job));`): GCC 12 destroys a
// capturing closure written inline in a co_await expression twice.
class SerialExecutor {
public:
    explicit SerialExecutor(const QString& name);
    ~SerialExecutor();

    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    template <typename F>
    auto run(F job) -> QCoro::Task<std::invoke_result_t<F>>
    {
        using R = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<R>) {
            auto future = QtConcurrent::run(&m_pool, [job = std::move(job)]() mutable -> std::exception_ptr {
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
            auto future = QtConcurrent::run(&m_pool, [job = std::move(job)]() mutable -> Outcome {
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

    // Blocks until every job submitted so far has finished.
    void waitForIdle();

private:
    QThreadPool m_pool;
};

} // namespace wl
