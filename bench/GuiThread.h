#pragma once

#include <QQuickItem>
#include <QString>

#include <ctime>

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

} // namespace wl::bench
