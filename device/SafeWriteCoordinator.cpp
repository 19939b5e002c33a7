/*
 * Replaces a file on a navigator so that a failure at any step leaves a way back to the old
 * contents. A write uploads a test file, downloads a backup, for a critical file also puts a
 * backup on the device, then deletes the original, uploads the new file and checks it in a
 * listing. The journal entry is updated between these steps, so that a later connect can settle a
 * write that was cut off. A failure goes through the settler before an error is thrown, and one
 * after the delete goes through recover(). The current transaction and the last settlement are
 * members, so one object carries one write at a time.
 */
#include "device/SafeWriteCoordinator.h"

#include "device/GarminDeviceServiceError.h"
#include "mtp/MTPErrors.h"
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

// Goes through the encoding Qt itself uses for file names, so that both libraries address the same
// file.
std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Throws std::filesystem::filesystem_error with the file system's reason.
void copyFile(const QString& source, const QString& destination)
{
    std::filesystem::copy_file(fsPath(source), fsPath(destination), std::filesystem::copy_options::overwrite_existing);
}

// No value for a missing path or a folder, which keeps them apart from an empty file of size 0.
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
    // One folder per write, the backup under the file's own name: two writes of files with
    // the same name never share a backup, and a person finds the file by its name.
    return QDir(QDir(backupDirectory).filePath(uuidText(transaction.id))).filePath(transaction.filename);
}

// The tag ties the name to its transaction, so the test file does not collide with the file being
// written. With the tag 1a2b3c4d, "Route.gpx" is tested as "Route.gpx.1a2b3c4d.tmp", or as
// "canary_1a2b3c4d.dat" when it is large.
QString SafeWriteCoordinator::canaryNameFor(const QString& fileName, const QUuid& id, bool large)
{
    const QString tag = uuidTextLower(id).left(8);
    return large ? QStringLiteral("canary_%1.dat").arg(tag) : fileName + QStringLiteral(".%1.tmp").arg(tag);
}

// Called once the step named by the stage has returned. An interruption in between leaves the
// journal one stage behind the device, not ahead of it.
void SafeWriteCoordinator::record(Stage stage)
{
    m_transaction.stage = stage;
    m_journal->upsert(m_transaction);
}

// Copies the source to a temporary file created under the wanted name, because the upload is given
// only a path and the result is later looked up by that name. The caller cleans up the returned
// path.
QCoro::Task<QString> SafeWriteCoordinator::stageForUpload(QString source, QString name)
{
    const QString staged = co_await m_tempFileManager->createTemporaryFile(name);
    copyFile(source, staged);
    co_return staged;
}

