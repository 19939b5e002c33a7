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

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <system_error>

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
    return QDir(destination.path())
        .filePath(wl::besideName(u".", destination.fileName(), QString(u'.' + wl::uuidText(taskId) + QStringLiteral(".download"))));
}

} // namespace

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
    m_executor.waitForIdle();
}

MTPFile MTPSession::fileFrom(const MTPEngineFile& record)
{
    std::optional<QDateTime> modified;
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

QCoro::Task<> MTPSession::disconnect()
{
    auto step1 = [this] { m_currentDevice.reset(); };
    co_await m_executor.run(std::move(step1));
    co_await m_cache.invalidateAll();
    auto step2 = [this] { m_engine->cleanup(); };
    co_await m_executor.run(std::move(step2));
}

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
        if (m_engine->deleteObject(objectId) < 1)
            throw MTPFileSystemError(MTPFileSystemError::FileNotFound{objectId});
    };
    co_await m_executor.run(std::move(job));
    co_await invalidateCurrentDevice();
}

QCoro::Task<> MTPSession::download(quint32 objectId, QString destination, bool overwrite)
{
    QCoro::Task<> transfer = download(objectId, std::move(destination), overwrite, QUuid::createUuid());
    co_await transfer;
}

QCoro::Task<> MTPSession::download(quint32 objectId, QString destination, bool overwrite, QUuid taskId)
{
    auto job = [this, objectId, destination, overwrite, taskId] {
        const QString path = wl::resolveSymbolicLinks(destination);
        const QFileInfo existing(path);
        const bool occupied = existing.exists() || existing.isSymLink();
        // A folder is never replaced by a download.
        if (occupied && (!overwrite || (existing.isDir() && !existing.isSymLink())))
            throw MTPTransferError(MTPTransferError::FileAlreadyExistsAtDestination{path});
        const RunningTransfer running(*this, taskId);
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
        if (!QFileInfo(partial).isFile())
            throw MTPTransferError(MTPTransferError::DownloadFailed{objectId, QStringLiteral("Download failed")});
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
            const int error = errno;
            QFile::remove(partial);
            throw fileSystemError(error, path);
        }
    };
    co_await m_executor.run(std::move(job));
}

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

QCoro::Task<> MTPSession::resetDeviceCache()
{
    auto job = [this] {
        if (m_engine->resetDeviceCache() < 1)
            throw MTPError(MTPError::DeviceBusy{});
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<> MTPSession::cancelTransfer(QUuid taskId)
{
    m_engine->cancelTask(taskId);
    co_return;
}

std::optional<QUuid> MTPSession::runningTransferTaskId() const
{
    std::lock_guard lock(m_transferMutex);
    return m_runningTransfer;
}

} // namespace dravon
