#pragma once

#include "device/SafeWriteError.h"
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
// The local backup lives outside the download folder (the transfer clean-up empties that)
// and is removed only once the write completed or the old file was verifiably put back.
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

    // The new object's id.
    QCoro::Task<quint32> performSafeWrite(QString localFilePath, quint32 originalObjectId, quint32 storageId,
        quint32 parentId, dravon::MTPDevice device, bool isCriticalFile);
    // The canary's object id; `canaryName` is the file's name + ".tmp".
    QCoro::Task<quint32> preflightCanary(
        QString localFilePath, QString canaryName, quint32 storageId, quint32 parentId);
    // The first file of the folder with exactly this name and, when given, this size.
    QCoro::Task<std::optional<dravon::MTPFile>> findFile(
        QString name, std::optional<quint64> size, quint32 storageId, quint32 parentId);
    // Removes the device backup, the canary and the local backup the transaction records;
    // failures are ignored.
    QCoro::Task<> cleanup(SafeWriteTransaction transaction);

    // Where the local backup of a transaction goes.
    static QString backupPath(const QString& backupDirectory, const SafeWriteTransaction& transaction);

private:
    void record(SafeWriteTransaction::Stage stage);
    QCoro::Task<quint32> recover(
        QString fileName, quint32 storageId, quint32 parentId, QString backup, quint64 backupSize);
    // A copy of `source` named `name` in a fresh folder of the download folder, from where
    // the session may upload it.
    QCoro::Task<QString> stageForUpload(QString source, QString name);

    dravon::MTPClient m_client;
    std::shared_ptr<TransactionJournal> m_journal;
    std::shared_ptr<dravon::MTPTemporaryFileManager> m_tempFileManager;
    quint64 m_largeFileThreshold;
    QString m_backupDirectory;
    SafeWriteTransaction m_transaction;
};

} // namespace wl
