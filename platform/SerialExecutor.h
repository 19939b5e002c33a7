#pragma once

#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/ConcurrentTask.h"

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
        return runOnPool(&m_pool, std::move(job));
    }

    // Blocks until every job submitted so far has finished.
    void waitForIdle();

private:
    QThreadPool m_pool;
};

} // namespace wl
