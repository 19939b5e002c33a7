/*
 * Keeps two sets of paths, one for files and one for folders, and deletes what they name on
 * request. The create calls add paths to the sets, and the cleanup calls take them out again and
 * remove the items from disk. The sets have no lock: they are touched only inside jobs handed to
 * the manager's executor, and new code must do the same. Creating throws when it fails, whereas a
 * failed removal is logged and the cleanup call still finishes normally.
 */
#include "mtp/MTPTemporaryFileManager.h"

#include "mtp/MTPConfiguration.h"
#include "mtp/MTPErrors.h"
#include "platform/SafePath.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>

namespace dravon {

namespace {

// Missing parent folders are made too, and a folder that is already there is no error, so callers
// need not check first.
void createFolder(const QString& path)
{
    // Throws the file system's own error, with its reason.
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()));
}

bool exists(const QString& path)
{
    // QFileInfo::exists() follows links and is false for a link whose target is gone. The second
    // test still finds such a link, so that it can be removed.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// Removes a file or link; a folder only when it is empty. Empty result on success.
QString removeItem(const QString& path)
{
    const QFileInfo info(path);
    // isDir() is also true for a link to a folder, so links are ruled out here and go through the
    // removal by name below.
    if (info.isDir() && !info.isSymLink()) {
        if (QDir().rmdir(path))
            return {};
        return QStringLiteral("The folder could not be removed (it is not empty or not writable).");
    }
    // Removed by name, never opened: a link goes, not what it leads to.
    std::error_code error;
    // The result is false both on failure and when nothing was there; only the first sets the
    // error code, which is how the two messages are told apart.
    if (std::filesystem::remove(std::filesystem::path(QFile::encodeName(path).toStdString()), error))
        return {};
    return error ? QString::fromStdString(error.message()) : QStringLiteral("The file does not exist.");
}

// Removes a folder with everything in it. Files and links go to removeItem, so a link to a folder
// loses the link while the target keeps its contents.
QString removeTree(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return removeItem(path);
    if (QDir(path).removeRecursively())
        return {};
    return QStringLiteral("The folder could not be removed completely.");
}

} // namespace

// The base is cleaned because tracked paths are built from it and later compared as text with
// cleaned arguments: "/tmp/x/" becomes "/tmp/x".
MTPTemporaryFileManager::MTPTemporaryFileManager(std::optional<QString> baseDirectory, LineSink log)
    : m_baseDirectory(QDir::cleanPath(baseDirectory ? *baseDirectory : MTPConfiguration::mtpDownloadDirectory())),
      m_log(std::move(log))
{
}

std::shared_ptr<MTPTemporaryFileManager> MTPTemporaryFileManager::shared()
{
    static const std::shared_ptr<MTPTemporaryFileManager> manager = std::make_shared<MTPTemporaryFileManager>();
    return manager;
}

// Gives each call a folder of its own, so two files with the same name do not collide. It does not
// track the folder; the calling job does.
QString MTPTemporaryFileManager::newUuidFolder()
{
    const QString folder = QDir(m_baseDirectory).filePath(wl::uuidText(QUuid::createUuid()));
    createFolder(folder);
    return folder;
}

