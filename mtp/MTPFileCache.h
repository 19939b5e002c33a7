#pragma once

#include "mtp/DravonExport.h"
#include "mtp/MTPFile.h"
#include "platform/SerialExecutor.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace dravon {

// The folder listings one session fetched, kept for a minute and keyed by device,
// storage and folder. Its operations run one at a time on its own executor.
class DRAVON_EXPORT MTPFileCache {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr double maxAge = 60.0;

    // Without a clock, the system clock.
    explicit MTPFileCache(Clock clock = {});

    // "<DEVICE UUID>-<storage id>-<parent id>".
    static QString cacheKey(const QUuid& deviceId, quint32 storageId, quint32 parentId);

    // The listing stored at most 60 s ago (a clock set back counts as fresh); a stale one is dropped.
    QCoro::Task<std::optional<std::vector<MTPFile>>> get(QUuid deviceId, quint32 storageId, quint32 parentId);
    QCoro::Task<> set(std::vector<MTPFile> items, QUuid deviceId, quint32 storageId, quint32 parentId);
    QCoro::Task<> invalidate(QUuid deviceId);
    QCoro::Task<> invalidateAll();

private:
    struct CacheEntry {
        std::vector<MTPFile> items;
        QDateTime timestamp;
    };

    Clock m_clock;
    QHash<QString, CacheEntry> m_entries;
    QHash<QUuid, QSet<QString>> m_deviceKeys;
    wl::SerialExecutor m_executor{QStringLiteral("MTPFileCache")};
};

} // namespace dravon