// Runs the settler on the current transaction, after a successful write as well as after a failed
// one. An error of the settler is printed and returned as text, not thrown, so the caller can
// still report its own cause. No text means only that settling ran through; what it had to keep is
// in m_settled.
QCoro::Task<std::optional<QString>> SafeWriteCoordinator::settleAfterFailure(quint32 parentId)
{
    SafeWriteSettler settler(m_client.session(), m_journal, m_tempFileManager);
    std::exception_ptr failure;
    // Reset first, so that a settler that throws does not leave the result of an earlier run
    // behind.
    m_settled = SafeWriteSettlement {};
    try {
        m_settled = co_await settler.settle(m_transaction, parentId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return std::nullopt;
    const QString text = deviceErrorText(failure);
    printLine(QStringLiteral("[SafeWrite] Left for the next connect: ") + text);
    co_return text;
}

// Returns the id of the new object, which differs in general from the original's. The local file's
// name must equal the name of the object it replaces. Up to the delete, a failure leaves the
// original in place; after it, a failed upload ends in an exception even when the old file was
// restored.
QCoro::Task<quint32> SafeWriteCoordinator::performSafeWrite(QString localFilePath, quint32 originalObjectId,
    quint32 storageId, quint32 parentId, dravon::MTPDevice device, bool isCriticalFile, QStringList folderPath)
{
    const std::shared_ptr<dravon::MTPSession> session = m_client.session();
    const QString fileName = QFileInfo(localFilePath).fileName();
    const std::optional<quint64> newSize = fileSize(localFilePath);

    m_transaction = SafeWriteTransaction {};
    m_transaction.id = QUuid::createUuid();
    m_transaction.deviceId = device.serialNumber();
    m_transaction.filename = fileName;
    m_transaction.parentId = parentId;
    m_transaction.storageId = storageId;
    m_transaction.originalObjectId = originalObjectId;
    m_transaction.stage = Stage::started;
    m_transaction.folderPath = folderPath;
    // Everything a later connect needs is recorded before the first change on the device.
    m_transaction.canaryName = canaryNameFor(fileName, m_transaction.id, newSize && *newSize > m_largeFileThreshold);
    if (isCriticalFile)
        m_transaction.deviceBackupName = fileName + QStringLiteral(".%1.bak").arg(uuidTextLower(m_transaction.id).left(8));
    m_transaction.localBackupPath = backupPath(m_backupDirectory, m_transaction);
    m_transaction.newFileSize = newSize;
    m_transaction.timestamp = QDateTime::currentDateTimeUtc();
    // Added before the entry first reaches the journal, so the entry is not there without it. As a
    // local of the coroutine it lasts through the settling calls below.
    SafeWriteSettler::InFlight running;
    running.add(m_transaction.id);
    m_journal->upsert(m_transaction);
    printLine(QStringLiteral("[SafeWrite] Started transaction for ") + fileName);
    const QString canaryName = *m_transaction.canaryName;
    const QString backup = *m_transaction.localBackupPath;

    {
        // C++ does not allow co_await inside a catch handler. The exception is therefore kept in a
        // pointer and dealt with after the handler, here and in the steps below.
        std::exception_ptr failure;
        quint32 canaryId = 0;
        try {
            canaryId = co_await preflightCanary(localFilePath, canaryName, storageId, parentId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The original has not been touched yet, so the outcome of settling is not needed and
            // the first cause is passed on.
            co_await settleAfterFailure(parentId);
            std::rethrow_exception(failure);
        }
        record(Stage::canaryUploaded);
        m_transaction.canaryObjectId = canaryId;
        // A second update, because record() stored the entry before the id was set.
        m_journal->upsert(m_transaction);
    }

    // Local backup. The object is looked up afresh first: its id must still name this file,
    // and the backup must hold as many bytes as the listing reports.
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
            // The yardstick for the rest of the write: the local backup, the device backup and the
            // original just before its delete must all have this size.
            originalSize = original->size();
            // exists() follows links and is false for one that points nowhere, so links are asked
            // about separately. Removing takes away the link itself, not its target.
            if (QFileInfo::exists(backup) || QFileInfo(backup).isSymLink())
                std::filesystem::remove(fsPath(backup));
            if (!QDir().mkpath(QFileInfo(backup).path()))
                throw std::runtime_error(
                    QStringLiteral("The folder %1 could not be created.").arg(QFileInfo(backup).path()).toStdString());
            // Whatever stands there is kept, to be put back if the write fails.
            co_await session->download(originalObjectId, backup, true, dravon::MTPDownloadLimit::none());
            // A missing backup has no size and so differs even from an original of 0 bytes.
            if (fileSize(backup) != originalSize)
                throw std::runtime_error(QStringLiteral("The backup holds %1 of %2 bytes.")
                                             .arg(fileSize(backup).value_or(0))
                                             .arg(originalSize)
                                             .toStdString());
            // Still inside the try: an exception here ends the write as a failed backup, before
            // anything was deleted.
            SafeWriteSettler::recordContents(m_transaction, localFilePath);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The stage does not say the backup is complete: settling removes what the
            // download left and never restores from it.
            co_await settleAfterFailure(parentId);
            throw SafeWriteError(SafeWriteError::Kind::backupFailed,
                QStringLiteral("Local backup failed: ") + deviceErrorText(failure));
        }
    }
    // Reached only after the byte count matched, because settling relies on this stage to know
    // that the backup may be restored from.
    record(Stage::localBackupCreated);
    printLine(QStringLiteral("[SafeWrite] Local backup created at ") + backup);

    // The device copy is made from the local backup that was just checked, so the original is not
    // read again.
    if (isCriticalFile) {
        const QString deviceBackupName = *m_transaction.deviceBackupName;
        std::exception_ptr failure;
        std::optional<dravon::MTPFile> found;
        QString staged;
        try {
            staged = co_await stageForUpload(backup, deviceBackupName);
            co_await uploadStaged(session, staged, fileName, parentId, storageId);
            // The size is part of the search: a copy that arrived cut short does not count as a
            // backup.
            found = co_await findFile(deviceBackupName, originalSize, storageId, parentId);
            if (!found)
                throw SafeWriteError(SafeWriteError::Kind::backupFailed,
                    QStringLiteral("Verified upload but could not find device backup ID"));
        } catch (...) {
            failure = std::current_exception();
        }
        // The path is declared outside the try so that the temporary copy is removed on success
        // and failure alike. It is empty when staging itself failed.
        if (!staged.isEmpty())
            co_await m_tempFileManager->cleanup(staged);
        if (failure) {
            co_await settleAfterFailure(parentId);
            throw SafeWriteError(SafeWriteError::Kind::backupFailed,
                QStringLiteral("Device backup failed for critical file: ") + deviceErrorText(failure));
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
            // Stays false when the id is not listed at all. If 2048 bytes were backed up and the
            // listing now says 4096, the file has changed since and the backup no longer matches
            // it, so the delete is not attempted.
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
            // From here until the new file is confirmed, the old contents exist only in the
            // backups. Nothing that can be checked beforehand should move below this line.
            co_await session->deleteObject(originalObjectId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // A delete that failed on the way back may still have happened: settling puts
            // the old file back when it is gone.
            co_await settleAfterFailure(parentId);
            throw SafeWriteError(SafeWriteError::Kind::criticalSwapFailed,
                QStringLiteral("Delete failed: ") + deviceErrorText(failure));
        }
    }
    record(Stage::originalDeleted);

    // A flag is enough, since recover() has to be awaited outside the handler and throws an error
    // of its own.
    bool uploaded = true;
    try {
        co_await session->upload(localFilePath, parentId, storageId);
    } catch (...) {
        uploaded = false;
    }
    // Without a known size the uploaded file could not be checked for completeness, so this case
    // goes to recovery too. recover() does not return normally; the co_return only satisfies the
    // result type.
    if (!uploaded || !newSize)
        co_return co_await recover(parentId, backup);

    record(Stage::finalUploaded);
    // If 1000 bytes were sent and the listing shows 900 under the name, nothing is found and the
    // old file is brought back.
    const std::optional<dravon::MTPFile> found = co_await findFile(fileName, *newSize, storageId, parentId);
    if (!found) {
        // The upload said it worked, yet the file is not there complete: the old file must
        // come back, or the navigator would hold neither.
        co_return co_await recover(parentId, backup);
    }

    // Must be recorded before settling, which works from the transaction's stage: until now the
    // entry describes a write whose result is unconfirmed.
    record(Stage::completed);
    // A clean-up that fails (the canary cannot be deleted) leaves the entry for the next
    // connect; the write itself has succeeded.
    co_await settleAfterFailure(parentId);
    printLine(QStringLiteral("[SafeWrite] Success. New ID: %1").arg(found->objectId()));
    co_return found->objectId();
}

// Clears the name on the device, lets the settler put the old file back, and then throws in either
// case: criticalSwapFailed when the original is back, restorationFailed with the backup's path
// when it is not.
QCoro::Task<quint32> SafeWriteCoordinator::recover(quint32 parentId, QString backup)
{
    printLine(QStringLiteral("[SafeWrite] CRITICAL: Final upload failed. Starting recovery."));
    // The session keeps every other writer away from the navigator, so whatever stands under
    // the name now is what the failed upload left: it goes first. Then the old bytes go back
    // under the file's name and are checked by a listing. On failure the entry and the backup
    // stay: the next connect tries again.
    std::optional<QString> failure;
    try {
        const std::shared_ptr<dravon::MTPSession> session = m_client.session();
        const std::vector<dravon::MTPFile> entries
            = co_await session->listFilesFresh(m_transaction.storageId, parentId);
        for (const dravon::MTPFile& entry : entries) {
            // Does not stop at the first match, so that no second file of that name remains beside
            // the restored one. Folders are left alone.
            if (!entry.isDirectory() && entry.name() == m_transaction.filename) {
                printLine(QStringLiteral("[SafeWrite] Removing what the failed upload left of ") + entry.name());
                co_await session->deleteObject(entry.objectId());
            }
        }
    } catch (...) {
        failure = deviceErrorText(std::current_exception());
        printLine(QStringLiteral("[SafeWrite] Left for the next connect: ") + *failure);
    }
    // Settling is skipped when the remains could not be cleared, since the old file would then be
    // put beside them under the same name.
    if (!failure)
        failure = co_await settleAfterFailure(parentId);
    if (failure)
        throw SafeWriteError(SafeWriteError::Kind::restorationFailed,
            QStringLiteral("Backup at ") + backup + QStringLiteral(". Restore Error: ") + *failure);
    // The settler can finish without an exception and still have kept a backup it could not put
    // back. That counts as a failed restore, and the error names the kept backup so that the user
    // can find it.
    if (!m_settled.kept.empty())
        throw SafeWriteError(SafeWriteError::Kind::restorationFailed,
            QStringLiteral("Backup at ") + m_settled.kept.front().backupPath + QStringLiteral(". Restore Error: ")
                + m_settled.message().value_or(QString()));
    printLine(QStringLiteral("[SafeWrite] Restored original from local backup."));
    throw SafeWriteError(
        SafeWriteError::Kind::criticalSwapFailed, QStringLiteral("Upload failed, but original was restored."));
}

// Prepares the local test file and returns its path, which the caller must clean up. When filling
// it fails, it is removed here, as the caller never learns the path.
QCoro::Task<QString> SafeWriteCoordinator::stageCanary(std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFiles,
    QString localFilePath, QString canaryName, quint64 largeFileThreshold)
{
    const std::optional<quint64> size = fileSize(localFilePath);
    const QString canary = co_await temporaryFiles->createTemporaryFile(canaryName);
    std::exception_ptr failure;
    try {
        // The same strict comparison that chose the name, so name and content agree. With a
        // threshold of 1000, a file of 1000 bytes is copied whole, while one of 1001 is
        // represented by the ten bytes of the marker. A file of unknown size takes the copying
        // branch, where the copy reports the reason.
        if (size && *size > largeFileThreshold) {
            printLine(QStringLiteral("[SafeWrite] Using small canary for large file (%1 bytes)").arg(*size));
            // A returned text is the reason of a failure; no value means the marker was written.
            if (const std::optional<QString> written = writeFileAtomically(canary, QByteArrayLiteral("MTP_CANARY")))
                throw std::runtime_error(written->toStdString());
        } else {
            copyFile(localFilePath, canary);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await temporaryFiles->cleanup(canary);
        std::rethrow_exception(failure);
    }
    co_return canary;
}

// Uploads a staged file, but reports a refusal under the name the user knows. Errors of other
// kinds pass through unchanged.
QCoro::Task<> SafeWriteCoordinator::uploadStaged(std::shared_ptr<dravon::MTPSession> session, QString staged,
    QString writtenName, quint32 parentId, quint32 storageId)
{
    std::optional<dravon::MTPTransferError> renamed;
    try {
        co_await session->upload(staged, parentId, storageId);
    } catch (const dravon::MTPTransferError& e) {
        // The staged file's name is the write's own (a tag and ".tmp", "canary_…", ".bak"):
        // a refusal of it is a refusal of the file the rider is writing, and names that.
        const auto* refused = e.as<dravon::MTPTransferError::UploadFailed>();
        if (!refused)
            throw;
        renamed.emplace(dravon::MTPTransferError::UploadFailed { writtenName, refused->reason });
    }
    if (renamed)
        throw *renamed;
}

// Tries out the folder with a test file while the original is still untouched, and returns that
// file's id. The copy on the device stays there and is left to the settling that follows.
QCoro::Task<quint32> SafeWriteCoordinator::preflightCanary(
    QString localFilePath, QString canaryName, quint32 storageId, quint32 parentId)
{
    const QString fileName = QFileInfo(localFilePath).fileName();
    const QString canary = co_await stageCanary(m_tempFileManager, localFilePath, canaryName, m_largeFileThreshold);
    // Measured before the clean-up below removes the local copy. For a large file this is the size
    // of the marker, not of the file itself.
    const std::optional<quint64> canarySize = fileSize(canary);

    std::exception_ptr uploadFailure;
    try {
        co_await uploadStaged(m_client.session(), canary, fileName, parentId, storageId);
    } catch (...) {
        uploadFailure = std::current_exception();
    }
    // Comes before the error is thrown, so the temporary file goes whether or not the upload
    // worked.
    co_await m_tempFileManager->cleanup(canary);
    if (uploadFailure)
        throw SafeWriteError(SafeWriteError::Kind::canaryFailed,
            QStringLiteral("The test file for %1 could not be written to the navigator: ").arg(fileName)
                + deviceErrorText(uploadFailure));

    std::optional<dravon::MTPFile> found;
    std::exception_ptr listFailure;
    try {
        found = co_await findFile(canaryName, canarySize, storageId, parentId);
    } catch (...) {
        listFailure = std::current_exception();
    }
    // Kept apart from a missing file: here the upload returned without an error, and it is the
    // check that could not be made.
    if (listFailure)
        throw SafeWriteError(SafeWriteError::Kind::canaryFailed,
            QStringLiteral("The folder could not be listed after the test file for %1 was written: ").arg(fileName)
                + deviceErrorText(listFailure));
    if (!found)
        throw SafeWriteError(SafeWriteError::Kind::canaryFailed,
            QStringLiteral("Verification missing (the test file for %1 is not in the folder after its upload)")
                .arg(fileName));
    co_return found->objectId();
}

// Returns the first file in the folder with this exact name and, if a size is given, exactly that
// size. Without a size the name alone decides. An error while listing is thrown on, so an empty
// result does mean that no entry matched.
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

} // namespace wl
