#include "device/SafeWriteCoordinator.h"

#include "device/GarminDeviceServiceError.h"
#include "platform/AtomicFileWrite.h"
#include "platform/StandardOutput.h"
#include "platform/UuidText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace wl {

namespace {

using Stage = SafeWriteTransaction::Stage;

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Throws std::filesystem::filesystem_error with the file system's reason.
void copyFile(const QString& source, const QString& destination)
{
    std::filesystem::copy_file(fsPath(source), fsPath(destination), std::filesystem::copy_options::overwrite_existing);
}

void removeQuietly(const QString& path)
{
    std::error_code ignored;
    std::filesystem::remove(fsPath(path), ignored);
}

std::optional<quint64> fileSize(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return quint64(info.size());
}

} // namespace

SafeWriteCoordinator::SafeWriteCoordinator(dravon::MTPClient client, std::shared_ptr<TransactionJournal> journal,
    std::shared_ptr<dravon::MTPTemporaryFileManager> tempFileManager, quint64 largeFileThreshold,
    QString backupDirectory)
    : m_client(std::move(client))
    , m_journal(std::move(journal))
    , m_tempFileManager(std::move(tempFileManager))
    , m_largeFileThreshold(largeFileThreshold)
    , m_backupDirectory(std::move(backupDirectory))
{
}

QString SafeWriteCoordinator::backupPath(const QString& backupDirectory, const SafeWriteTransaction& transaction)
{
    // One folder per write: two writes of files with the same name never share a backup.
    return QDir(QDir(backupDirectory).filePath(uuidText(transaction.id)))
        .filePath(transaction.filename + QStringLiteral(".bak"));
}

void SafeWriteCoordinator::record(Stage stage)
{
    m_transaction.stage = stage;
    m_journal->upsert(m_transaction);
}

QCoro::Task<QString> SafeWriteCoordinator::stageForUpload(QString source, QString name)
{
    const QString staged = co_await m_tempFileManager->createTemporaryFile(name);
    copyFile(source, staged);
    co_return staged;
}

