#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace wl {

// One write that deletes or replaces a file on the navigator, as the journal records it from
// before the first change on the device until the device holds the old or the new file and
// nothing of the write is left over. Object ids do not outlive the engine that handed them
// out, so what a later connect needs is kept by name: the folder's path, the file's name, and
// the names of the canary and the device backup.
struct SafeWriteTransaction {
    // In the order a write reaches them; deviceBackupCreated only for critical files.
    enum class Stage {
        started,
        canaryUploaded,
        localBackupCreated,
        deviceBackupCreated,
        originalDeleted,
        finalUploaded,
        completed
    };

    QUuid id;
    QString deviceId; // the device's serial number
    QString filename; // the name the write gives the file on the navigator
    quint32 parentId = 0;
    quint32 storageId = 0;
    quint32 originalObjectId = 0;
    Stage stage = Stage::started;
    std::optional<QString> localBackupPath;
    std::optional<quint32> deviceBackupObjectId;
    std::optional<quint32> canaryObjectId;
    // The folder's names from the storage root down (empty in entries of older versions).
    QStringList folderPath;
    // The name of the file replaced, when it differs from `filename` (another letter case).
    std::optional<QString> originalFilename;
    // Unique to this write, recorded before either is uploaded.
    std::optional<QString> canaryName;
    std::optional<QString> deviceBackupName;
    // The size of the new file.
    std::optional<quint64> newFileSize;
    // SHA-256 of the new file's bytes and of the local backup's, in lower-case hexadecimal:
    // what stands under the name after an interruption is told apart by its content.
    std::optional<QString> newFileDigest;
    std::optional<QString> backupDigest;
    // This write's uploads under the name (the new file, a restore) have ended and left nothing
    // there: a file found under the name afterwards was put there by a later write.
    bool nameReleased = false;
    // An upload of the local backup under the name has begun: a file there of the backup's
    // size may be that upload, cut short.
    bool restoreStarted = false;
    QDateTime timestamp;

    // The name the old file had, and the one it is put back under.
    QString replacedName() const { return originalFilename.value_or(filename); }

    friend bool operator==(const SafeWriteTransaction&, const SafeWriteTransaction&) = default;

    static QString stageName(Stage stage);
    static std::optional<Stage> stageFromName(const QString& name);
};

} // namespace wl
