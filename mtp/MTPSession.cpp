/*
 * Runs the operations on one current device: listing through a cache, creating, deleting, and
 * transfers both ways. Work on the engine or the current device is queued as jobs on the session's
 * executor; cancelling goes round it, since a running transfer occupies it. Creating, deleting and
 * uploading drop the device's cached listings once they succeed, so a failure leaves them in
 * place. A download that has a limit or replaces a file is fetched to a staging path beside the
 * destination and renamed into place at the end.
 */
#include "mtp/MTPSession.h"

#include "mtp/KalamEngine.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPErrors.h"
#include "platform/SafeFileName.h"
#include "platform/SafePath.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace dravon {

namespace {

std::system_error fileSystemError(int error, const QString& path)
{
    return std::system_error(error, std::generic_category(), QFile::encodeName(path).toStdString());
}

// Where a download with overwrite is fetched before it replaces the destination: hidden
// beside it, unique per transfer, and within the file system's 255 bytes however long the
// destination's name is.
QString stagingPath(const QFileInfo& destination, const QUuid& taskId)
{
    // It lies in the destination's own folder because rename() cannot move a file across file
    // systems.
    return QDir(destination.path())
        .filePath(wl::besideName(u".", destination.fileName(), QString(u'.' + wl::uuidText(taskId) + QStringLiteral(".download"))));
}

// The bytes of the regular files in `folder` (not below it).
quint64 folderSize(const QString& folder)
{
    quint64 total = 0;
    // The folder may change during the walk, so errors do not throw: a file that cannot be
    // measured counts as 0, and a failed step ends the sum with what was added so far.
    std::error_code error;
    for (std::filesystem::directory_iterator it(QFile::encodeName(folder).toStdString(), error), end;
         !error && it != end; it.increment(error)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError)) {
            const std::uintmax_t size = it->file_size(sizeError);
            if (!sizeError)
                total += size;
        }
    }
    return total;
}

// Moves `from` to `to` unless `to` exists, atomically; errno tells why not.
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These two are taken to mean that the flag or the call is unsupported. Any other error,
    // EEXIST among them, is the answer, and errno is left for the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails just as well when the name is taken.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    // True even if the unlink failed: the destination is complete, and the old name goes with its
    // staging folder.
    return true;
}

// A download's own folder, removed with whatever is left in it.
class StagingFolder {
public:
    explicit StagingFolder(QString path)
        : m_path(std::move(path))
    {
    }
    ~StagingFolder()
    {
        // Takes the error of a failed removal, which must not be thrown out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(m_path).toStdString(), ignored);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

private:
    QString m_path;
};

// Looks at the size of a download's folder while the engine writes into it, and calls
// `passed` once, at once, when it holds more than `limit` bytes. The engine reports nothing
// while it transfers, so its folder is looked at every few milliseconds.
class FolderSizeWatch {
public:
    // `passed` is called on the watching thread with m_mutex held, so it must not call stop(),
    // which needs that lock and joins that thread.
    FolderSizeWatch(QString folder, quint64 limit, std::function<void()> passed)
        : m_folder(std::move(folder))
        , m_limit(limit)
        , m_passed(std::move(passed))
        , m_thread([this] { watch(); })
    {
    }
    ~FolderSizeWatch() { stop(); }
    FolderSizeWatch(const FolderSizeWatch&) = delete;
    FolderSizeWatch& operator=(const FolderSizeWatch&) = delete;

    // Can be called again, as the destructor does after an explicit stop. Once it returns,
    // `passed` is not called any more and passedLimit() is final.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool passedLimit() const { return m_passedLimit.load(); }

private:
    void watch()
    {
        constexpr std::chrono::milliseconds interval { 10 };
        std::unique_lock lock(m_mutex);
        // Sleeps with the mutex released. It gives false after 10 ms without a stop, which is the
        // time to look, and true as soon as m_stopped is seen.
        while (!m_wake.wait_for(lock, interval, [this] { return m_stopped; })) {
            if (folderSize(m_folder) > m_limit) {
                // Set before the callback, so that when the cancelled download fails the flag
                // already tells why.
                m_passedLimit = true;
                m_passed();
                return;
            }
        }
    }

