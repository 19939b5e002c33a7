/*
 * Checks a chosen folder, saves its canonical path in the settings and mirrors it in memory. The
 * settings outlive this object, while the bookmark data and path in use start out empty each time.
 */
#include "device/VolumeBookmarkManager.h"

#include "device/VolumeBookmarkError.h"
#include "platform/SettingsKeys.h"

#include <QFileInfo>

namespace wl {

VolumeBookmarkManager::VolumeBookmarkManager(Settings& settings)
    : m_settings(settings)
{
}

void VolumeBookmarkManager::saveBookmark(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty when nothing exists there; a plain file is refused too. Throwing
    // here leaves settings and members untouched.
    if (canonical.isEmpty() || !info.isDir())
        throw VolumeBookmarkError(path);
    const QByteArray bookmark = canonical.toUtf8();
    m_settings.setValue(SettingsKeys::zumoVolumeBookmark, bookmark);
    m_currentBookmarkData = bookmark;
    // Keeps the path as the caller gave it, so for a symbolic link it differs from the bookmark.
    m_currentURL = path;
}

bool VolumeBookmarkManager::hasSavedBookmark() const
{
    return m_settings.data(SettingsKeys::zumoVolumeBookmark).has_value();
}

void VolumeBookmarkManager::stopAccessing()
{
    m_currentURL.reset();
}

void VolumeBookmarkManager::clearBookmark()
{
    if (m_settings.contains(SettingsKeys::zumoVolumeBookmark))
        m_settings.remove(SettingsKeys::zumoVolumeBookmark);
    stopAccessing();
    m_currentBookmarkData.reset();
}

} // namespace wl
