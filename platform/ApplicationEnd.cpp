#include "platform/ApplicationEnd.h"

#include "platform/CancellationToken.h"
#include "platform/WorkPool.h"

#include <QList>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace wl {

namespace {

std::atomic_bool ending { false };
// How many endable reads this thread is inside (they may nest).
thread_local int endableReads = 0;

struct DrainedPools {
    std::mutex lock;
    QList<QThreadPool*> pools;
    // The pools that may go before the end, and the one of them the end waits for now.
    QList<QThreadPool*> passingPools;
    QThreadPool* waitedFor = nullptr;
    std::condition_variable waitEnded;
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

void drainWhileAlive(QThreadPool* pool)
{
    DrainedPools& all = drainedPools();
    const std::lock_guard guard(all.lock);
    all.passingPools.append(pool);
}

void forgetAtEnd(QThreadPool* pool)
{
    DrainedPools& all = drainedPools();
    std::unique_lock guard(all.lock);
    all.waitEnded.wait(guard, [&] { return all.waitedFor != pool; });
    all.passingPools.removeOne(pool);
}

void endReads()
{
    ending.store(true, std::memory_order_release);
}

void endBackgroundWork()
{
    endReads();
    DrainedPools& all = drainedPools();
    QList<QThreadPool*> pools { workPool() };
    {
        const std::lock_guard guard(all.lock);
        pools += all.pools;
    }
    // A job of one pool may hand work to another: each is waited for again until a round
    // finds them all idle.
    bool busy = true;
    while (busy) {
        busy = false;
        for (QThreadPool* pool : std::as_const(pools)) {
            if (!pool->waitForDone(0)) {
                busy = true;
                pool->waitForDone();
            }
        }
        // A service's pool is taken one at a time, so that its owner, going meanwhile, waits
        // only while that very pool is waited for (it waits for the pool's jobs itself anyway).
        QList<QThreadPool*> passing;
        {
            const std::lock_guard guard(all.lock);
            passing = all.passingPools;
        }
        for (QThreadPool* pool : std::as_const(passing)) {
            {
                const std::lock_guard guard(all.lock);
                // Gone meanwhile, or idle.
                if (!all.passingPools.contains(pool) || pool->waitForDone(0))
                    continue;
                all.waitedFor = pool;
            }
            busy = true;
            pool->waitForDone();
            {
                const std::lock_guard guard(all.lock);
                all.waitedFor = nullptr;
            }
            all.waitEnded.notify_all();
        }
    }
}

} // namespace wl