    QString m_folder;
    quint64 m_limit;
    std::function<void()> m_passed;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false; // under m_mutex
    std::atomic<bool> m_passedLimit { false };
    std::thread m_thread; // last: it starts once the rest is made
};

} // namespace

// Marks a task as the running transfer while the object lives, so the mark is cleared on every way
// out of a job, exceptions included. One id is enough because transfers run one at a time on the
// executor.
class MTPSession::RunningTransfer {
public:
    RunningTransfer(MTPSession& session, const QUuid& taskId)
        : m_session(session)
    {
        std::lock_guard lock(m_session.m_transferMutex);
        m_session.m_runningTransfer = taskId;
    }
    ~RunningTransfer()
    {
        std::lock_guard lock(m_session.m_transferMutex);
        m_session.m_runningTransfer.reset();
    }
    RunningTransfer(const RunningTransfer&) = delete;
    RunningTransfer& operator=(const RunningTransfer&) = delete;

private:
    MTPSession& m_session;
};

MTPSession::MTPSession(const QString& downloadDirectory, std::shared_ptr<MTPTemporaryFileManager> temporaryFileManager,
                       KalamRuntime& runtime, MTPFileCache::Clock clock)
    : MTPSession(std::make_unique<KalamEngine>(std::make_unique<KalamBridge>(downloadDirectory, runtime)),
                 std::move(temporaryFileManager), std::move(clock))
{
}

MTPSession::MTPSession(std::unique_ptr<MTPProtocolEngine> engine,
                       std::shared_ptr<MTPTemporaryFileManager> temporaryFileManager, MTPFileCache::Clock clock)
    : m_engine(std::move(engine)), m_cache(std::move(clock)), m_temporaryFileManager(std::move(temporaryFileManager))
{
}

MTPSession::~MTPSession()
{
    // Jobs capture a bare `this`, so they must end before the members are destroyed.
    m_executor.waitForIdle();
}

// Makes a new UUID on each call, so an object listed twice from the engine gives two unequal
// MTPFile values; objectId() is what ties them together. The path is just the name.
MTPFile MTPSession::fileFrom(const MTPEngineFile& record)
{
    std::optional<QDateTime> modified;
    // A time of 0 or less is taken as no date, which formattedDate() shows as "--".
    if (record.modTime >= 1)
        modified = QDateTime::fromSecsSinceEpoch(record.modTime, QTimeZone::utc());
    const QString fileType = record.isFolder ? QStringLiteral("folder") : MTPFile::pathExtension(record.name).toUpper();
    return MTPFile(QUuid::createUuid(), record.id, record.parentId, record.storageId, record.name, record.name,
                   record.size, modified, record.isFolder, fileType, std::nullopt);
}

