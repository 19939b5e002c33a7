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
        m_pool->setMaxThreadCount(m_threads);
    }

private:
    QThreadPool* m_pool;
    int m_threads;
    QSemaphore m_started;
    QSemaphore m_held;
    bool m_released = false;
};

} // namespace wl::test
