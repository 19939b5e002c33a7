#pragma once

#include "device/MTPSessionSerializer.h"
#include "explore/SnapshotFolderDescriptor.h"
#include "explore/SnapshotProgressEvent.h"
#include "explore/SnapshotSelection.h"
#include "mtp/MTPDevice.h"
#include "mtp/MTPFile.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "platform/CancellationToken.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dravon {
class MTPSession;
}

namespace wl {

// What a finished snapshot copied.
struct SnapshotResult {
    qint64 fileCount = 0;
    quint64 byteCount = 0;
    QList<SnapshotFileError> errors; // in the order the failures happened
};

// Copies chosen folders of a navigator's first storage over MTP into a folder on this
// computer, keeping the device's folder structure. Only a navigator of the navigator
// maker (USB vendor 0x091E) is copied, and only the one chosen: the run finds it again
// by its serial number. Every name from the device becomes one safe path component
// inside the chosen folder; nothing outside that folder is written or removed, and a
// folder is never replaced by a file. While a run works, the chosen folder holds the
// file "SNAPSHOT INCOMPLETE.txt"; a run that does not finish (cancelled or failed)
// leaves it there.
//
// Each run is one turn of the session serializer, like every other sequence of MTP work
// (so the transfer clean-up leaves its temporary files alone while it runs); it opens,
// uses and closes one session; files travel one at a time through a temporary file in
// the download folder, which is removed after each file. Progress
// is reported synchronously from the run; once the run is cancelled it reports nothing
// more. A run throws SnapshotError, the device framework's listing errors (unchanged),
// or CancelledError.
class DeviceSnapshotService {
public:
    using Progress = std::function<void(const SnapshotProgressEvent&)>;
    using DeviceScan = std::function<QCoro::Task<std::vector<dravon::MTPDevice>>()>;

    static inline const QString incompleteMarkerName = QStringLiteral("SNAPSHOT INCOMPLETE.txt");
    // Folders nested deeper than this below a copied folder are reported, not entered.
    static constexpr int maximumDepth = 64;

    // Without a scan, one device monitor scan of the download folder's engine.
    DeviceSnapshotService(QString downloadDirectory, std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFiles,
        DeviceScan scan = {}, std::shared_ptr<MTPSessionSerializer> serializer = MTPSessionSerializer::shared());

    QCoro::Task<SnapshotResult> run(dravon::MTPDevice device, SnapshotSelection selection, QString destination,
        Progress progress, CancellationToken cancellation);

    static QList<SnapshotFolderDescriptor> folderDescriptors(const SnapshotSelection& selection);

    // The first directory of the listing, in listing order, whose name equals one of the
    // candidates without regard to case (full Unicode lower-casing, canonically equivalent
    // texts equal).
    static std::optional<dravon::MTPFile> findChild(
        const std::vector<dravon::MTPFile>& files, const QStringList& names);

private:
    struct Run;
    struct CollectedFile;

    QCoro::Task<std::vector<dravon::MTPDevice>> scan() const;
    QCoro::Task<SnapshotResult> runInTurn(dravon::MTPDevice device, SnapshotSelection selection, QString destination,
        Progress progress, CancellationToken cancellation);
    static QCoro::Task<std::optional<dravon::MTPFile>> resolveFolder(
        std::shared_ptr<Run> run, std::vector<dravon::MTPFile> root, QList<QStringList> levels);
    static QCoro::Task<std::vector<CollectedFile>> collectFiles(std::shared_ptr<Run> run, dravon::MTPFile folder,
        QString relativePath, std::optional<QString> localFolder, SnapshotFolderDescriptor descriptor, int depth);
    QCoro::Task<> copyFile(std::shared_ptr<Run> run, CollectedFile file) const;

    QString m_downloadDirectory;
    std::shared_ptr<dravon::MTPTemporaryFileManager> m_temporaryFiles;
    DeviceScan m_scan;
    std::shared_ptr<MTPSessionSerializer> m_serializer;
};

} // namespace wl