QCoro::Task<> MTPSession::connect(MTPDevice device)
{
    auto job = [this, device] { m_currentDevice = device; };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<std::optional<MTPDevice>> MTPSession::currentDevice()
{
    auto job = [this] { return m_currentDevice; };
    co_return co_await m_executor.run(std::move(job));
}

// The device is cleared first, so that a listing asked for afterwards fails with DeviceNotFound
// before it reaches the engine. The cache follows, and the engine's cleanup comes last.
QCoro::Task<> MTPSession::disconnect()
{
    auto step1 = [this] { m_currentDevice.reset(); };
    co_await m_executor.run(std::move(step1));
    co_await m_cache.invalidateAll();
    auto step2 = [this] { m_engine->cleanup(); };
    co_await m_executor.run(std::move(step2));
}

// The device id is read on the session's executor, the cache is asked on its own, and only a miss
// goes to the engine. Other jobs may run between these steps, so the id is read once and used for
// both lookup and store.
QCoro::Task<std::vector<MTPFile>> MTPSession::listFiles(quint32 storageId, quint32 parentId)
{
    auto step1 = [this] {
        if (!m_currentDevice)
            throw MTPError(MTPError::DeviceNotFound{});
        return m_currentDevice->id();
    };
    const QUuid deviceId = co_await m_executor.run(std::move(step1));
    if (std::optional<std::vector<MTPFile>> cached = co_await m_cache.get(deviceId, storageId, parentId))
        co_return std::move(*cached);
    auto step2 = [this, storageId, parentId] {
        std::vector<MTPFile> result;
        for (const MTPEngineFile& record : m_engine->listFiles(storageId, parentId))
            result.push_back(fileFrom(record));
        return result;
    };
    std::vector<MTPFile> files = co_await m_executor.run(std::move(step2));
    co_await m_cache.set(files, deviceId, storageId, parentId);
    co_return files;
}

// Skips the cache lookup but still stores the result, so later listFiles() calls get the new
// listing.
QCoro::Task<std::vector<MTPFile>> MTPSession::listFilesFresh(quint32 storageId, quint32 parentId)
{
    auto step1 = [this] {
        if (!m_currentDevice)
            throw MTPError(MTPError::DeviceNotFound{});
        return m_currentDevice->id();
    };
    const QUuid deviceId = co_await m_executor.run(std::move(step1));
    auto step2 = [this, storageId, parentId] {
        std::vector<MTPFile> result;
        for (const MTPEngineFile& record : m_engine->listFiles(storageId, parentId))
            result.push_back(fileFrom(record));
        return result;
    };
    std::vector<MTPFile> files = co_await m_executor.run(std::move(step2));
    co_await m_cache.set(files, deviceId, storageId, parentId);
    co_return files;
}

QCoro::Task<std::vector<MTPFile>> MTPSession::getRootFiles(MTPDevice device)
{
    auto job = [this, device] {
        // Tested before m_currentDevice is set, so a device without storage leaves the previous
        // one current; front() below also needs a non-empty list.
        if (device.storageInfo().empty())
            throw MTPFileSystemError(MTPFileSystemError::StorageNotFound{0});
        m_currentDevice = device;
        return device.storageInfo().front().storageId();
    };
    const quint32 storageId = co_await m_executor.run(std::move(job));
    co_return co_await listFiles(storageId, MTPConfiguration::rootDirectoryId);
}

QCoro::Task<std::vector<MTPFile>> MTPSession::getChildrenFiles(MTPDevice device, MTPFile parent)
{
    auto job = [this, device] { m_currentDevice = device; };
    co_await m_executor.run(std::move(job));
    co_return co_await listFiles(parent.storageId(), parent.objectId());
}

// Drops all folders of the device rather than one, because deleteObject() has no parent id to name
// a folder by.
QCoro::Task<> MTPSession::invalidateCurrentDevice()
{
    auto job = [this]() -> std::optional<QUuid> {
        return m_currentDevice ? std::optional<QUuid>(m_currentDevice->id()) : std::nullopt;
    };
    const std::optional<QUuid> deviceId = co_await m_executor.run(std::move(job));
    if (deviceId)
        co_await m_cache.invalidate(*deviceId);
}

QCoro::Task<quint32> MTPSession::createFolder(quint32 storageId, quint32 parentId, QString name)
{
    auto job = [this, storageId, parentId, name] {
        const quint32 result = m_engine->createFolder(storageId, parentId, name);
        // Both values are taken as failure and never returned as a folder's id.
        if (result == 0 || result == 0xFFFFFFFFu)
            throw MTPFileSystemError(MTPFileSystemError::InvalidFileName{name, QStringLiteral("Create folder failed")});
        return result;
    };
    const quint32 id = co_await m_executor.run(std::move(job));
    co_await invalidateCurrentDevice();
    co_return id;
}

QCoro::Task<> MTPSession::deleteObject(quint32 objectId)
{
    auto job = [this, objectId] {
        // A result below 1 is taken as failure; the throw skips the invalidation below.
        if (m_engine->deleteObject(objectId) < 1)
            throw MTPFileSystemError(MTPFileSystemError::FileNotFound{objectId});
    };
    co_await m_executor.run(std::move(job));
    co_await invalidateCurrentDevice();
}

// Makes its own task id, which runningTransferTaskId() gives while the transfer runs, so it can
// still be cancelled.
QCoro::Task<> MTPSession::download(quint32 objectId, QString destination, bool overwrite, MTPDownloadLimit limit)
{
    QCoro::Task<> transfer
        = download(objectId, std::move(destination), overwrite, std::move(limit), QUuid::createUuid());
    co_await transfer;
}

// The checks come first, so a refusal never reaches the engine. A limited download then goes to
// downloadWithin(), one to a free path is written there directly, and one that replaces a file is
// fetched beside it and renamed over it, which keeps the old file whole until the new one has
// come.
QCoro::Task<> MTPSession::download(
    quint32 objectId, QString destination, bool overwrite, MTPDownloadLimit limit, QUuid taskId)
{
    auto job = [this, objectId, destination, overwrite, limit, taskId] {
        // A size equal to the limit passes. An object without a listed size is left to the watch
        // in downloadWithin().
        if (limit.listedSize && *limit.listedSize > limit.maxBytes)
            throw MTPDownloadTooLarge(limit, limit.listedSize);
        const QString path = wl::resolveSymbolicLinks(destination);
        const QFileInfo existing(path);
        // exists() follows links and is false for a dangling one, which still takes the name;
        // isSymLink() catches that.
        const bool occupied = existing.exists() || existing.isSymLink();
        // A folder is never replaced by a download.
        if (occupied && (!overwrite || (existing.isDir() && !existing.isSymLink())))
            throw MTPTransferError(MTPTransferError::FileAlreadyExistsAtDestination{path});
        const RunningTransfer running(*this, taskId);
        if (limit.limited()) {
            downloadWithin(objectId, path, overwrite, limit, taskId);
            return;
        }
        if (!occupied) {
            m_engine->downloadFile(objectId, path, taskId);
            return;
        }
        const QString partial = stagingPath(existing, taskId);
        try {
            m_engine->downloadFile(objectId, partial, taskId);
        } catch (...) {
            QFile::remove(partial);
            throw;
        }
        // A normal return does not prove that a file came, so this is checked before the old one
        // is replaced.
        if (!QFileInfo(partial).isFile())
            throw MTPTransferError(MTPTransferError::DownloadFailed{objectId, QStringLiteral("Download failed")});
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
            // Saved first, because removing the file may change errno.
            const int error = errno;
            QFile::remove(partial);
            throw fileSystemError(error, path);
        }
    };
    co_await m_executor.run(std::move(job));
}

