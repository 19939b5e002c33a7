/*
 * Hands device lists from a producer to one awaiting consumer through a queue under a single
 * mutex. When the queue is empty, next() waits on a one-shot promise that yield() or finish()
 * completes, then looks again.
 */
#include "mtp/MTPDeviceStream.h"

#include <QCoro/QCoroFuture>

namespace dravon {

QCoro::Task<std::optional<std::vector<MTPDevice>>> MTPDeviceStream::next()
{
    for (;;) {
        QFuture<void> wake;
        {
            const QMutexLocker lock(&m_mutex);
            if (!m_queue.empty()) {
                std::vector<MTPDevice> devices = std::move(m_queue.front());
                m_queue.pop_front();
                co_return devices;
            }
            // Tested after the queue, so lists queued before finish() are still delivered.
            if (m_finished)
                co_return std::nullopt;
            // Made under the same lock that saw the queue empty, so no yield() can slip in between
            // unnoticed.
            m_waiting.emplace();
            m_waiting->start();
            wake = m_waiting->future();
        }
        co_await wake;
    }
}

void MTPDeviceStream::wakeConsumer()
{
    if (m_waiting) {
        m_waiting->finish();
        m_waiting.reset();
    }
}

void MTPDeviceStream::yield(std::vector<MTPDevice> devices)
{
    const QMutexLocker lock(&m_mutex);
    if (m_finished)
        return;
    m_queue.push_back(std::move(devices));
    wakeConsumer();
}

void MTPDeviceStream::finish()
{
    const QMutexLocker lock(&m_mutex);
    m_finished = true;
    wakeConsumer();
}

bool MTPDeviceStream::isFinished() const
{
    const QMutexLocker lock(&m_mutex);
    return m_finished;
}

} // namespace dravon
