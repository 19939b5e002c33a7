#pragma once

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>

#include <algorithm>
#include <ctime>
#include <memory>

namespace wl::bench {

// CPU time of the calling thread so far, in milliseconds. Beside a gap of the GUI thread's
// event loop it tells the thread's own work from the time the system gave to other programs
// (on a busy machine the gaps grow with the load, the work does not).
inline double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest time the GUI thread's event loop went without turning (a 1 ms timer calls
// turn() on each turn, and the measured stretch ends with one more), and the CPU time the
// thread itself spent in its longest such gap.
class EventLoopGaps {
public:
    // One stretch without a turn: its wall time and the thread's own CPU time in it.
    struct Gap {
        double stallMs = 0;
        double busyMs = 0;
    };

    void start()
    {
        m_sinceTurn.start();
        m_cpuAtTurn = threadCpuMs();
    }
    // Ends the gap that ran since the last turn and hands it back.
    Gap turn()
    {
        Gap gap;
        gap.stallMs = double(m_sinceTurn.nsecsElapsed()) / 1e6;
        m_sinceTurn.restart();
        const double cpu = threadCpuMs();
        gap.busyMs = cpu - m_cpuAtTurn;
        m_cpuAtTurn = cpu;
        longestStallMs = std::max(longestStallMs, gap.stallMs);
        longestBusyMs = std::max(longestBusyMs, gap.busyMs);
        return gap;
    }

    double longestStallMs = 0;
    double longestBusyMs = 0;

private:
    QElapsedTimer m_sinceTurn;
    double m_cpuAtTurn = 0;
};

// Items of a window by object name, popups included.
inline QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// QQuickLoader::Ready, the status of a Loader that has made what it loads.
constexpr int loaderReady = 1;

// Whether every Loader among the children of `item` has made what it loads.
inline bool childLoadersReady(const QQuickItem* item)
{
    for (QQuickItem* part : item->childItems()) {
        const bool isLoader = part->metaObject()->indexOfProperty("sourceComponent") >= 0;
        if (isLoader && part->property("status").toInt() != loaderReady)
            return false;
    }
    return true;
}

// A window of `size` showing `content` over all of it (offscreen in the benchmarks).
inline std::unique_ptr<QQuickWindow> showInWindow(QQuickItem* content, QSize size)
{
    auto window = std::make_unique<QQuickWindow>();
    window->resize(size);
    content->setParentItem(window->contentItem());
    content->setSize(QSizeF(size));
    window->show();
    return window;
}

} // namespace wl::bench
