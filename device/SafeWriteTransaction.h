#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace wl {

// One replacement of a file on the navigator, as the journal records it while it runs.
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
    QString filename; // the name of the file on the navigator
    quint32 parentId = 0;
    quint32 storageId = 0;
    quint32 originalObjectId = 0;
    Stage stage = Stage::started;
    std::optional<QString> localBackupPath;
    std::optional<quint32> deviceBackupObjectId;
    std::optional<quint32> canaryObjectId;
    QDateTime timestamp;

    friend bool operator==(const SafeWriteTransaction&, const SafeWriteTransaction&) = default;

    static QString stageName(Stage stage);
    static std::optional<Stage> stageFromName(const QString& name);
};

} // namespace wl
