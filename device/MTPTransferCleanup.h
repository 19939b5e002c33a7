#pragma once

#include "device/MTPSessionSerializer.h"

#include <QString>

#include <memory>

namespace wl {

// Empties the download folder of what earlier transfers left behind: at application start
// and whenever the trips screen loads a source.
//
// It removes visible files (a symbolic link is removed itself, never followed) and the
// per-transfer folders the app makes there (named by a UUID, as the temporary-file manager
// and the device file service make them); any other folder is left alone. While a sequence
// of MTP work is in flight in the serializer nothing is removed, because its files may
// still be in use; work outside the serializer (the file manager's own session) claims
// each file or folder it stages, and a claimed entry stays until its claim goes.
//
// At launch no work of this run can be in flight, so the working folders of earlier runs go
// too: the file manager's "download_<UUID>", "upload_<UUID>" and drag-export folder, the
// import wizard's "WizardImport-<UUID>" and the vehicle upload's "vehicle-upload-XXXXXX".
// No other folder is ever removed.
class MTPTransferCleanup {
public:
    // The file manager's working folders in the download folder.
    static inline const QString downloadFolderPrefix = QStringLiteral("download_");
    static inline const QString uploadFolderPrefix = QStringLiteral("upload_");
    static inline const QString dragExportsFolderName = QStringLiteral("DragExports");
    // The import wizard's working folder of one run, and its staging folder of a delivery
    // over MTP: the prefix, then a UUID.
    static inline const QString wizardImportFolderPrefix = QStringLiteral("WizardImport-");
    // The vehicle upload's folder: a QTemporaryDir template (six random letters or digits).
    static inline const QString vehicleUploadFolderTemplate = QStringLiteral("vehicle-upload-XXXXXX");

    // Ownership of one file or folder of the download folder by an operation in flight,
    // for as long as the claim lives. Claims nest: the same path may be claimed twice.
    class Claim {
    public:
        explicit Claim(const QString& path);
        ~Claim();
        Claim(Claim&& other) noexcept;
        Claim& operator=(Claim&&) = delete;
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

    private:
        QString m_path; // empty once moved from
    };

    // Whether the entry is claimed, lies inside a claimed folder or holds a claimed path.
    static bool isClaimed(const QString& path);

    // The download folder of the app and the process's serializer.
    static void removeLeftoverFiles();
    // The same for a given folder and gate.
    static void removeLeftoverFiles(const QString& downloadDirectory, const MTPSessionSerializer& serializer);
    // At launch: the leftovers above and the file manager's working folders of earlier runs.
    static void removeLeftoversAtLaunch(const QString& downloadDirectory, const MTPSessionSerializer& serializer);

private:
    static void removeEntries(
        const QString& downloadDirectory, const MTPSessionSerializer& serializer, bool workingFoldersToo);
};

} // namespace wl
