#pragma once

#include "device/GarminDeviceServiceError.h"
#include "model/POIFileItem.h"
#include "model/POIStorageLocation.h"
#include "model/StorageTarget.h"
#include "model/ThemeFileItem.h"
#include "model/ThemeStorageLocation.h"
#include "model/VehicleFileItem.h"
#include "platform/SerialExecutor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace wl {

// The device file service's folder operations on a mounted navigator volume (or its SD
// card): plain file operations, with the navigator's folders found without regard to case
// (a file never counts as a folder). Files are listed and read in place.
//
// An upload writes a temporary file in the target folder and renames it over the file of
// that name, so the old file stays whole until the new one is complete; only then are other
// files of the same name in another letter case removed. A directory is never replaced or
// removed. Its operations run one at a time on the service's own executor.
//
// Throws GarminDeviceServiceError (uploadFailed with the reasons of the MTP operations, or
// the file system's reason) for uploads; listings of missing folders are empty.
class GarminVolumeFileService {
public:
    GarminVolumeFileService();

    QCoro::Task<std::optional<QString>> currentGPXFile(QString volumeRoot);
    QCoro::Task<std::optional<QString>> settingsDatabase(QString volumeRoot);
    QCoro::Task<QList<POIFileItem>> listPOIFiles(QString volumeRoot, POIStorageLocation storage);
    QCoro::Task<QList<ThemeFileItem>> listThemeFiles(QString volumeRoot, ThemeStorageLocation storage);
    QCoro::Task<QList<VehicleFileItem>> listVehicleFiles(QString volumeRoot);

    QCoro::Task<> uploadPOIFile(QString localFilePath, QString volumeRoot, POIStorageLocation storage);
    QCoro::Task<> uploadThemeFile(QString localFilePath, QString volumeRoot, ThemeStorageLocation storage);
    QCoro::Task<> uploadVehicleFile(QString localFilePath, QString volumeRoot);
    // The GPX folder (or the custom folder) is created when missing; only a file of exactly
    // the local file's name is replaced.
    QCoro::Task<> uploadGPXFile(QString localFilePath, QString volumeRoot, StorageTarget storageTarget,
        std::optional<QString> customFolderName);
    QCoro::Task<> uploadTripFile(QString localFilePath, QString volumeRoot);

    // Removes the other files of the written file's folder whose names differ from its name
    // only in letter case; never an entry that is the written file itself (same device and
    // inode), as a volume that ignores case lists it under the old spelling.
    static void removeCaseVariants(const QString& writtenPath);

    // The first folder below `parent` whose lower-cased name is one of the candidates',
    // in byte order of the names.
    static std::optional<QString> findFolder(const QString& parent, const QStringList& candidates);

    // What a write onto a volume that is no longer there says: nothing is written then, and
    // no folder of the volume is made anew (under its path lies the computer's own disk).
    static QString goneReason();
    // Throws a plain error with the reason above when `volumeRoot` no longer leads to the
    // volume the window opened there (VolumeIdentity), or, never opened, is no folder.
    static void requireVolumeFolder(const QString& volumeRoot);
    // Throws uploadFailed with the reason above in the same cases.
    static void requireVolume(const QString& volumeRoot,
        GarminDeviceServiceError::UploadedFile kind = GarminDeviceServiceError::UploadedFile::trip);

private:
    SerialExecutor m_executor;
};

} // namespace wl
