#pragma once

#include "mtp/DravonExport.h"
#include "mtp/KalamRuntime.h"
#include "mtp/MTPDevice.h"
#include "mtp/MTPDownloadLimit.h"
#include "mtp/MTPFile.h"
#include "mtp/MTPFileCache.h"
#include "mtp/MTPProtocolEngine.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "platform/SerialExecutor.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace dravon {

// Work on one connected device: list, create folders, delete, download, upload. Its
// operations run one at a time on its own executor, and engine calls block that executor
// (never the caller). While awaiting its cache, other calls on the session may run. The
// session must outlive the tasks it hands out.
class DRAVON_EXPORT MTPSession {
public:
    // Builds its own bridge and engine for the download folder.
    MTPSession(const QString& downloadDirectory, std::shared_ptr<MTPTemporaryFileManager> temporaryFileManager,
               KalamRuntime& runtime = KalamRuntime::shared(), MTPFileCache::Clock clock = {});
    MTPSession(std::unique_ptr<MTPProtocolEngine> engine, std::shared_ptr<MTPTemporaryFileManager> temporaryFileManager,
               MTPFileCache::Clock clock = {});
    ~MTPSession();

    std::shared_ptr<MTPTemporaryFileManager> temporaryFileManager() const { return m_temporaryFileManager; }

    QCoro::Task<> connect(MTPDevice device);
    // The device the session is connected to, if any.
    QCoro::Task<std::optional<MTPDevice>> currentDevice();
    // Forgets the device, drops every cached listing, then releases the engine's leftovers.
    QCoro::Task<> disconnect();
    QCoro::Task<std::vector<MTPFile>> listFiles(quint32 storageId, quint32 parentId);
    // Asks the engine even when the folder's listing is cached, and caches the answer: for
    // checks that must see the device as it is now (an id before it is deleted).
    QCoro::Task<std::vector<MTPFile>> listFilesFresh(quint32 storageId, quint32 parentId);
    QCoro::Task<std::vector<MTPFile>> getRootFiles(MTPDevice device);
    QCoro::Task<std::vector<MTPFile>> getChildrenFiles(MTPDevice device, MTPFile parent);
    QCoro::Task<quint32> createFolder(quint32 storageId, quint32 parentId, QString name);
    QCoro::Task<> deleteObject(quint32 objectId);
    // With `overwrite`, the object is fetched into a file beside the destination that
    // replaces the destination only once the engine succeeded: a failure keeps the old file.
    //
    // Every download names the limit of its kind of file. One whose listed size is above it
    // fails with MTPDownloadTooLarge before the engine is asked; one that grows past it while
    // it comes is cancelled, fails the same way, and what came of it is removed. Such a
    // download is fetched into a folder of its own beside the destination, whose size is
    // watched while the engine writes there.
    QCoro::Task<> download(quint32 objectId, QString destination, bool overwrite, MTPDownloadLimit limit);
    // As above under the caller's task id, so that the caller can cancel the transfer
    // (cancelTransfer) without asking for its id first.
    QCoro::Task<> download(
        quint32 objectId, QString destination, bool overwrite, MTPDownloadLimit limit, QUuid taskId);
    QCoro::Task<> upload(QString sourcePath, quint32 parentId, quint32 storageId);
    QCoro::Task<> upload(QString sourcePath, quint32 parentId, quint32 storageId, QUuid taskId);
    QCoro::Task<> refreshStorage(quint32 storageId);
    QCoro::Task<> resetDeviceCache();
    // Goes to the engine at once, from the caller's thread, even while a transfer occupies the
    // session's executor: waiting behind the transfer would cancel it only once it is over.
    QCoro::Task<> cancelTransfer(QUuid taskId);
    // The task id of the download or upload inside the engine now; safe from any thread.
    std::optional<QUuid> runningTransferTaskId() const;

    // True when the (canonical) path lies inside one of the allowed upload folders,
    // compared component by component.
    static bool isPathAllowed(const QString& path);

private:
    static MTPFile fileFrom(const MTPEngineFile& record);
    // Marks a transfer as running for as long as it lives.
    class RunningTransfer;
    QCoro::Task<> invalidateCurrentDevice();
    // The limited download of `download`, on the executor.
    void downloadWithin(quint32 objectId, const QString& path, bool overwrite, const MTPDownloadLimit& limit,
        const QUuid& taskId);

    std::unique_ptr<MTPProtocolEngine> m_engine;
    MTPFileCache m_cache;
    std::optional<MTPDevice> m_currentDevice;
    std::shared_ptr<MTPTemporaryFileManager> m_temporaryFileManager;
    mutable std::mutex m_transferMutex;
    std::optional<QUuid> m_runningTransfer; // under m_transferMutex
    wl::SerialExecutor m_executor { QStringLiteral("MTPSession") };
};

} // namespace dravon
