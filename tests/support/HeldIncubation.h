#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QTimer>

#include <functional>

namespace wl::test {

// An incubation controller for a screen test's engine: it makes what the screens load
// asynchronously a slice at a time, one slice per turn of the event loop as the application
// does, and stops making it while held, so that a test can drive a window whose page is half
// made. Give it to the engine before the first window is made (the application keeps a
// controller the engine already has); made the engine's child, it goes after the engine.
class HeldIncubationController : public QObject, public QQmlIncubationController {
public:
    static constexpr int sliceMs = 4;

    explicit HeldIncubationController(QQmlEngine& engine)
        : QObject(&engine)
    {
        m_nextSlice.setSingleShot(true);
        m_nextSlice.setInterval(1);
        connect(&m_nextSlice, &QTimer::timeout, this, [this] { runSlice(); });
        engine.setIncubationController(this);
    }

    // Stops making at the end of the first slice after which `until` holds (at once without
    // one); what is left waits for release().
    void hold(std::function<bool()> until = {})
    {
        m_until = until ? std::move(until) : [] { return true; };
        m_held = false;
        if (!m_until())
            return;
        m_held = true;
        m_nextSlice.stop();
    }

    // Whether the making stands still, with objects left to make.
    bool isHeld() const { return m_held && incubatingObjectCount() > 0; }

    void release()
    {
        m_until = nullptr;
        m_held = false;
        if (incubatingObjectCount() > 0)
            m_nextSlice.start();
    }

protected:
    void incubatingObjectCountChanged(int count) override
    {
        if (count > 0 && !m_held && !m_nextSlice.isActive())
            m_nextSlice.start();
    }

private:
    void runSlice()
    {
        if (!engine() || m_held)
            return;
        incubateFor(sliceMs);
        if (m_until && m_until()) {
            m_held = true;
            return;
        }
        if (incubatingObjectCount() > 0)
            m_nextSlice.start();
    }

    QTimer m_nextSlice;
    std::function<bool()> m_until;
    bool m_held = false;
};

} // namespace wl::test
