#pragma once

#include <QString>
#include <QUuid>

namespace wl {

// What a snapshot run reports while it works. Each folder gives one folderStarted and,
// unless the run ends early, one of folderCompleted, folderSkipped or folderFailed; a
// folder with files to copy reports folderSized before them. Each file gives one
// fileStarted and one of fileError or fileCompleted. Sizes are in bytes.
struct SnapshotProgressEvent {
    enum class Kind {
        folderStarted, // id
        folderSized, // id, bytes: the folder's files to copy, fileCount: their number
        folderCompleted, // id: every file copied
        folderSkipped, // id: missing on the device, or nothing passed its filters
        folderFailed, // id: at least one file failed
        fileStarted, // name (the device's name), bytes: the file's size
        fileError, // path (relative to the chosen folder), message
        fileCompleted, // bytes: the size of the file copied
    };

    Kind kind = Kind::folderStarted;
    QString id;
    QString name;
    QString path;
    QString message;
    quint64 bytes = 0;
    qint64 fileCount = 0;

    static SnapshotProgressEvent folder(Kind kind, const QString& id) { return { kind, id, {}, {}, {}, 0, 0 }; }
    static SnapshotProgressEvent folderSized(const QString& id, quint64 bytes, qint64 fileCount)
    {
        return { Kind::folderSized, id, {}, {}, {}, bytes, fileCount };
    }
    static SnapshotProgressEvent fileStarted(const QString& name, quint64 bytes)
    {
        return { Kind::fileStarted, {}, name, {}, {}, bytes, 0 };
    }
    static SnapshotProgressEvent fileError(const QString& path, const QString& message)
    {
        return { Kind::fileError, {}, {}, path, message, 0, 0 };
    }
    static SnapshotProgressEvent fileCompleted(quint64 bytes)
    {
        return { Kind::fileCompleted, {}, {}, {}, {}, bytes, 0 };
    }

    friend bool operator==(const SnapshotProgressEvent&, const SnapshotProgressEvent&) = default;
};

// One file that could not be copied.
struct SnapshotFileError {
    QUuid id = QUuid::createUuid();
    QString path; // relative to the chosen folder
    QString message;
};

} // namespace wl
