/*
 * Identifies a volume by the device and inode of its folder plus the description file found in it.
 * Opening a volume stores that identity in a process-wide table under a mutex, and later checks
 * compare the folder now at the path with the stored one. File system calls are made outside the
 * lock, so a slow volume does not hold up checks of others.
 */
#include "device/VolumeIdentity.h"

#include "platform/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <mutex>

#include <sys/stat.h>

namespace wl {

namespace {

// The recorded volumes by their cleaned path.
struct Records {
    std::mutex mutex;
    QHash<QString, VolumeIdentity> byRoot;
};

Records& records()
{
    // Built on first use; the language makes this initialization safe when several threads arrive
    // together.
    static Records instance;
    return instance;
}

QString key(const QString& root)
{
    // Makes spellings such as "/media/zumo/" and "/media/zumo" share one record. This works on the
    // text alone, so a symbolic link and its target have separate records.
    return QDir::cleanPath(root);
}

// Where the navigator keeps it, the Garmin folder, first; then the volume's root.
std::optional<QString> descriptionFile(const QString& root)
{
    QStringList folders;
    if (const std::optional<QString> garmin = findChildCaseInsensitive(root, u"Garmin");
        garmin && QFileInfo(*garmin).isDir())
        folders.append(*garmin);
    folders.append(root);
    for (const QString& folder : std::as_const(folders)) {
        // A folder bearing the file's name does not count, and the search moves on to the next
        // place.
        if (const std::optional<QString> file = findChildCaseInsensitive(folder, u"GarminDevice.xml");
            file && QFileInfo(*file).isFile())
            return file;
    }
    return std::nullopt;
}

} // namespace

std::optional<VolumeIdentity> VolumeIdentity::read(const QString& root)
{
    struct stat info { };
    // stat follows symbolic links, so a link to a folder is identified by its target.
    if (root.isEmpty() || ::stat(QFile::encodeName(root).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    VolumeIdentity identity;
    identity.m_device = quint64(info.st_dev);
    identity.m_inode = quint64(info.st_ino);
    identity.m_descriptionFile = descriptionFile(root);
    return identity;
}

std::optional<VolumeIdentity> VolumeIdentity::recordOpened(const QString& root)
{
    const std::optional<VolumeIdentity> identity = read(root);
    // When the read fails, an earlier record of this path stays and later checks still compare
    // against it.
    if (identity) {
        Records& all = records();
        const std::lock_guard lock(all.mutex);
        all.byRoot.insert(key(root), *identity);
    }
    return identity;
}

bool VolumeIdentity::isStillThere(const QString& root)
{
    std::optional<VolumeIdentity> recorded;
    {
        Records& all = records();
        const std::lock_guard lock(all.mutex);
        const auto found = all.byRoot.constFind(key(root));
        // Copied so that the lock is released before matches() goes to the disk.
        if (found != all.byRoot.cend())
            recorded = *found;
    }
    if (recorded)
        return recorded->matches(root);
    return QFileInfo(root).isDir();
}

bool VolumeIdentity::matches(const QString& root) const
{
    struct stat info { };
    if (root.isEmpty() || ::stat(QFile::encodeName(root).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Both numbers are needed, as inodes are unique only within one file system: inode 2 on device
    // 7 is not inode 2 on device 8.
    if (quint64(info.st_dev) != m_device || quint64(info.st_ino) != m_inode)
        return false;
    // The description file recorded is the one looked for: a volume emptied in place has lost it.
    return !m_descriptionFile || QFileInfo(*m_descriptionFile).isFile();
}

} // namespace wl
