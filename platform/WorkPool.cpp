#include "platform/WorkPool.h"

#include <QCoreApplication>

namespace wl {

namespace {
Q_GLOBAL_STATIC(QThreadPool, theWorkPool)
}

QThreadPool* workPool()
{
    static QThreadPool* const pool = [] {
        // As with Qt's global pool, the application's end waits for the work still running
        // before what that work hands its results to is gone.
        qAddPostRoutine([] { theWorkPool()->waitForDone(); });
        return theWorkPool();
    }();
    return pool;
}

} // namespace wl