// Holds the limit in two ways: the watch cancels the task while bytes come, and a last sum catches
// what passed the limit between two looks. The move to `path` comes after both, so a file refused
// for its size never appears at the destination.
void MTPSession::downloadWithin(
    quint32 objectId, const QString& path, bool overwrite, const MTPDownloadLimit& limit, const QUuid& taskId)
{
    // The engine writes the object (and any file of its own beside it) into a folder that
    // nothing else writes to, so that the folder's size is the size of what came so far.
    const QFileInfo destination(path);
    const QString folder = stagingPath(destination, taskId);
    // mkdir() fails when the name is taken, so the folder starts new and empty; 0700 keeps other
    // users out.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        throw fileSystemError(errno, folder);
    // Made only after mkdir() succeeded, so it removes no folder that was there before. It
    // outlives the watch, whose thread reads the folder.
    const StagingFolder staging(folder);
    const QString fetched = QDir(folder).filePath(destination.fileName());
    {
        // The callback runs on the watch's thread while this one is blocked in downloadFile();
        // cancelTask() is the call that the engine allows meanwhile.
        FolderSizeWatch watch(folder, limit.maxBytes, [this, taskId] { m_engine->cancelTask(taskId); });
        try {
            m_engine->downloadFile(objectId, fetched, taskId);
        } catch (...) {
            // Stopped first so that passedLimit() is final. A failure after the limit was passed
            // is reported as too large; any other keeps the engine's error.
            watch.stop();
            if (watch.passedLimit())
                throw MTPDownloadTooLarge(limit, std::nullopt);
            throw;
        }
        watch.stop();
        // The engine may have ended before the watch saw the last bytes.
        if (watch.passedLimit() || folderSize(folder) > limit.maxBytes)
            throw MTPDownloadTooLarge(limit, std::nullopt);
    }
    if (!QFileInfo(fetched).isFile())
        throw MTPTransferError(MTPTransferError::DownloadFailed{objectId, QStringLiteral("Download failed")});
    const QByteArray from = QFile::encodeName(fetched);
    const QByteArray to = QFile::encodeName(path);
    // With overwrite, rename() replaces the file in one step. Without it, the name may have been
    // taken since download() looked, so the move itself must refuse an existing one.
    if (overwrite) {
        if (std::rename(from.constData(), to.constData()) != 0)
            throw fileSystemError(errno, path);
    } else if (!renameNoReplace(from, to)) {
        if (errno == EEXIST)
            throw MTPTransferError(MTPTransferError::FileAlreadyExistsAtDestination{path});
        throw fileSystemError(errno, path);
    }
}

