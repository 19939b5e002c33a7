/*
 * Keeps folder listings with the time they were stored, and a second table from each device to its
 * keys, so that one device's listings can be dropped without searching them all. Each operation is
 * a job on the cache's own executor, which keeps the two tables in step without a lock.
 */
#include "mtp/MTPFileCache.h"

#include "platform/UuidText.h"

namespace dravon {

MTPFileCache::MTPFileCache(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

QString MTPFileCache::cacheKey(const QUuid& deviceId, quint32 storageId, quint32 parentId)
{
    return QStringLiteral("%1-%2-%3").arg(wl::uuidText(deviceId)).arg(storageId).arg(parentId);
}

QCoro::Task<std::optional<std::vector<MTPFile>>> MTPFileCache::get(QUuid deviceId, quint32 storageId, quint32 parentId)
{
    auto job = [this, deviceId, storageId, parentId]() -> std::optional<std::vector<MTPFile>> {
        const QString key = cacheKey(deviceId, storageId, parentId);
        const auto it = m_entries.constFind(key);
        if (it != m_entries.constEnd()) {
            // Negative when the clock was set back, which passes the test below. An age of 60.0 s
            // is still fresh, 60.001 s is stale.
            const double age = double(it->timestamp.msecsTo(m_clock())) / 1000.0;
            if (age <= maxAge)
                return it->items;
        }
        // The key stays in m_deviceKeys, which does no harm: invalidate() may remove an absent
        // entry, and set() adds the key to a set.
        m_entries.remove(key);
        return std::nullopt;
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<> MTPFileCache::set(std::vector<MTPFile> items, QUuid deviceId, quint32 storageId, quint32 parentId)
{
    auto job = [this, items = std::move(items), deviceId, storageId, parentId]() mutable {
        const QString key = cacheKey(deviceId, storageId, parentId);
        m_entries.insert(key, CacheEntry{std::move(items), m_clock()});
        m_deviceKeys[deviceId].insert(key);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<> MTPFileCache::invalidate(QUuid deviceId)
{
    auto job = [this, deviceId] {
        const auto it = m_deviceKeys.find(deviceId);
        if (it == m_deviceKeys.end())
            return;
        for (const QString& key : std::as_const(*it))
            m_entries.remove(key);
        m_deviceKeys.erase(it);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<> MTPFileCache::invalidateAll()
{
    auto job = [this] {
        m_entries.clear();
        m_deviceKeys.clear();
    };
    co_await m_executor.run(std::move(job));
}

} // namespace dravon
