/*
 * Keeps one local copy per file kind, in three tables that only jobs on the serial executor touch.
 * A fetch queues a lookup, which finds a stored copy, joins a running load or reserves a new one.
 * In the last case the fetch starts runLoad on its own thread, then waits in awaitLoad like the
 * others. Epochs tie the parts together: invalidation raises them, and lookup and runLoad compare
 * them to tell a current load from an outdated one.
 */
#include "device/GPXFileCache.h"

#include "device/GarminDeviceService.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>

namespace wl {

GPXFileCache::GPXFileCache() = default;

QCoro::Task<std::optional<QString>> GPXFileCache::fetch(GPXFileKind kind, quint64 generation, Loader loader)
{
    // Checking the tables and reserving the slot happen in one executor job, so two fetches
    // arriving together cannot both find the slot free and start a load.
    auto lookup = [this, kind, generation]() -> Lookup {
        const auto stored = m_entries.constFind(kind);
        // The file is checked on disk as well, because a local copy may be deleted while its entry
        // remains; such an entry counts as missing and a new load replaces it.
        if (stored != m_entries.cend() && stored->generation == generation && QFileInfo(stored->url).isFile())
            return { stored->url, std::nullopt, nullptr };
        const quint64 epoch = m_epochs.value(kind);
        const auto running = m_inFlight.constFind(kind);
        if (running != m_inFlight.cend() && running->epoch == epoch)
            return { std::nullopt, *running, nullptr };
        // A load started before the last invalidation may have fetched the file before the
        // write that caused it: this fetch starts its own, which takes the slot over.
        auto promise = std::make_shared<QPromise<Outcome>>();
        promise->start();
        const Load load { epoch, promise->future() };
        m_inFlight.insert(kind, load);
        return { std::nullopt, load, promise };
    };
    const Lookup found = co_await m_executor.run(std::move(lookup));
    if (found.stored)
        co_return found.stored;
    if (found.promise) {
        // Not awaited here: the load belongs to the cache, not to this fetch.
        runLoad(shared_from_this(), kind, generation, found.load->epoch, std::move(loader), found.promise);
    }
    co_return co_await awaitLoad(found.load->result);
}

// The parameters are taken by value so that they live in the coroutine's frame: self keeps the
// cache alive and loader stays valid until the load has ended, even when the returned task is
// dropped.
QCoro::Task<> GPXFileCache::runLoad(std::shared_ptr<GPXFileCache> self, GPXFileKind kind, quint64 generation,
    quint64 epoch, Loader loader, std::shared_ptr<QPromise<Outcome>> promise)
{
    Outcome outcome;
    try {
        outcome.url = co_await loader();
    } catch (...) {
        // The exception is kept as part of the outcome, so the slot is still cleared and the
        // promise still finished after a failure; awaitLoad rethrows it in each waiting fetch.
        outcome.error = std::current_exception();
    }
    const bool stores = !outcome.error && outcome.url.has_value();
    const QString url = outcome.url.value_or(QString());
    GPXFileCache* cache = self.get();
    auto finish = [cache, kind, generation, epoch, stores, url] {
        const auto running = cache->m_inFlight.constFind(kind);
        // A later load may have taken the slot over; it is then that load's to clear.
        if (running != cache->m_inFlight.cend() && running->epoch == epoch)
            cache->m_inFlight.erase(running);
        // Say a load starts at epoch 0 and an invalidation raises the kind to 1. A second load
        // then holds the slot with epoch 1, so the first one neither clears the slot nor stores
        // its path here.
        if (stores && cache->m_epochs.value(kind) == epoch)
            cache->m_entries.insert(kind, Entry { url, generation });
    };
    co_await cache->m_executor.run(std::move(finish));
    // The promise is fulfilled only after the tables are updated, so a caller resumed by the
    // result finds the slot cleared and any stored entry in place.
    promise->addResult(outcome);
    promise->finish();
}

QCoro::Task<std::optional<QString>> GPXFileCache::awaitLoad(QFuture<Outcome> result)
{
    const Outcome outcome = co_await result;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.url;
}

QCoro::Task<> GPXFileCache::invalidate(GPXFileKind kind)
{
    auto drop = [this, kind] {
        m_entries.remove(kind);
        // A running load stays in m_inFlight; the raised epoch is what makes later lookups pass it
        // by. A kind not yet in the table starts from 0, the same value that lookup reads for it.
        m_epochs[kind] += 1;
    };
    co_await m_executor.run(std::move(drop));
}

QCoro::Task<> GPXFileCache::invalidateAll()
{
    auto drop = [this] {
        m_entries.clear();
        // Goes through the declared kinds rather than the table's keys: a kind that was never
        // invalidated has no epoch entry yet, but may have a load running.
        for (GPXFileKind kind : allCases<GPXFileKind>())
            m_epochs[kind] += 1;
    };
    co_await m_executor.run(std::move(drop));
}

QCoro::Task<std::optional<GPXFileCache::Entry>> GPXFileCache::entry(GPXFileKind kind)
{
    auto read = [this, kind]() -> std::optional<Entry> {
        // Gives a copy of the entry as it stands, without checking its generation or whether the
        // file still exists.
        const auto stored = m_entries.constFind(kind);
        if (stored == m_entries.cend())
            return std::nullopt;
        return *stored;
    };
    co_return co_await m_executor.run(std::move(read));
}

void GPXFileCache::invalidateOnCurrentGPXChange(
    GarminDeviceService& service, const std::shared_ptr<GPXFileCache>& cache)
{
    std::weak_ptr<GPXFileCache> weak = cache;
    service.setCurrentGPXChanged([weak] {
        if (const std::shared_ptr<GPXFileCache> alive = weak.lock())
            alive->invalidate(GPXFileKind::currentGpx);
    });
}

} // namespace wl
