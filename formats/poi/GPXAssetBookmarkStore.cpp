/*
 * Keeps the bookmarks in a map in memory and mirrors that map into the settings. The constructor
 * loads it once; afterwards storeBookmark() and removeBookmark() change the map first and then
 * write it out whole through persist(). resolveAccess() finds an entry by the key that folderKey()
 * gives and tests the stored path against the file system at every call, so its answer holds for
 * that moment only. A lookup can also change the store, as a bookmark that no longer resolves is
 * removed on the way.
 */
#include "formats/poi/GPXAssetBookmarkStore.h"

#include "platform/SafePath.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/StandardOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

namespace wl {

namespace {

const QString logTag = QStringLiteral("[GPXAssetBookmarkStore] ");

QString localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

GPXAssetBookmarkStore::GPXAssetBookmarkStore(Settings& settings)
    : m_settings(settings)
{
    const QVariant stored = m_settings.value(SettingsKeys::generatePOIAssetBookmarks);
    const QVariantMap map = stored.toMap();
    // Values of another type are skipped, and the next persist() drops them from the settings too,
    // since it writes only what is in the map.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QByteArray)
            m_bookmarks.insert(it.key(), it.value().toByteArray());
    }
}

QString GPXAssetBookmarkStore::folderKey(const QUrl& folder)
{
    const QString path = localPath(folder);
    return path.isEmpty() ? folder.toString() : resolveSymbolicLinks(path);
}

std::optional<QUrl> GPXAssetBookmarkStore::resolveAccess(const QUrl& folder)
{
    const QString key = folderKey(folder);
    const auto found = m_bookmarks.constFind(key);
    if (found == m_bookmarks.cend())
        return std::nullopt;

    const QString path = QString::fromUtf8(*found);
    // The bytes come from the settings, so they are checked before use as a path: a relative one
    // would be looked up from the working directory.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0))) {
        printLine(logTag + QStringLiteral("Failed to resolve bookmark for ") + key
            + QStringLiteral(": The bookmark data is not a folder path. \u2014 clearing."));
        removeBookmark(key);
        return std::nullopt;
    }
    const QFileInfo info(path);
    // A bookmark names the folder's real path: when nothing, or no folder, is there any
    // more, it does not resolve at all.
    if (!info.exists() || !info.isDir()) {
        const QString reason = info.exists()
            ? QStringLiteral("The item at ") + path + QStringLiteral(" is not a folder.")
            : QStringLiteral("The folder ") + path + QStringLiteral(" does not exist.");
        printLine(logTag + QStringLiteral("Failed to resolve bookmark for ") + key + QStringLiteral(": ") + reason
            + QStringLiteral(" \u2014 clearing."));
        removeBookmark(key);
        return std::nullopt;
    }
    // Reading lists the folder's names, but opening a file in it needs the execute (search)
    // permission as well.
    if (!info.isReadable() || !info.isExecutable()) {
        printLine(
            logTag + QStringLiteral("startAccessingSecurityScopedResource() denied for ") + key + QStringLiteral("."));
        return std::nullopt;
    }
    return QUrl::fromLocalFile(path);
}

void GPXAssetBookmarkStore::storeBookmark(const QUrl& folder)
{
    const QString path = localPath(folder);
    if (path.isEmpty())
        throw GPXAssetBookmarkError(
            QStringLiteral("Only folders on this computer can be remembered: ") + folder.toString());
    if (!QFileInfo(path).isDir())
        throw GPXAssetBookmarkError(QStringLiteral("The folder “") + path + QStringLiteral("” does not exist."));
    const QString key = folderKey(folder);
    // Key and value hold the same path, the value as the UTF-8 that resolveAccess() decodes.
    m_bookmarks.insert(key, key.toUtf8());
    persist();
}

void GPXAssetBookmarkStore::removeBookmark(const QString& key)
{
    // An unknown key causes no write to the settings.
    if (m_bookmarks.remove(key) > 0)
        persist();
}

void GPXAssetBookmarkStore::persist()
{
    QVariantMap map;
    for (auto it = m_bookmarks.cbegin(); it != m_bookmarks.cend(); ++it)
        map.insert(it.key(), it.value());
    m_settings.setValue(SettingsKeys::generatePOIAssetBookmarks, map);
}

} // namespace wl
