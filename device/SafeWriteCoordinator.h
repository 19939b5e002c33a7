#pragma once

#include "device/SafeWriteError.h"
#include "device/SafeWriteSettlement.h"
#include "device/SafeWriteTransaction.h"
#include "device/TransactionJournal.h"
#include "mtp/MTPClient.h"
#include "mtp/MTPDevice.h"
#include "mtp/MTPFile.h"
#include "mtp/MTPTemporaryFileManager.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

// Replaces a file that already exists on the navigator so that a failed transfer never
// leaves the navigator without it: a canary upload checks the folder, the old file is
// downloaded to a local backup (and, for critical files, uploaded once more beside it),
// then the old file is deleted and the new one uploaded; when the new file does not arrive
// complete, the old bytes are put back under the file's own name. Every stage is written to
// the journal before the next one starts.
//
// The journal entry is written before the first change on the device and names everything a
// later connect needs to finish the write if this process does not (folder path, file name,
// the canary's and device backup's names, unique to the write, the local backup's path).
// Every way out of a write settles its entry in the same session (SafeWriteSettler): the
// entry and its backups stay only when something is left to do.
//
// The local backup lives outside the download folder (the transfer clean-up empties that),
// under the file's own name in a folder of the write's own.
// Uploads are verified by a listing of the folder: name and size must match.
//
// GUI thread; the client's session must be connected to the device. Throws SafeWriteError,
// or unchanged the failed copy of the new file into the canary and a failed listing after
// the canary upload or after the final upload.
class SafeWriteCoordinator {
public:
    SafeWriteCoordinator(dravon::MTPClient client, std::shared_ptr<TransactionJournal> journal,
        std::shared_ptr<dravon::MTPTemporaryFileManager> tempFileManager, quint64 largeFileThreshold,
        QString backupDirectory);

    // The new object's id. `folderPath`: the names of the folder `parentId` from the storage root.
    QCoro::Task<quint32> performSafeWrite(QString localFilePath, quint32 originalObjectId, quint32 storageId,
        quint32 parentId, dravon::MTPDevice device, bool isCriticalFile, QStringList folderPath);
    // The canary's object id. A file above the threshold is checked with a small canary.
    QCoro::Task<quint32> preflightCanary(
        QString localFilePath, QString canaryName, quint32 storageId, quint32 parentId);
    // The canary's name on the navigator, unique to the write `id`: the file's name with the
    // write's tag and ".tmp", or "canary_<tag>.dat" for a large file.
    static QString canaryNameFor(const QString& fileName, const QUuid& id, bool large);
    // The local file a canary is uploaded from, in a folder of its own: a copy of the new
    // file, or a few bytes for a file above the threshold. Throws the failed copy unchanged.
    static QCoro::Task<QString> stageCanary(std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFiles,
        QString localFilePath, QString canaryName, quint64 largeFileThreshold);
    // Uploads a file staged under one of the write's own names; a refusal names `writtenName`,
    // the file being written, as the rider knows it.
    static QCoro::Task<> uploadStaged(std::shared_ptr<dravon::MTPSession> session, QString staged, QString writtenName,
        quint32 parentId, quint32 storageId);
    // The first file of the folder with exactly this name and, when given, this size.
    QCoro::Task<std::optional<dravon::MTPFile>> findFile(
        QString name, std::optional<quint64> size, quint32 storageId, quint32 parentId);

    // Where the local backup of a transaction goes.
    static QString backupPath(const QString& backupDirectory, const SafeWriteTransaction& transaction);

private:
    void record(SafeWriteTransaction::Stage stage);
    // Settles the write after a failure (or its clean-up after success); the reason when
    // something is left for a later connect.
    QCoro::Task<std::optional<QString>> settleAfterFailure(quint32 parentId);
    // After a failed final upload: the old file back, or restorationFailed.
    QCoro::Task<quint32> recover(quint32 parentId, QString backup);
    // A copy of `source` named `name` in a fresh folder of the download folder, from where
    // the session may upload it.
    QCoro::Task<QString> stageForUpload(QString source, QString name);

    dravon::MTPClient m_client;
    std::shared_ptr<TransactionJournal> m_journal;
    std::shared_ptr<dravon::MTPTemporaryFileManager> m_tempFileManager;
    quint64 m_largeFileThreshold;
    QString m_backupDirectory;
    SafeWriteTransaction m_transaction;
    // What the last settleAfterFailure did.
    SafeWriteSettlement m_settled;
};

} // namespace wl
