#pragma once

#include <QSemaphore>
#include <QThreadPool>

namespace wl::test {

// Keeps the work on the shared thread pool waiting while it lives: the pool gets one
// thread and that thread is held. A load that reads a file on the pool then stays running
// after its call returns, however fast the machine would otherwise read the file.
class HeldPool {
public:
    HeldPool()
        : m_pool(QThreadPool::globalInstance())
        , m_threads(m_pool->maxThreadCount())
    {
        m_pool->setMaxThreadCount(1);
        m_pool->start([this] {
            m_started.release();
            m_held.acquire();
            m_ended.release();
        });
        m_started.acquire();
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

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
    QThreadPool* m_pool;
    int m_threads;
    QSemaphore m_started;
    QSemaphore m_held;
    QSemaphore m_ended;
    bool m_released = false;
};

} // namespace wl::test