QCoro::Task<QString> MTPTemporaryFileManager::createTemporaryFile(QString filename)
{
    auto job = [this, filename] {
        // Checked before any folder is made, so a refused name leaves nothing on disk. Tracking
        // comes last for the same reason: if making the folder throws, neither set has changed.
        const std::optional<QString> name = wl::safeComponent(filename);
        if (!name)
            throw MTPFileSystemError(MTPFileSystemError::InvalidFileName{filename, QStringLiteral("Invalid file name")});
        const QString folder = newUuidFolder();
        const QString file = QDir(folder).filePath(*name);
        m_activeFiles.insert(file);
        m_activeDirectories.insert(folder);
        return file;
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<QString> MTPTemporaryFileManager::createTemporaryFileFlat(QString filename)
{
    auto job = [this, filename] {
        const std::optional<QString> name = wl::safeComponent(filename);
        if (!name)
            throw MTPFileSystemError(MTPFileSystemError::InvalidFileName{filename, QStringLiteral("Invalid file name")});
        createFolder(m_baseDirectory);
        // There is no UUID folder here, so the same name given twice yields the same path, which
        // the set holds once.
        const QString file = QDir(m_baseDirectory).filePath(*name);
        m_activeFiles.insert(file);
        return file;
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<QString> MTPTemporaryFileManager::createTemporaryDirectory()
{
    auto job = [this] {
        const QString folder = newUuidFolder();
        m_activeDirectories.insert(folder);
        return folder;
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<> MTPTemporaryFileManager::cleanup(QString path)
{
    auto job = [this, path = QDir::cleanPath(path)] {
        // Forgotten before the removal is tried. If that fails for a file in a UUID folder, the
        // folder stays tracked, and cleanupAll can still remove both.
        m_activeFiles.remove(path);
        if (exists(path)) {
            const QString error = removeItem(path);
            if (!error.isEmpty()) {
                log(QStringLiteral("[MTPTemporaryFileManager] Failed to cleanup %1: %2").arg(path, error));
                return;
            }
        }
        // For "/base/U/a.txt" this is "/base/U", tracked if createTemporaryFile made it. For a
        // flat file it is the base folder, which the create calls do not track, so it stays.
        const QString parent = QFileInfo(path).path();
        if (!m_activeDirectories.contains(parent))
            return;
        const QDir folder(parent);
        // Hidden and system entries count as content. A folder that is already gone passes this
        // test, so that it is forgotten below.
        if (folder.exists() && !folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            return;
        QDir().rmdir(parent);
        m_activeDirectories.remove(parent);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<> MTPTemporaryFileManager::cleanupDirectory(QString path)
{
    auto job = [this, path = QDir::cleanPath(path)] {
        m_activeDirectories.remove(path);
        // A sibling whose name merely begins the same way ("A" and "AB") is not inside.
        const QString prefix = path + u'/';
        // These files need no removal of their own, since the tree removal below takes them along.
        // erase() returns the next position, so the iterator advances only when nothing was
        // erased.
        for (auto it = m_activeFiles.begin(); it != m_activeFiles.end();) {
            if (it->startsWith(prefix))
                it = m_activeFiles.erase(it);
            else
                ++it;
        }
        if (exists(path)) {
            const QString error = removeTree(path);
            if (!error.isEmpty())
                log(QStringLiteral("[MTPTemporaryFileManager] Failed to cleanup directory %1: %2").arg(path, error));
        }
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<> MTPTemporaryFileManager::cleanupAll()
{
    auto job = [this] {
        // Files go first because flat ones lie outside the tracked folders and would otherwise
        // remain. One failure does not stop the loop, and both sets end up empty either way.
        for (const QString& file : std::as_const(m_activeFiles)) {
            if (!exists(file))
                continue;
            const QString error = removeItem(file);
            if (!error.isEmpty())
                log(QStringLiteral("[MTPTemporaryFileManager] Failed to cleanup file %1: %2").arg(file, error));
        }
        m_activeFiles.clear();
        for (const QString& folder : std::as_const(m_activeDirectories)) {
            if (!exists(folder))
                continue;
            const QString error = removeTree(folder);
            if (!error.isEmpty())
                log(QStringLiteral("[MTPTemporaryFileManager] Failed to cleanup directory %1: %2").arg(folder, error));
        }
        m_activeDirectories.clear();
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<int> MTPTemporaryFileManager::activeFileCount()
{
    // Counting on the executor means the set is never read while another operation is changing it.
    auto job = [this] { return int(m_activeFiles.size()); };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<int> MTPTemporaryFileManager::activeDirectoryCount()
{
    auto job = [this] { return int(m_activeDirectories.size()); };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<bool> MTPTemporaryFileManager::isTracking(QString path)
{
    // Answers from the sets alone, not from the disk: a path is tracked as soon as it is handed
    // out, before a file exists there.
    auto job = [this, path = QDir::cleanPath(path)] {
        return m_activeFiles.contains(path) || m_activeDirectories.contains(path);
    };
    co_return co_await m_executor.run(std::move(job));
}

} // namespace dravon
