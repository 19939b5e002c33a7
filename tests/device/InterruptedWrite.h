#pragma once

#include "device/SafeWriteCoordinator.h"
#include "device/TransactionJournal.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace wl::test {

// What a write that an earlier run left behind holds after deleting the navigator's old file:
// the journal entry at that stage, and the old file's bytes in its backup below `backups`.
inline SafeWriteTransaction recordInterruptedWrite(TransactionJournal& journal, const QString& deviceId,
    const QStringList& folder, const QString& name, const QString& backups, const QByteArray& oldBytes,
    quint64 newFileSize = 999)
{
    SafeWriteTransaction entry;
    entry.id = QUuid::createUuid();
    entry.deviceId = deviceId;
    entry.filename = name;
    entry.storageId = SimulatedNavigator::kStorage;
    entry.folderPath = folder;
    entry.stage = SafeWriteTransaction::Stage::originalDeleted;
    entry.localBackupPath = SafeWriteCoordinator::backupPath(backups, entry);
    entry.newFileSize = newFileSize;
    entry.timestamp = QDateTime::currentDateTimeUtc();
    QDir().mkpath(QFileInfo(*entry.localBackupPath).path());
    writeFile(*entry.localBackupPath, oldBytes);
    entry.backupDigest = SafeWriteSettler::contentDigest(*entry.localBackupPath);
    journal.upsert(entry);
    return entry;
}

} // namespace wl::test
