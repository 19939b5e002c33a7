#pragma once

#include "mtp/DiagnosticLog.h"
#include "mtp/DravonExport.h"
#include "platform/SerialExecutor.h"

#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace dravon {

// Hands out locations for files on their way to or from a device under one base folder,
// remembers them and removes them again. It makes folders, never files. Its operations
// run one at a time on its own executor.
class DRAVON_EXPORT MTPTemporaryFileManager {
public:
    // Without a base folder, the download folder as it reads now. The folder is not created here.
    explicit MTPTemporaryFileManager(std::optional<QString> baseDirectory = std::nullopt,
                                     LineSink log = standardOutputSink());
    MTPTemporaryFileManager(const MTPTemporaryFileManager&) = delete;
    MTPTemporaryFileManager& operator=(const MTPTemporaryFileManager&) = delete;

    // The process's shared manager, made on first use.
    static std::shared_ptr<MTPTemporaryFileManager> shared();

    // <base>/<NEW UUID>/<filename>; the UUID folder is made and both are tracked. The name
    // is reduced to one safe component (a refused name throws MTPFileSystemError);
    // a folder that cannot be made throws std::filesystem::filesystem_error.
    QCoro::Task<QString> createTemporaryFile(QString filename);
    // <base>/<filename>; the base folder is made, only the file is tracked.
    QCoro::Task<QString> createTemporaryFileFlat(QString filename);
    QCoro::Task<QString> createTemporaryDirectory();
    // Removes the file, and its folder when this manager made it and it is now empty.
    QCoro::Task<> cleanup(QString path);
    // Removes the folder with its contents and forgets every tracked item inside it.
    QCoro::Task<> cleanupDirectory(QString path);
    QCoro::Task<> cleanupAll();

    QCoro::Task<int> activeFileCount();
    QCoro::Task<int> activeDirectoryCount();
    QCoro::Task<bool> isTracking(QString path);
    QString temporaryDirectory() const { return m_baseDirectory; }

private:
    QString newUuidFolder();
    void log(const QString& line) const { m_log(line); }

    const QString m_baseDirectory;
    LineSink m_log;
    QSet<QString> m_activeFiles;
    QSet<QString> m_activeDirectories;
    wl::SerialExecutor m_executor{QStringLiteral("MTPTemporaryFileManager")};
};

} // namespace dravon
