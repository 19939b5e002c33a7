#include "platform/WorkPool.h"

namespace wl {

Q_GLOBAL_STATIC(QThreadPool, theWorkPool)

QThreadPool* workPool()
{
    return theWorkPool();
}

} // namespace wl
