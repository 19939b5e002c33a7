#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QUuid>

#include <tuple>
#include <optional>

namespace wl {

// Names of custom symbols for list rows, read straight from the library's index so
// that rows need not await the store. The index is read again only when its
// modification time changes. The application keeps one, on the GUI thread.
class CustomSymbolNameCache {
public:
    // Empty: the index of the default custom symbol library.
    explicit CustomSymbolNameCache(QString indexPath = {});

    // Never fails: a missing index gives no names; an unreadable one keeps the names
    // read last time, and the next call tries again.
    std::optional<QString> name(const QUuid& id);

private:
    void refresh();

    const QString m_indexPath;
    QMutex m_lock;
    QHash<QUuid, QString> m_names;
    // Which file the names were read from: the index is replaced by a rename, so the file
    // number tells a new index even when two saves fall in the same clock tick.
    using FileStamp = std::tuple<quint64, qint64, qint64, qint64>; // inode, mtime s, mtime ns, size
    std::optional<FileStamp> m_cachedStamp;
};

} // namespace wl
