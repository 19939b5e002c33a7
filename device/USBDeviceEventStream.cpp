/*
 * Passes events from a producer thread to a coroutine that sleeps on a one-shot future while the
 * queue is empty. One mutex guards the queue, the finished flag, the waiting promise and the
 * termination handler. Finishing leaves queued events to be read, whereas cancelling discards
 * them.
 */
#include "device/USBDeviceEventStream.h"

#include <QCoro/QCoroFuture>

#include <utility>

namespace wl {

QCoro::Task<std::optional<USBDeviceEvent>> USBDeviceEventStream::next()
{
    for (;;) {
        QFuture<void> wake;
        {
            const QMutexLocker lock(&m_mutex);
            // Looked at before the finished flag, so events yielded before finish() are still
            // delivered.
            if (!m_queue.empty()) {
                USBDeviceEvent event = std::move(m_queue.front());
                m_queue.pop_front();
                co_return event;
            }
            if (m_finished)
                co_return std::nullopt;
            // Created under the same lock as the empty check, so no event can slip in between
            // unnoticed. The wait itself comes after unlocking, because the producer needs the
            // mutex to wake it.
            m_waiting.emplace();
            m_waiting->start();
            wake = m_waiting->future();
        }
        co_await wake;
    }
}

void USBDeviceEventStream::wakeConsumer()
{
    if (m_waiting) {
        m_waiting->finish();
        m_waiting.reset();
    }
}

void USBDeviceEventStream::yield(USBDeviceEvent event)
{
    const QMutexLocker lock(&m_mutex);
    if (m_finished)
        return;
    m_queue.push_back(std::move(event));
    wakeConsumer();
}

void USBDeviceEventStream::finish()
{
    const QMutexLocker lock(&m_mutex);
    m_finished = true;
    wakeConsumer();
}

bool USBDeviceEventStream::isFinished() const
{
    const QMutexLocker lock(&m_mutex);
    return m_finished;
}

void USBDeviceEventStream::cancel()
{
    std::function<void()> handler;
    {
        const QMutexLocker lock(&m_mutex);
        m_finished = true;
        m_queue.clear();
        wakeConsumer();
        // Taken out under the lock so it runs at most once, and called after unlocking so it may
        // use this stream.
        handler = std::exchange(m_onTermination, {});
    }
    if (handler)
        handler();
}

void USBDeviceEventStream::setTerminationHandler(std::function<void()> handler)
{
    const QMutexLocker lock(&m_mutex);
    m_onTermination = std::move(handler);
}

} // namespace wl