QCoro::Task<quint32> SafeWriteCoordinator::performSafeWrite(QString localFilePath, quint32 originalObjectId,
    quint32 storageId, quint32 parentId, dravon::MTPDevice device, bool isCriticalFile)
{
    const std::shared_ptr<dravon::MTPSession> session = m_client.session();
    const QString fileName = QFileInfo(localFilePath).fileName();
    const QString canaryName = fileName + QStringLiteral(".tmp");
    const QString deviceBackupName = fileName + QStringLiteral(".bak");

    m_transaction = SafeWriteTransaction {};
    m_transaction.id = QUuid::createUuid();
    m_transaction.deviceId = device.serialNumber();
    m_transaction.filename = fileName;
    m_transaction.parentId = parentId;
    m_transaction.storageId = storageId;
    m_transaction.originalObjectId = originalObjectId;
    m_transaction.stage = Stage::started;
    m_transaction.timestamp = QDateTime::currentDateTimeUtc();
    m_journal->upsert(m_transaction);
    printLine(QStringLiteral("[SafeWrite] Started transaction for ") + fileName);

    const quint32 canaryId = co_await preflightCanary(localFilePath, canaryName, storageId, parentId);
    record(Stage::canaryUploaded);
    m_transaction.canaryObjectId = canaryId;
    m_journal->upsert(m_transaction);

    // Local backup. The object is looked up afresh first: its id must still name this file,
    // and the backup must hold as many bytes as the listing reports.
    const QString backup = backupPath(m_backupDirectory, m_transaction);
    quint64 originalSize = 0;
    {
        std::exception_ptr failure;
        try {
            const std::vector<dravon::MTPFile> entries = co_await session->listFiles(storageId, parentId);
            const dravon::MTPFile* original = nullptr;
            for (const dravon::MTPFile& entry : entries) {
                if (entry.objectId() == originalObjectId)
                    original = &entry;
            }
            if (!original || original->isDirectory() || original->name() != fileName)
                throw std::runtime_error(QStringLiteral("The object %1 no longer names %2 on the device.")
                                             .arg(originalObjectId)
                                             .arg(fileName)
                                             .toStdString());
            originalSize = original->size();
            if (QFileInfo::exists(backup) || QFileInfo(backup).isSymLink())
                std::filesystem::remove(fsPath(backup));
            if (!QDir().mkpath(QFileInfo(backup).path()))
                throw std::runtime_error(
                    QStringLiteral("The folder %1 could not be created.").arg(QFileInfo(backup).path()).toStdString());
            co_await session->download(originalObjectId, backup, true);
            if (fileSize(backup) != originalSize)
                throw std::runtime_error(QStringLiteral("The backup holds %1 of %2 bytes.")
                                             .arg(fileSize(backup).value_or(0))
                                             .arg(originalSize)
                                             .toStdString());
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The transaction does not record this backup yet; remove what the download left.
            removeQuietly(backup);
            QDir().rmdir(QFileInfo(backup).path());
            co_await cleanup(m_transaction);
            throw SafeWriteError(SafeWriteError::Kind::backupFailed,
                QStringLiteral("Local backup failed: ") + errorDescription(failure));
        }
    }
    record(Stage::localBackupCreated);
    m_transaction.localBackupPath = backup;
    m_journal->upsert(m_transaction);
    printLine(QStringLiteral("[SafeWrite] Local backup created at ") + backup);

    if (isCriticalFile) {
        std::exception_ptr failure;
        std::optional<dravon::MTPFile> found;
        QString staged;
        try {
            staged = co_await stageForUpload(backup, deviceBackupName);
            co_await session->upload(staged, parentId, storageId);
            found = co_await findFile(deviceBackupName, originalSize, storageId, parentId);
            if (!found)
                throw SafeWriteError(SafeWriteError::Kind::backupFailed,
                    QStringLiteral("Verified upload but could not find device backup ID"));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!staged.isEmpty())
            co_await m_tempFileManager->cleanup(staged);
        if (failure) {
            co_await cleanup(m_transaction);
            throw SafeWriteError(SafeWriteError::Kind::backupFailed,
                QStringLiteral("Device backup failed for critical file: ") + errorDescription(failure));
        }
        record(Stage::deviceBackupCreated);
        m_transaction.deviceBackupObjectId = found->objectId();
        m_journal->upsert(m_transaction);
        printLine(QStringLiteral("[SafeWrite] Device backup created (id: %1)").arg(found->objectId()));
    }

    printLine(QStringLiteral("[SafeWrite] Phase 3: Critical Swap"));
    {
        std::exception_ptr failure;
        try {
            // The id is checked once more right before the delete: it must still name this
            // file, with the size that was backed up.
            const std::vector<dravon::MTPFile> entries = co_await session->listFiles(storageId, parentId);
            bool stillThere = false;
            for (const dravon::MTPFile& entry : entries) {
                if (entry.objectId() == originalObjectId)
                    stillThere = !entry.isDirectory() && entry.name() == fileName && entry.size() == originalSize;
            }
            if (!stillThere)
                throw std::runtime_error(QStringLiteral("The object %1 no longer names %2 on the device.")
                                             .arg(originalObjectId)
                                             .arg(fileName)
                                             .toStdString());
            co_await session->deleteObject(originalObjectId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            co_await cleanup(m_transaction);
            throw SafeWriteError(SafeWriteError::Kind::criticalSwapFailed,
                QStringLiteral("Delete failed: ") + errorDescription(failure));
        }
    }
    record(Stage::originalDeleted);

    const std::optional<quint64> newSize = fileSize(localFilePath);
    bool uploaded = true;
    try {
        co_await session->upload(localFilePath, parentId, storageId);
    } catch (...) {
        uploaded = false;
    }
    if (!uploaded || !newSize)
        co_return co_await recover(fileName, storageId, parentId, backup, originalSize);

    record(Stage::finalUploaded);
    const std::optional<dravon::MTPFile> found = co_await findFile(fileName, *newSize, storageId, parentId);
    if (!found) {
        // The upload said it worked, yet the file is not there complete: the old file must
        // come back, or the navigator would hold neither.
        co_return co_await recover(fileName, storageId, parentId, backup, originalSize);
    }

    record(Stage::completed);
    co_await cleanup(m_transaction);
    m_journal->remove(m_transaction.id);
    printLine(QStringLiteral("[SafeWrite] Success. New ID: %1").arg(found->objectId()));
    co_return found->objectId();
}

QCoro::Task<quint32> SafeWriteCoordinator::recover(
    QString fileName, quint32 storageId, quint32 parentId, QString backup, quint64 backupSize)
{
    printLine(QStringLiteral("[SafeWrite] CRITICAL: Final upload failed. Starting recovery."));
    const std::shared_ptr<dravon::MTPSession> session = m_client.session();
    std::exception_ptr failure;
    QString staged;
    try {
        // Whatever the failed upload left under the name is incomplete (the old file was
        // deleted before it); it goes, so that the old bytes take the name again.
        const std::vector<dravon::MTPFile> entries = co_await session->listFiles(storageId, parentId);
        for (const dravon::MTPFile& entry : entries) {
            if (!entry.isDirectory() && entry.name() == fileName)
                co_await session->deleteObject(entry.objectId());
        }
        staged = co_await stageForUpload(backup, fileName);
        co_await session->upload(staged, parentId, storageId);
        if (!co_await findFile(fileName, backupSize, storageId, parentId))
            throw std::runtime_error(QStringLiteral("%1 is not on the device with its %2 bytes after the restore.")
                                         .arg(fileName)
                                         .arg(backupSize)
                                         .toStdString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!staged.isEmpty())
        co_await m_tempFileManager->cleanup(staged);
    if (failure) {
        throw SafeWriteError(SafeWriteError::Kind::restorationFailed,
            QStringLiteral("Backup at ") + backup + QStringLiteral(". Restore Error: ") + errorDescription(failure));
    }
    printLine(QStringLiteral("[SafeWrite] Restored original from local backup."));
    // The old file is back and verified: the canary, the device backup and the local backup
    // are no longer needed. The journal keeps the entry of the failed write.
    co_await cleanup(m_transaction);
    throw SafeWriteError(
        SafeWriteError::Kind::criticalSwapFailed, QStringLiteral("Upload failed, but original was restored."));
}

QCoro::Task<quint32> SafeWriteCoordinator::preflightCanary(
    QString localFilePath, QString canaryName, quint32 storageId, quint32 parentId)
{
    const std::optional<quint64> size = fileSize(localFilePath);
    QString canary;
    QString lookFor;
    if (size && *size > m_largeFileThreshold) {
        printLine(QStringLiteral("[SafeWrite] Using small canary for large file (%1 bytes)").arg(*size));
        lookFor = QStringLiteral("canary_tiny.dat");
        canary = co_await m_tempFileManager->createTemporaryFile(lookFor);
        writeFileAtomically(canary, QByteArrayLiteral("MTP_CANARY"));
    } else {
        lookFor = canaryName;
        canary = co_await m_tempFileManager->createTemporaryFile(canaryName);
        copyFile(localFilePath, canary);
    }
    const std::optional<quint64> canarySize = fileSize(canary);

    std::exception_ptr uploadFailure;
    try {
        co_await m_client.session()->upload(canary, parentId, storageId);
    } catch (...) {
        uploadFailure = std::current_exception();
    }
    if (uploadFailure) {
        co_await m_tempFileManager->cleanup(canary);
        throw SafeWriteError(SafeWriteError::Kind::canaryFailed, errorDescription(uploadFailure));
    }

    co_await m_tempFileManager->cleanup(canary);
    const std::optional<dravon::MTPFile> found = co_await findFile(lookFor, canarySize, storageId, parentId);
    if (!found)
        throw SafeWriteError(SafeWriteError::Kind::canaryFailed, QStringLiteral("Verification missing"));
    co_return found->objectId();
}

QCoro::Task<std::optional<dravon::MTPFile>> SafeWriteCoordinator::findFile(
    QString name, std::optional<quint64> size, quint32 storageId, quint32 parentId)
{
    const std::vector<dravon::MTPFile> entries = co_await m_client.session()->listFiles(storageId, parentId);
    for (const dravon::MTPFile& entry : entries) {
        if (!entry.isDirectory() && entry.name() == name && (!size || entry.size() == *size))
            co_return entry;
    }
    co_return std::nullopt;
}

QCoro::Task<> SafeWriteCoordinator::cleanup(SafeWriteTransaction transaction)
{
    const std::shared_ptr<dravon::MTPSession> session = m_client.session();
    if (transaction.deviceBackupObjectId) {
        printLine(
            QStringLiteral("[SafeWrite] Cleaning up device backup (id: %1)").arg(*transaction.deviceBackupObjectId));
        try {
            co_await session->deleteObject(*transaction.deviceBackupObjectId);
        } catch (...) {
        }
    }
    if (transaction.canaryObjectId) {
        printLine(QStringLiteral("[SafeWrite] Cleaning up canary (id: %1)").arg(*transaction.canaryObjectId));
        try {
            co_await session->deleteObject(*transaction.canaryObjectId);
        } catch (...) {
        }
    }
    if (transaction.localBackupPath) {
        removeQuietly(*transaction.localBackupPath);
        QDir().rmdir(QFileInfo(*transaction.localBackupPath).path());
    }
}

} // namespace wl