// One allowed folder that holds the path is enough; an empty list allows nothing.
bool MTPSession::isPathAllowed(const QString& path)
{
    const QStringList folders = MTPConfiguration::allowedUploadDirectories();
    return std::any_of(folders.begin(), folders.end(), [&](const QString& folder) { return wl::isInside(folder, path); });
}

QCoro::Task<> MTPSession::upload(QString sourcePath, quint32 parentId, quint32 storageId)
{
    QCoro::Task<> transfer = upload(std::move(sourcePath), parentId, storageId, QUuid::createUuid());
    co_await transfer;
}

// The order of the checks decides which error is seen: a missing file is reported before its size,
// and the size before the folder rule. The engine is called only when all have passed.
QCoro::Task<> MTPSession::upload(QString sourcePath, quint32 parentId, quint32 storageId, QUuid taskId)
{
    auto job = [this, sourcePath, parentId, storageId, taskId] {
        const QString& p = sourcePath;
        const QFileInfo info(p);
        if (!info.exists())
            throw MTPTransferError(MTPTransferError::UploadFailed{p, QStringLiteral("File not found")});
        if (info.isDir())
            throw MTPTransferError(MTPTransferError::UploadFailed{p, QStringLiteral("Directories are not supported")});
        struct stat attributes {};
        if (::stat(QFile::encodeName(p).constData(), &attributes) != 0)
            throw fileSystemError(errno, p);
        if (attributes.st_size < 0)
            throw MTPTransferError(MTPTransferError::UploadFailed{p, QStringLiteral("File size unavailable")});
        const quint64 size = quint64(attributes.st_size);
        if (size > MTPConfiguration::maxFileSize)
            throw MTPTransferError(MTPTransferError::FileTooLarge{size, MTPConfiguration::maxFileSize});
        // Uses the free space recorded with the current device and does not ask the engine.
        // Without a device, or when the storage is not in its list, this check does not apply.
        if (m_currentDevice) {
            for (const MTPStorage& storage : m_currentDevice->storageInfo()) {
                if (storage.storageId() != storageId)
                    continue;
                if (storage.freeSpace() < size)
                    throw MTPTransferError(MTPTransferError::InsufficientStorage{size, storage.freeSpace()});
                break;
            }
        }
        if (!isPathAllowed(p))
            throw MTPFileSystemError(MTPFileSystemError::PermissionDenied{});
        const RunningTransfer running(*this, taskId);
        if (m_engine->uploadFile(p, parentId, storageId, taskId) < 1)
            throw MTPTransferError(MTPTransferError::UploadFailed{p, QStringLiteral("Upload failed")});
    };
    co_await m_executor.run(std::move(job));
    co_await invalidateCurrentDevice();
}

QCoro::Task<> MTPSession::refreshStorage(quint32 storageId)
{
    auto job = [this, storageId] {
        if (m_engine->refreshStorage(storageId) < 1)
            throw MTPError(MTPError::DeviceBusy{});
    };
    co_await m_executor.run(std::move(job));
}

// Resets the engine's cache, not m_cache, whose listings stay until they age or are invalidated.
QCoro::Task<> MTPSession::resetDeviceCache()
{
    auto job = [this] {
        if (m_engine->resetDeviceCache() < 1)
            throw MTPError(MTPError::DeviceBusy{});
    };
    co_await m_executor.run(std::move(job));
}

// Calls the engine directly, because a job on m_executor would wait behind the very transfer it is
// to stop.
QCoro::Task<> MTPSession::cancelTransfer(QUuid taskId)
{
    m_engine->cancelTask(taskId);
    co_return;
}

// Has a mutex of its own, so it can be asked while a transfer occupies the executor. Empty when
// none runs.
std::optional<QUuid> MTPSession::runningTransferTaskId() const
{
    std::lock_guard lock(m_transferMutex);
    return m_runningTransfer;
}

} // namespace dravon
