/*
 * Looks up a symbol's name in a table read from the index file, after checking with stat whether
 * the file is still the one the table came from. While it is, a lookup costs one stat and one hash
 * search. Otherwise the table is rebuilt whole and stored together with the file's stamp. One
 * mutex covers the check, the rebuild and the search.
 */
#include "symbols/CustomSymbolNameCache.h"

#include "platform/StrictJson.h"
#include "platform/UuidText.h"
#include "platform/WindowThread.h"
#include "symbols/CustomSymbolStore.h"

#include <QFile>
#include <QJsonArray>

#include <sys/stat.h>

namespace wl {

CustomSymbolNameCache::CustomSymbolNameCache(QString indexPath)
    : m_indexPath(indexPath.isEmpty() ? CustomSymbolStore::defaultStorageDirectory() + QStringLiteral("/index.json")
                                      : std::move(indexPath))
{
}

std::optional<QString> CustomSymbolNameCache::name(const QUuid& id)
{
    const QMutexLocker locker(&m_lock);
    refresh();
    const auto it = m_names.constFind(id);
    if (it == m_names.constEnd())
        return std::nullopt;
    return *it;
}

void CustomSymbolNameCache::refresh()
{
    struct stat info {};
    if (::stat(QFile::encodeName(m_indexPath).constData(), &info) != 0) {
        // Dropping the stamp with the names makes the file be read when it comes back, even if its
        // stamp is the same as before.
        m_names.clear();
        m_cachedStamp.reset();
        return;
    }
    // Taken before the read: should the file be replaced in between, the newer names are stored
    // under the older stamp and the next call reads again.
    const FileStamp stamp{quint64(info.st_ino), qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec),
                          qint64(info.st_size)};
    if (m_cachedStamp == stamp)
        return;

    QString error;
    const WindowThreadReadAllowed allowed(WindowThreadRead::customSymbolNames);
    const std::optional<QByteArray> read = CustomSymbolIndex::readFile(m_indexPath, error);
    if (!read)
        return;
    const QByteArray& bytes = *read;
    // Filled apart from m_names, so a bad record halfway through leaves the previous names and
    // stamp in place.
    QHash<QUuid, QString> names;
    try {
        // Only the entries matter here; the rest of the index is not checked.
        const QJsonObject root = json::parseObject(bytes);
        const QJsonArray entries = json::requireArray(root, QStringLiteral("entries"));
        for (const QJsonValue& value : entries) {
            const CustomSymbolEntry entry
                = CustomSymbolEntry::fromJson(json::toObject(value, QStringLiteral("entries")));
            // A hand-edited index may repeat an id; the first entry keeps its name.
            if (!names.contains(entry.id))
                names.insert(entry.id, entry.name);
        }
    } catch (const JsonDecodeError&) {
        return;
    }
    m_names = std::move(names);
    m_cachedStamp = stamp;
}

} // namespace wl
