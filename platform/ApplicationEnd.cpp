#include "platform/ApplicationEnd.h"

#include "platform/CancellationToken.h"
#include "platform/WorkPool.h"

#include <QList>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace wl {

namespace {

std::atomic_bool ending { false };
// How many endable reads this thread is inside (they may nest).
thread_local int endableReads = 0;

struct DrainedPools {
    std::mutex lock;
    QList<QThreadPool*> pools;
};

DrainedPools& drainedPools()
{
    static DrainedPools instance;
    return instance;
}

} // namespace

EndableRead::EndableRead()
{
    ++endableReads;
}

EndableRead::~EndableRead()
{
    --endableReads;
}

void stopIfApplicationEnds()
{
    if (endableReads > 0 && ending.load(std::memory_order_acquire))
        throw CancelledError();
}

bool applicationEnds()
{
    return ending.load(std::memory_order_acquire);
}

void drainAtEnd(QThreadPool* pool)
{
    DrainedPools& all = drainedPools();
    const std::lock_guard guard(all.lock);
    if (!all.pools.contains(pool))
        all.pools.append(pool);
}

void endReads()
{
    ending.store(true, std::memory_order_release);
}

void endBackgroundWork()
{
    endReads();
    QList<QThreadPool*> pools { workPool() };
    {
        DrainedPools& all = drainedPools();
        const std::lock_guard guard(all.lock);
        pools += all.pools;
    }
    // A job of one pool may hand work to another: each is waited for again until a round
    // finds them all idle.
    bool busy = true;
    while (busy) {
        busy = false;
        for (QThreadPool* pool : pools) {
            if (!pool->waitForDone(0)) {
                busy = true;
                pool->waitForDone();
            }
        }
    }
}

} // namespace wl
