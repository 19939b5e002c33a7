#pragma once

#include "platform/SerialExecutor.h"
#include "platform/WorkPool.h"
#include "tests/support/AwaitTask.h"

#include <QSemaphore>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <optional>

namespace wl::test {

// Keeps the work on the work pool (or on `pool`) waiting while it lives: the pool
// gets one thread and that thread is held. A load that reads a file on the pool then stays
// running after its call returns, however fast the machine would otherwise read the file.
class HeldPool {
public:
    explicit HeldPool(QThreadPool* pool = wl::workPool())
        : m_pool(pool)
        , m_threads(m_pool->maxThreadCount())
    {
        m_pool->setMaxThreadCount(1);
        startHolding();
        m_started.acquire();
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    // Lets the jobs queued so far run, one after another, and holds the pool again behind
    // them: a job queued from now on waits, however soon it comes. The jobs let through must
    // not wait for this thread.
    void letQueuedRun()
    {
        if (m_released)
            return;
        // Queued behind the jobs waiting now (the pool takes jobs of one priority in the
        // order they came), so it starts once they have all ended.
        startHolding();
        m_held.release();
        m_ended.acquire();
        m_started.acquire();
    }

    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_held.release();
        // The held job touches this object until it has ended: waited for, so that it never
        // waits on a semaphore that is gone (it would then hold the pool's thread for good).
        m_ended.acquire();
        m_pool->setMaxThreadCount(m_threads);
    }

private:
    void startHolding()
    {
        m_pool->start([this] {
            m_started.release();
            m_held.acquire();
            m_ended.release();
        });
    }

    QThreadPool* m_pool;
    int m_threads;
    QSemaphore m_started;
    QSemaphore m_held;
    QSemaphore m_ended;
    bool m_released = false;
};

// The same for a service's own executor: while it lives, the work handed to the executor
// waits behind a held job, so that a load awaiting such work is still under way when the
// test acts next.
class HeldExecutor {
public:
    explicit HeldExecutor(SerialExecutor& executor)
        : m_executor(executor)
    {
        auto hold = [this] {
            m_started.release();
            m_held.acquire();
        };
        m_holding.emplace(m_executor.run(std::move(hold)));
        m_started.acquire();
    }
    ~HeldExecutor() { release(); }
    HeldExecutor(const HeldExecutor&) = delete;
    HeldExecutor& operator=(const HeldExecutor&) = delete;

    // Lets the held work run and returns once the results of all of it have been delivered
    // to their awaiters on this thread: the executor runs its jobs in order, and the results
    // are handed over in the order the jobs ended, so that of a job queued last comes last.
    // (It also keeps this object alive until the held job has left its semaphore.)
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_held.release();
        auto last = [] {};
        awaitTask(m_executor.run(std::move(last)));
        awaitTask(std::move(*m_holding));
    }

private:
    SerialExecutor& m_executor;
    QSemaphore m_started;
    QSemaphore m_held;
    std::optional<QCoro::Task<>> m_holding;
    bool m_released = false;
};

} // namespace wl::test
