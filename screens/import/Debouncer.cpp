/*
 * Implements the debouncer on a single-shot QTimer, where a restart begins the wait afresh and the
 * action runs from the event loop at the timeout.
 */
#include "screens/import/Debouncer.h"

#include <QTimer>

namespace wl {

namespace {

class TimerDebouncer : public Debouncer {
public:
    TimerDebouncer(std::chrono::milliseconds wait, std::function<void()> action)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(wait);
        // The timer owns the connection, so destroying the debouncer also drops a pending action.
        QObject::connect(&m_timer, &QTimer::timeout, [action = std::move(action)] { action(); });
    }

    void restart() override { m_timer.start(); }
    void cancel() override { m_timer.stop(); }
    bool isPending() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<Debouncer> makeTimerDebouncer(std::chrono::milliseconds wait, std::function<void()> action)
{
    return std::make_unique<TimerDebouncer>(wait, std::move(action));
}

} // namespace wl
