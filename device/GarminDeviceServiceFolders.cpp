// The folder operations of the device file service: POI files, themes, vehicles, the
// settings database, and the GPX and new trip uploads.
#include "device/GarminDeviceService.h"
#include "device/DeviceFileLimits.h"
#include "device/SafeWriteCoordinator.h"

#include "mtp/MTPConfiguration.h"
#include "mtp/MTPErrors.h"
#include "platform/FinderOrder.h"
#include "platform/SafeFileName.h"
#include "platform/SafePath.h"
#include "platform/StandardOutput.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QDateTime>

#include <filesystem>

namespace wl {

using dravon::MTPClient;
using dravon::MTPConfiguration;
using dravon::MTPDevice;
using dravon::MTPFile;
using dravon::MTPSession;
using dravon::MTPStorage;

namespace {

// Every line this code logs goes through here and so carries the same prefix.
void log(const QString& text)
{
    printLine(QStringLiteral("[GarminDeviceService] ") + text);
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The first directory whose name equals `name` without regard to case.
std::optional<MTPFile> findFolderNamed(const std::vector<MTPFile>& entries, const QString& name)
{
    for (const MTPFile& entry : entries) {
        if (entry.isDirectory() && entry.name().compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return std::nullopt;
}

// Compares both names in lower case, so "Track.GPI" matches "track.gpi", and directories are left
// out. An object whose id equals except is skipped; without one the comparison is with 0. The
// result can hold several files, since names that differ only by case can stand side by side in
// one folder.
std::vector<MTPFile> filesNamedCaseInsensitively(
    const std::vector<MTPFile>& entries, const QString& name, std::optional<quint32> except = std::nullopt)
{
    std::vector<MTPFile> matches;
    for (const MTPFile& entry : entries) {
        if (!entry.isDirectory() && entry.name().toLower() == name.toLower() && entry.objectId() != except.value_or(0))
            matches.push_back(entry);
    }
    return matches;
}

// Only the entry's side is lowered, so the caller has to pass the extension in lower case, as in
// "gpi", "kmtf" or "srf". A directory does not match even when its name ends that way.
bool hasExtension(const MTPFile& entry, const QString& extension)
{
    return !entry.isDirectory() && entry.fileExtension().toLower() == extension;
}

// Works for any item type with a name member. The callers fill name with the file name without its
// extension, so that is what the order goes by.
template <typename Item> void sortByName(std::vector<Item>& items)
{
    FinderOrder().sortBy(items, [](const Item& item) { return item.name; });
}

// Takes the vector by value and moves its elements out, so a caller that passes it with std::move
// pays for no copy of the items.
template <typename Item> QList<Item> toList(std::vector<Item> items)
{
    return QList<Item>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

// The path of POI files or themes below a storage root: the folder names per step, and the
// log line and upload reason of each missing step.
struct FolderStep {
    // Alternatives for a single step, not a path: one folder that matches any of them is enough to
    // go on.
    QStringList candidates;
    // Serves two callers of walk: listFilesAt logs it and returns an empty list, uploadFolder
    // throws it as the reason of the failed upload.
    QString missing;
};

// A folder found by walking, with the names of the path to it from the storage root.
struct WalkedFolder {
    MTPFile folder;
    // The names as the device spells them, not the candidates searched for. The uploads hand this
    // path to the journal entries, which need it to find the folder again at a later connect.
    QStringList path;
};

// Walks the steps; the last folder, or the index of the first missing step.
QCoro::Task<std::variant<WalkedFolder, size_t>> walk(
    std::shared_ptr<MTPSession> session, quint32 storageId, std::vector<FolderStep> steps)
{
    // The root is listed before the loop, so the first step searches these entries and each later
    // one lists the folder found just before it. At least one step is required, because the result
    // dereferences folder; poiSteps and themeSteps both meet that.
    std::vector<MTPFile> entries = co_await session->listFiles(storageId, MTPConfiguration::rootDirectoryId);
    std::optional<MTPFile> folder;
    QStringList path;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i > 0)
            entries = co_await session->listFiles(storageId, folder->objectId());
        folder = GarminDeviceService::findChild(entries, steps[i].candidates);
        // The index tells the caller which step's text to use. With the SD card's POI steps, a
        // card that has the Garmin folder but no POI folder in it gives 1, and steps[1].missing
        // says so.
        if (!folder)
            co_return i;
        path.append(folder->name());
    }
    co_return WalkedFolder { *folder, path };
}

// On the SD card the POI folder lies inside the Garmin folder, while in internal storage it lies
// directly at the root, so the walk has two steps in one case and one in the other.
std::vector<FolderStep> poiSteps(POIStorageLocation storage)
{
    if (storage == POIStorageLocation::sdCard)
        return { { GarminDeviceService::garminFolderNames, QStringLiteral("Garmin folder not found (SD)") },
            { GarminDeviceService::poiFolderNames, QStringLiteral("POI folder not found under Garmin (SD)") } };
    return { { GarminDeviceService::poiFolderNames, QStringLiteral("POI folder not found (internal)") } };
}

// The files are in Map inside Themes on both storages; the SD card only adds the Garmin folder in
// front. That makes three steps for the card and two for internal storage.
std::vector<FolderStep> themeSteps(ThemeStorageLocation storage)
{
    if (storage == ThemeStorageLocation::sdCard)
        return { { GarminDeviceService::garminFolderNames, QStringLiteral("Garmin folder not found (SD)") },
            { GarminDeviceService::themesFolderNames, QStringLiteral("Themes folder not found under Garmin (SD)") },
            { GarminDeviceService::mapFolderNames, QStringLiteral("Themes/Map folder not found under Garmin (SD)") } };
    return { { GarminDeviceService::themesFolderNames, QStringLiteral("Themes folder not found (internal)") },
        { GarminDeviceService::mapFolderNames, QStringLiteral("Themes/Map folder not found (internal)") } };
}

GarminDeviceServiceError noStorage(
    GarminDeviceServiceError::UploadedFile file = GarminDeviceServiceError::UploadedFile::trip)
{
    return GarminDeviceServiceError::uploadFailed(QStringLiteral("No storage on device"), file);
}

// The files of one extension in the folder the steps lead to, in Finder order; a missing
// folder is logged and lists nothing. `makeItem(entry, folderId)` builds each item.
template <typename Item, typename MakeItem>
QCoro::Task<QList<Item>> listFilesAt(std::shared_ptr<MTPSession> session, quint32 storageId,
    std::vector<FolderStep> steps, QString extension, MakeItem makeItem)
{
    // The steps are passed as a copy and stay usable here, which the log line below needs when a
    // step is missing.
    const std::variant<WalkedFolder, size_t> folder = co_await walk(session, storageId, steps);
    if (const size_t* missing = std::get_if<size_t>(&folder)) {
        log(steps[*missing].missing);
        co_return {};
    }
    const quint32 folderId = std::get<WalkedFolder>(folder).folder.objectId();
    std::vector<Item> items;
    const std::vector<MTPFile> entries = co_await session->listFiles(storageId, folderId);
    for (const MTPFile& entry : entries) {
        if (hasExtension(entry, extension))
            items.push_back(makeItem(entry, folderId));
    }
    sortByName(items);
    co_return toList(std::move(items));
}

// The folder an upload goes to; a missing step fails the upload with that step's reason.
QCoro::Task<WalkedFolder> uploadFolder(std::shared_ptr<MTPSession> session, quint32 storageId,
    std::vector<FolderStep> steps,
    GarminDeviceServiceError::UploadedFile file = GarminDeviceServiceError::UploadedFile::trip)
{
    // The same walk as for a listing, but here a missing folder is an error: an upload has to tell
    // the user that nothing was sent, and it does not create the POI or Themes folders itself.
    const std::variant<WalkedFolder, size_t> folder = co_await walk(session, storageId, steps);
    if (const size_t* missing = std::get_if<size_t>(&folder))
        throw GarminDeviceServiceError::uploadFailed(steps[*missing].missing, file);
    co_return std::get<WalkedFolder>(folder);
}

} // namespace

// Puts the local file into the folder in place of the files in replaced. A canary upload comes
// first, then each old file is journalled, backed up and deleted, then the new file is sent and
// looked for in a fresh listing. If that fails, the deleted files are put back. With
// deleteFailureIsFatal, an old file that cannot be backed up or deleted stops the whole write;
// without it, that file stays on the device and the upload goes on beside it.
QCoro::Task<> GarminDeviceService::replaceByUpload(std::shared_ptr<MTPSession> session, quint32 storageId,
    quint32 folderId, QStringList folderPath, std::vector<MTPFile> replaced, QString localFilePath,
    bool deleteFailureIsFatal) const
{
    const QString fileName = fileNameOf(localFilePath);
    // Read once, so that the size in the journal entries and the size the arrival check expects
    // are the same number.
    const qint64 size = QFileInfo(localFilePath).size();
    const std::optional<MTPDevice> device = co_await session->currentDevice();
    SafeWriteSettler settler(session, m_transactionJournal, m_temporaryFileManager);
    // A purely new file puts nothing at risk and skips the canary. Otherwise a failed canary
    // throws from here, before any old file has been touched.
    if (!replaced.empty())
        co_await checkWithCanary(session, storageId, folderId, folderPath, localFilePath, device);
    std::vector<SafeWriteTransaction> deleted;
    // Ids of old files that stay on the device because their backup or deletion failed. They can
    // bear the very name of the new file, so the arrival check and the removal of leftovers both
    // have to skip them.
    std::vector<quint32> kept;
    SafeWriteSettler::InFlight running;

    // Settles the entries of the old files already deleted (each is put back when the new
    // file is not there); the first failure's text is handed back, the rest are tried all the same.
    auto settleDeleted
        = [&settler, folderId](std::vector<SafeWriteTransaction> entries) -> QCoro::Task<std::optional<QString>> {
        // The parameter is a copy, so the caller's vector still holds its entries afterwards; the
        // restore error at the end reads the backup path from it.
        std::optional<QString> first;
        for (const SafeWriteTransaction& entry : entries) {
            // C++ does not allow co_await inside a catch handler. The exception is therefore
            // stored and dealt with after the block, here and in the other places that await
            // something after a failure.
            std::exception_ptr failure;
            try {
                co_await settler.settle(entry, folderId);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure && !first)
                first = deviceErrorText(failure);
        }
        co_return first;
    };

    for (const MTPFile& file : replaced) {
        // Journalled before anything changes on the device, so that a write cut short by the
        // end of the process or an unplugged navigator is finished at the next connect.
        SafeWriteTransaction entry;
        entry.id = QUuid::createUuid();
        entry.deviceId = device ? device->serialNumber() : QString();
        entry.filename = fileName;
        entry.parentId = folderId;
        entry.storageId = storageId;
        entry.originalObjectId = file.objectId();
        entry.folderPath = folderPath;
        // Set only when the spelling differs. If "track.gpi" replaces "Track.GPI", filename holds
        // the new spelling and this field the old one, under which the file has to be put back.
        if (file.name() != fileName)
            entry.originalFilename = file.name();
        // A folder named by the entry's id keeps the backups of one write apart. Two old files
        // called "Day.gpi" and "day.gpi" would otherwise share one path on a file system that
        // ignores case.
        entry.localBackupPath = QDir(QDir(m_backupDirectory).filePath(uuidText(entry.id))).filePath(file.name());
        entry.newFileSize = quint64(size);
        entry.timestamp = QDateTime::currentDateTimeUtc();
        // The id is added before the entry is written, so the journal does not hold this entry at
        // a moment when running does not know it yet. running lives until this method ends, which
        // covers the restore as well.
        running.add(entry.id);
        m_transactionJournal->upsert(entry);

        // The old file is kept on this computer before it goes: if the new one cannot be
        // written, it is put back.
        const QString backup = *entry.localBackupPath;
        bool backedUp = false;
        try {
            // The name comes from the device and has to pass joinInside before it is used as a
            // local path. If that or the creation of the folder fails, nothing is downloaded and
            // the file counts as not backed up.
            if (QDir().mkpath(QFileInfo(backup).path()) && joinInside(QFileInfo(backup).path(), file.name())) {
                // Whatever stands there is kept, to be put back if the write fails.
                co_await session->download(file.objectId(), backup, true, dravon::MTPDownloadLimit::none());
                // A download that returns without an error is not enough: the copy must have the
                // size the device listed. With 4096 bytes listed and 4000 on disk, the backup is
                // refused and the old file is not deleted.
                backedUp = quint64(QFileInfo(backup).size()) == file.size();
                // Inside the try on purpose of the check: if recording the contents throws,
                // backedUp is set back to false and the old file stays.
                if (backedUp)
                    SafeWriteSettler::recordContents(entry, localFilePath);
            }
        } catch (...) {
            backedUp = false;
        }
        if (!backedUp) {
            // The old file is still on the device here, so its entry is dropped rather than
            // settled. In the fatal case, files deleted in earlier rounds of the loop are settled
            // before the error goes out.
            SafeWriteSettler::dropIncompleteBackup(*m_transactionJournal, entry);
            if (deleteFailureIsFatal) {
                co_await settleDeleted(deleted);
                throw GarminDeviceServiceError::backupFailed(fileName);
            }
            kept.push_back(file.objectId());
            continue;
        }
        // Written before the delete is sent. If the process ends during the delete, the journal
        // already says that a complete backup exists, which is what putting the file back depends
        // on.
        entry.stage = SafeWriteTransaction::Stage::localBackupCreated;
        m_transactionJournal->upsert(entry);

        std::exception_ptr failure;
        try {
            co_await session->deleteObject(file.objectId());
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // A delete reported as failed may still have happened: settling puts the file
            // back when it is gone, and leaves the entry when the navigator cannot be reached.
            try {
                co_await settler.settle(entry, folderId);
            } catch (...) {
                log(QStringLiteral("Left for the next connect: ") + file.name());
            }
            // The error thrown is that of the delete. What settling the earlier files reports is
            // not added to it, and their entries are what a later connect works from if settling
            // failed.
            if (deleteFailureIsFatal) {
                co_await settleDeleted(deleted);
                std::rethrow_exception(failure);
            }
            kept.push_back(file.objectId());
            continue;
        }
        // From here on the backup is needed to bring the old file back, so the stage is saved
        // before the next file or the upload begins. Only entries that get this far enter deleted.
        entry.stage = SafeWriteTransaction::Stage::originalDeleted;
        m_transactionJournal->upsert(entry);
        deleted.push_back(entry);
    }

    std::exception_ptr uploadFailure;
    // The listing is inside the try as well: if it fails, the new file's arrival is unproven, and
    // that is handled like a failed upload.
    try {
        co_await session->upload(localFilePath, folderId, storageId);
        const std::vector<MTPFile> after = co_await session->listFiles(storageId, folderId);
        // The name must match exactly, the size to the byte, and the object must not be a kept
        // one. If an old "a.gpi" of 500 bytes was kept and the new one also has 500 bytes, the old
        // file alone would otherwise pass for the new one.
        const bool arrived = std::any_of(after.begin(), after.end(), [&](const MTPFile& entry) {
            return !entry.isDirectory() && entry.name() == fileName && entry.size() == quint64(size)
                && std::find(kept.begin(), kept.end(), entry.objectId()) == kept.end();
        });
        if (!arrived)
            throw GarminDeviceServiceError::uploadFailed(fileName + QStringLiteral(" did not appear on the device"));
    } catch (...) {
        uploadFailure = std::current_exception();
    }
    if (!uploadFailure) {
        // Changes the entries in deleted itself, because that vector is handed to settleDeleted
        // next. All of them are marked before the first is settled, so an interruption in between
        // cannot leave some looking unfinished although the new file has arrived.
        for (SafeWriteTransaction& entry : deleted) {
            entry.stage = SafeWriteTransaction::Stage::completed;
            m_transactionJournal->upsert(entry);
        }
        // The new file is there: settling only removes the backups and the entries (or leaves
        // them for the next connect when even that fails).
        if (const std::optional<QString> failure = co_await settleDeleted(deleted))
            log(QStringLiteral("Clean-up left for the next connect: ") + *failure);
        co_return;
    }

    // No old file was deleted, so there is nothing to put back and the upload's own error goes out
    // unchanged. The check also guarantees that deleted.front() below exists.
    if (deleted.empty())
        std::rethrow_exception(uploadFailure);
    // Put the old files back under their own names; what the failed upload left under the
    // name is incomplete and goes first.
    std::optional<QString> restoreFailure;
    try {
        const std::vector<MTPFile> entries = co_await session->listFiles(storageId, folderId);
        for (const MTPFile& entry : entries) {
            // Matches by name without looking at the size, since a broken upload can have left any
            // number of bytes. Kept files are spared, because they are old files that were never
            // replaced.
            if (!entry.isDirectory() && entry.name() == fileName
                && std::find(kept.begin(), kept.end(), entry.objectId()) == kept.end())
                co_await session->deleteObject(entry.objectId());
        }
    } catch (...) {
        restoreFailure = deviceErrorText(std::current_exception());
    }
    // Runs only once the leftovers are gone. If removing them failed, the entries stay in the
    // journal as originalDeleted with their backups on this computer, and the error below names a
    // backup folder.
    if (!restoreFailure)
        restoreFailure = co_await settleDeleted(deleted);
    // Carries both texts, the reason of the upload and that of the restore, joined by " Restore:
    // ". The path is the backup folder of the first deleted file; every entry in deleted has a
    // backup path, so the dereference holds.
    if (restoreFailure)
        throw GarminDeviceServiceError::restoreFailed(QFileInfo(*deleted.front().localBackupPath).path(),
            deviceErrorText(uploadFailure) + QStringLiteral(" Restore: ") + *restoreFailure);
    // The old files are back, so the caller learns only why the upload failed.
    std::rethrow_exception(uploadFailure);
}

// Finishes earlier interrupted writes to this folder before listing it. The order matters:
// settling can put back or remove files, and a listing taken first could miss an object or name
// one that is gone. The callers pick the files to replace from this result.
QCoro::Task<std::vector<MTPFile>> GarminDeviceService::entriesBeforeWrite(std::shared_ptr<MTPSession> session,
    MTPDevice device, quint32 storageId, quint32 folderId, QStringList folderPath, QString fileName) const
{
    SafeWriteSettler settler(session, m_transactionJournal, m_temporaryFileManager);
    co_await settler.settleEarlierWrites(device.serialNumber(), storageId, folderId, folderPath, fileName);
    co_return co_await session->listFiles(storageId, folderId);
}

// Tries the write with a stand-by name before any old file is deleted: stages a canary, uploads it
// to the target folder, checks that it arrived, and removes it again. It throws when the trial
// fails, which ends replaceByUpload early.
QCoro::Task<> GarminDeviceService::checkWithCanary(std::shared_ptr<MTPSession> session, quint32 storageId,
    quint32 folderId, QStringList folderPath, QString localFilePath, std::optional<MTPDevice> device) const
{
    const QString fileName = fileNameOf(localFilePath);
    SafeWriteTransaction entry;
    entry.id = QUuid::createUuid();
    entry.deviceId = device ? device->serialNumber() : QString();
    entry.filename = fileName;
    entry.parentId = folderId;
    entry.storageId = storageId;
    entry.folderPath = folderPath;
    // The entry carries a canary name but no original object and no backup path, as this step
    // replaces nothing. The size has to be above the threshold to count as large; a file of
    // exactly that size does not.
    entry.canaryName = SafeWriteCoordinator::canaryNameFor(
        fileName, entry.id, quint64(QFileInfo(localFilePath).size()) > largeFileThreshold);
    entry.timestamp = QDateTime::currentDateTimeUtc();
    SafeWriteSettler::InFlight running;
    running.add(entry.id);
    m_transactionJournal->upsert(entry);

    std::exception_ptr failure;
    try {
        const QString canary
            = co_await SafeWriteCoordinator::stageCanary(m_temporaryFileManager, localFilePath, *entry.canaryName,
                largeFileThreshold);
        // Measured on the staged file, not on the local original, so the comparison with the
        // device holds whatever stageCanary wrote for a large file.
        const quint64 size = quint64(QFileInfo(canary).size());
        std::exception_ptr uploadFailure;
        try {
            co_await SafeWriteCoordinator::uploadStaged(session, canary, fileName, folderId, storageId);
        } catch (...) {
            uploadFailure = std::current_exception();
        }
        // The staged local copy is removed whether or not the upload worked, which is why the
        // upload's exception is held back until after this line.
        co_await m_temporaryFileManager->cleanup(canary);
        if (uploadFailure)
            std::rethrow_exception(uploadFailure);
        const std::vector<MTPFile> entries = co_await session->listFiles(storageId, folderId);
        const bool arrived = std::any_of(entries.begin(), entries.end(), [&](const MTPFile& file) {
            return !file.isDirectory() && file.name() == *entry.canaryName && file.size() == size;
        });
        // Caught by the handler just below, so a canary that did not show up is settled in the
        // same way as one whose upload failed.
        if (!arrived)
            throw GarminDeviceServiceError::uploadFailed(fileName + QStringLiteral(" did not appear on the device"));
    } catch (...) {
        failure = std::current_exception();
    }
    // Settling removes the canary (or what a failed upload left of it) and the entry.
    SafeWriteSettler settler(session, m_transactionJournal, m_temporaryFileManager);
    std::exception_ptr cleanup;
    try {
        co_await settler.settle(entry, folderId);
    } catch (...) {
        cleanup = std::current_exception();
    }
    // A canary that cannot be removed is only logged. If the trial itself succeeded, the
    // replacement goes ahead, and the entry remains in the journal for later.
    if (cleanup)
        log(QStringLiteral("Left for the next connect: ") + *entry.canaryName);
    if (failure)
        std::rethrow_exception(failure);
}

// Replaces files in a folder known only by its id, with failures to back up or delete treated as
// fatal. The folder's path is looked up only when something is replaced, because without that no
// journal entry is written that would need it.
QCoro::Task<> GarminDeviceService::replaceFile(std::shared_ptr<MTPSession> session, quint32 storageId, quint32 folderId,
    std::vector<MTPFile> replaced, QString localFilePath) const
{
    QStringList folderPath;
    if (!replaced.empty()) {
        // The journal finds the folder by its names at a later connect.
        const std::optional<QStringList> path = co_await SafeWriteSettler::folderPathOf(session, storageId, folderId);
        if (!path)
            throw GarminDeviceServiceError::uploadFailed(QStringLiteral("The target folder is not on the device"));
        folderPath = *path;
    }
    co_await replaceByUpload(std::move(session), storageId, folderId, std::move(folderPath), std::move(replaced),
        std::move(localFilePath), true);
}

// ---- POI files ----

QCoro::Task<QList<POIFileItem>> GarminDeviceService::listPOIFiles(
    MTPClient client, MTPDevice device, POIStorageLocation storage) const
{
    // A storage that is not there makes an empty list here, while the same case in uploadPOIFile
    // is an error.
    const std::optional<MTPStorage> chosen = chooseStorage(device, storage == POIStorageLocation::sdCard);
    if (!chosen)
        co_return {};
    const quint32 storageId = chosen->storageId();
    // Stores the object, storage and folder ids with each item; downloadPOIFile later uses these
    // three to find the file again. The captures are values, so the function does not depend on
    // this frame's variables.
    auto makeItem = [storageId, storage](const MTPFile& entry, quint32 folderId) {
        POIFileItem item;
        item.name = nameWithoutExtension(entry.name());
        item.mtpMetadata = MTPPOIMetadata { entry.objectId(), storageId, folderId };
        item.storageLocation = storage;
        item.fileSize = qint64(entry.size());
        return item;
    };
    co_return co_await listFilesAt<POIFileItem>(
        client.session(), storageId, poiSteps(storage), QStringLiteral("gpi"), std::move(makeItem));
}

QCoro::Task<QString> GarminDeviceService::downloadInOwnFolder(
    MTPClient client, quint32 objectId, QString fileName, dravon::MTPDownloadLimit limit) const
{
    // Each download gets a folder of its own: two objects whose names look alike never
    // share a local copy.
    const QString path = co_await m_temporaryFileManager->createTemporaryFile(fileName);
    std::exception_ptr failure;
    try {
        co_await client.session()->download(objectId, path, true, std::move(limit));
    } catch (...) {
        failure = std::current_exception();
    }
    // A refused or failed download leaves not even its folder behind.
    if (failure) {
        co_await m_temporaryFileManager->cleanup(path);
        std::rethrow_exception(failure);
    }
    // The caller now owns the copy and its folder; they are removed here only when the download
    // fails.
    co_return path;
}

QCoro::Task<QString> GarminDeviceService::downloadFromDevice(quint32 storageId, quint32 parentId, quint32 objectId,
    QString fileName, dravon::MTPDownloadLimit limit, QString downloadDirectory,
    std::optional<QString> deviceSerial) const
{
    const MTPDevice device = co_await requireDevice(downloadDirectory, deviceSerial);
    // Captures everything by value, since the closure is moved into withSession and runs there.
    auto operation = [this, storageId, parentId, objectId, fileName, limit](
                         MTPClient client) -> QCoro::Task<QString> {
        // The size is asked of the folder's listing first: a file listed past its kind's
        // limit is refused before a byte of it comes.
        dravon::MTPDownloadLimit listed = limit.forName(fileName);
        const std::vector<MTPFile> entries = co_await client.session()->listFiles(storageId, parentId);
        // If the object is no longer in the listing, the limit chosen by file name stays in force;
        // a match replaces it with the one for the listed entry. A directory with that id is not
        // accepted as a match.
        for (const MTPFile& entry : entries) {
            if (entry.objectId() == objectId && !entry.isDirectory())
                listed = limit.forFile(entry);
        }
        co_return co_await downloadInOwnFolder(client, objectId, fileName, std::move(listed));
    };
    co_return co_await withSession(device, downloadDirectory, std::move(operation));
}

QCoro::Task<QString> GarminDeviceService::downloadPOIFile(
    MTPPOIMetadata metadata, QString fileName, QString downloadDirectory, std::optional<QString> deviceSerial) const
{
    co_return co_await downloadFromDevice(metadata.storageId, metadata.parentId, metadata.objectId, fileName,
        deviceFileLimits::poiFile(), downloadDirectory, deviceSerial);
}

QCoro::Task<> GarminDeviceService::uploadPOIFile(QString localFilePath, POIStorageLocation storage,
    QString downloadDirectory, std::optional<QString> deviceSerial) const
{
    const MTPDevice device = co_await requireDevice(downloadDirectory, deviceSerial);
    auto operation = [this, device, localFilePath, storage](MTPClient client) -> QCoro::Task<> {
        // Passed to both errors below, so that a missing storage or folder is reported as a failed
        // POI file and not as a failed trip.
        constexpr auto poiFile = GarminDeviceServiceError::UploadedFile::poiFile;
        const std::optional<MTPStorage> chosen = chooseStorage(device, storage == POIStorageLocation::sdCard);
        if (!chosen)
            throw noStorage(poiFile);
        const std::shared_ptr<MTPSession> session = client.session();
        const WalkedFolder folder = co_await uploadFolder(session, chosen->storageId(), poiSteps(storage), poiFile);
        const quint32 folderId = folder.folder.objectId();
        const std::vector<MTPFile> entries = co_await entriesBeforeWrite(
            session, device, chosen->storageId(), folderId, folder.path, fileNameOf(localFilePath));
        // Every spelling of the name is replaced: uploading "track.gpi" also removes "Track.GPI".
        // One that cannot be backed up or deleted stays, and the upload still goes on.
        co_await replaceByUpload(session, chosen->storageId(), folderId, folder.path,
            filesNamedCaseInsensitively(entries, fileNameOf(localFilePath)), localFilePath, false);
    };
    co_await writeSession(device, downloadDirectory, std::move(operation));
}

// ---- Themes ----

QCoro::Task<QList<ThemeFileItem>> GarminDeviceService::listThemeFiles(
    MTPClient client, MTPDevice device, ThemeStorageLocation storage) const
{
    const std::optional<MTPStorage> chosen = chooseStorage(device, storage == ThemeStorageLocation::sdCard);
    if (!chosen)
        co_return {};
    const quint32 storageId = chosen->storageId();
    // As for POI files, the ids kept here are what downloadThemeFile needs; a theme item has no
    // file size.
    auto makeItem = [storageId, storage](const MTPFile& entry, quint32 folderId) {
        ThemeFileItem item;
        item.name = nameWithoutExtension(entry.name());
        item.mtpMetadata = MTPThemeMetadata { entry.objectId(), storageId, folderId };
        item.storageLocation = storage;
        return item;
    };
    co_return co_await listFilesAt<ThemeFileItem>(
        client.session(), storageId, themeSteps(storage), QStringLiteral("kmtf"), std::move(makeItem));
}

QCoro::Task<QString> GarminDeviceService::downloadThemeFile(
    MTPThemeMetadata metadata, QString fileName, QString downloadDirectory, std::optional<QString> deviceSerial) const
{
    co_return co_await downloadFromDevice(metadata.storageId, metadata.parentId, metadata.objectId, fileName,
        deviceFileLimits::themeFile(), downloadDirectory, deviceSerial);
}

QCoro::Task<> GarminDeviceService::uploadThemeFile(QString localFilePath, ThemeStorageLocation storage,
    QString downloadDirectory, std::optional<quint32> replacingObjectId, std::optional<QString> deviceSerial) const
{
    const MTPDevice device = co_await requireDevice(downloadDirectory, deviceSerial);
    auto operation = [this, device, localFilePath, storage, replacingObjectId](MTPClient client) -> QCoro::Task<> {
        const std::optional<MTPStorage> chosen = chooseStorage(device, storage == ThemeStorageLocation::sdCard);
        if (!chosen)
            throw noStorage();
        const std::shared_ptr<MTPSession> session = client.session();
        const WalkedFolder folder = co_await uploadFolder(session, chosen->storageId(), themeSteps(storage));
        const quint32 folderId = folder.folder.objectId();
        const QString fileName = fileNameOf(localFilePath);
        const std::vector<MTPFile> entries
            = co_await entriesBeforeWrite(session, device, chosen->storageId(), folderId, folder.path, fileName);
        std::vector<MTPFile> replaced;
        if (replacingObjectId) {
            // The edited theme is replaced only while its id still names a theme file of this
            // name in Map; an id that now names another object is never deleted.
            const auto edited = std::find_if(entries.begin(), entries.end(),
                [&](const MTPFile& entry) { return entry.objectId() == *replacingObjectId; });
            // The end() test has to come first, as the other two dereference the iterator. The
            // error is thrown before replaceByUpload is reached, so neither backup nor deletion
            // has begun.
            if (edited == entries.end() || edited->isDirectory() || edited->name().toLower() != fileName.toLower())
                throw GarminDeviceServiceError::fileNotFound(fileName);
            replaced.push_back(*edited);
        }
        // The edited theme is left out because it is already in replaced; listed twice, it would
        // be backed up and deleted twice. With id 7 "Night.kmtf" edited and id 9 "night.kmtf"
        // beside it, replaced becomes 7 and 9.
        const std::vector<MTPFile> sameNamed
            = filesNamedCaseInsensitively(entries, fileName, replacingObjectId.value_or(0));
        replaced.insert(replaced.end(), sameNamed.begin(), sameNamed.end());
        co_await replaceByUpload(session, chosen->storageId(), folderId, folder.path, replaced, localFilePath, false);
    };
    co_await writeSession(device, downloadDirectory, std::move(operation));
}

// ---- Vehicles and the settings database ----

QCoro::Task<QList<VehicleFileItem>> GarminDeviceService::listVehicleFiles(
    std::shared_ptr<MTPSession> session, MTPDevice device) const
{
    // Guards front() below, which is undefined on an empty list. Vehicles are looked for on the
    // first storage only.
    if (device.storageInfo().empty())
        co_return {};
    const quint32 storageId = device.storageInfo().front().storageId();
    const std::vector<MTPFile> root = co_await session->listFiles(storageId, MTPConfiguration::rootDirectoryId);
    const std::optional<MTPFile> vehicle = findChild(root, vehicleFolderNames);
    if (!vehicle) {
        log(QStringLiteral("Vehicle folder not found"));
        co_return {};
    }
    std::vector<VehicleFileItem> items;
    const std::vector<MTPFile> entries = co_await session->listFiles(storageId, vehicle->objectId());
    for (const MTPFile& entry : entries) {
        if (!hasExtension(entry, QStringLiteral("srf")))
            continue;
        VehicleFileItem item;
        item.name = nameWithoutExtension(entry.name());
        item.mtpMetadata = MTPVehicleMetadata { entry.objectId(), storageId, vehicle->objectId() };
        items.push_back(std::move(item));
    }
    sortByName(items);
    co_return toList(std::move(items));
}

QCoro::Task<QString> GarminDeviceService::downloadVehicleFile(
    MTPVehicleMetadata metadata, QString fileName, QString downloadDirectory, std::optional<QString> deviceSerial) const
{
    co_return co_await downloadFromDevice(metadata.storageId, metadata.parentId, metadata.objectId, fileName,
        deviceFileLimits::vehicleFile(), downloadDirectory, deviceSerial);
}

// Looks for settings.db in the SQLite folder inside the system folder of the first storage. A
// missing storage, folder or file gives nullopt, whereas errors of the session or the download are
// thrown, so a caller can tell the two apart.
QCoro::Task<std::optional<QString>> GarminDeviceService::downloadSettingsDatabase(
    MTPDevice device, QString downloadDirectory) const
{
    auto operation = [this, device](MTPClient client) -> QCoro::Task<std::optional<QString>> {
        if (device.storageInfo().empty())
            co_return std::nullopt;
        const quint32 storageId = device.storageInfo().front().storageId();
        const std::shared_ptr<MTPSession> session = client.session();
        const std::vector<MTPFile> root = co_await session->listFiles(storageId, MTPConfiguration::rootDirectoryId);
        const std::optional<MTPFile> system = findChild(root, systemFolderNames);
        if (!system)
            co_return std::nullopt;
        const std::vector<MTPFile> systemEntries = co_await session->listFiles(storageId, system->objectId());
        const std::optional<MTPFile> sqlite = findChild(systemEntries, sqliteFolderNames);
        if (!sqlite)
            co_return std::nullopt;
        const std::vector<MTPFile> databases = co_await session->listFiles(storageId, sqlite->objectId());
        for (const MTPFile& entry : databases) {
            // Compared in lower case, so the spelling on the device does not matter; the local
            // copy has a fixed name either way. The first match ends the search.
            if (!entry.isDirectory() && entry.name().toLower() == QStringLiteral("settings.db")) {
                // A folder of its own for each copy: two listings that overlap (a refresh
                // while the area still loads) must not remove or replace each other's copy.
                const QString localName = QStringLiteral("Settings_vehicle.db");
                co_return co_await downloadInOwnFolder(
                    client, entry.objectId(), localName, deviceFileLimits::settingsDatabase().forFile(entry));
            }
        }
        co_return std::nullopt;
    };
    co_return co_await withSession(device, downloadDirectory, std::move(operation));
}

QCoro::Task<> GarminDeviceService::uploadVehicleFile(
    QString localFilePath, QString downloadDirectory, std::optional<QString> deviceSerial) const
{
    const MTPDevice device = co_await requireDevice(downloadDirectory, deviceSerial);
    auto operation = [this, device, localFilePath](MTPClient client) -> QCoro::Task<> {
        constexpr auto uploaded = GarminDeviceServiceError::UploadedFile::vehicle;
        if (device.storageInfo().empty())
            throw noStorage(uploaded);
        const quint32 storageId = device.storageInfo().front().storageId();
        const std::shared_ptr<MTPSession> session = client.session();
        const std::vector<MTPFile> root = co_await session->listFiles(storageId, MTPConfiguration::rootDirectoryId);
        const std::optional<MTPFile> vehicle = findChild(root, vehicleFolderNames);
        // The Vehicle folder is not created when it is missing; the upload fails with this reason
        // instead.
        if (!vehicle)
            throw GarminDeviceServiceError::uploadFailed(QStringLiteral("Vehicle folder not found"), uploaded);
        // Uses the name found on the device, because the journal finds the folder by its names.
        const QStringList folderPath { vehicle->name() };
        const std::vector<MTPFile> entries = co_await entriesBeforeWrite(
            session, device, storageId, vehicle->objectId(), folderPath, fileNameOf(localFilePath));
        co_await replaceByUpload(session, storageId, vehicle->objectId(), folderPath,
            filesNamedCaseInsensitively(entries, fileNameOf(localFilePath)), localFilePath, false);
    };
    co_await writeSession(device, downloadDirectory, std::move(operation));
}

// ---- GPX and new trips ----

QCoro::Task<> GarminDeviceService::uploadGPXFile(QString localFilePath, StorageTarget storageTarget,
    std::optional<QString> customFolderName, QString downloadDirectory, std::optional<QString> deviceSerial) const
{
    const MTPDevice device = co_await requireDevice(downloadDirectory, deviceSerial);
    // Taken outside the operation because it is needed again after the session, to recognise
    // current.gpx.
    const QString fileName = fileNameOf(localFilePath);
    auto operation
        = [this, device, localFilePath, storageTarget, customFolderName, fileName](MTPClient client) -> QCoro::Task<> {
        const std::optional<MTPStorage> chosen = chooseStorage(device, storageTarget == StorageTarget::sdCard);
        if (!chosen)
            throw noStorage();
        const quint32 storageId = chosen->storageId();
        const std::shared_ptr<MTPSession> session = client.session();
        const std::vector<MTPFile> root = co_await session->listFiles(storageId, MTPConfiguration::rootDirectoryId);
        quint32 parent = MTPConfiguration::rootDirectoryId;
        std::vector<MTPFile> parentEntries = root;
        QStringList folderPath;
        QString wanted = QStringLiteral("GPX");
        // Decides where the folder lies. A custom folder is sought at the root of either storage;
        // without one, the target is GPX at the root of internal storage, or GPX inside Garmin on
        // the SD card. Only that last case changes parent and adds a first name to folderPath.
        if (customFolderName) {
            wanted = baseFileName(*customFolderName);
        } else if (storageTarget == StorageTarget::sdCard) {
            const std::optional<MTPFile> garmin = findChild(root, garminFolderNames);
            if (!garmin)
                throw GarminDeviceServiceError::uploadFailed(QStringLiteral("Garmin folder not found (SD)"));
            parent = garmin->objectId();
            parentEntries = co_await session->listFiles(storageId, parent);
            folderPath.append(garmin->name());
        }
        quint32 folderId = 0;
        // An existing folder is reused whatever its case, and its own spelling is recorded: a
        // "gpx" inside "Garmin" gives the path Garmin, gpx. Only when none matches is the folder
        // created; the Garmin folder above it has to exist already.
        if (const std::optional<MTPFile> existing = findFolderNamed(parentEntries, wanted)) {
            folderId = existing->objectId();
            folderPath.append(existing->name());
        } else {
            folderId = co_await session->createFolder(storageId, parent, wanted);
            folderPath.append(wanted);
        }
        const std::vector<MTPFile> entries
            = co_await entriesBeforeWrite(session, device, storageId, folderId, folderPath, fileName);
        // Only a file of exactly this name is replaced; a folder of that name is never deleted.
        std::vector<MTPFile> replaced;
        for (const MTPFile& entry : entries) {
            if (!entry.isDirectory() && entry.name() == fileName) {
                replaced.push_back(entry);
                break;
            }
        }
        // Unlike the other uploads here, this one passes true: if the old GPX file cannot be
        // backed up or deleted, the write stops rather than leaving two files of the same name.
        co_await replaceByUpload(session, storageId, folderId, folderPath, replaced, localFilePath, true);
    };
    co_await writeSession(device, downloadDirectory, std::move(operation));
    // Reached only when the write session ended without an exception, so a failed upload does not
    // announce a change.
    if (fileName.toLower() == QStringLiteral("current.gpx"))
        currentGPXChanged();
}

// Sends a trip into the Trips folder inside the system folder of the first storage. Both folders
// must exist and neither is created. Files of the same name in any case are replaced, and one that
// cannot be removed does not stop the upload.
QCoro::Task<> GarminDeviceService::uploadTripFile(
    QString localFilePath, QString downloadDirectory, std::optional<QString> deviceSerial) const
{
    const MTPDevice device = co_await requireDevice(downloadDirectory, deviceSerial);
    auto operation = [this, device, localFilePath](MTPClient client) -> QCoro::Task<> {
        if (device.storageInfo().empty())
            throw noStorage();
        const quint32 storageId = device.storageInfo().front().storageId();
        const std::shared_ptr<MTPSession> session = client.session();
        const std::vector<MTPFile> root = co_await session->listFiles(storageId, MTPConfiguration::rootDirectoryId);
        const std::optional<MTPFile> system = findChild(root, systemFolderNames);
        if (!system)
            throw GarminDeviceServiceError::uploadFailed(QStringLiteral(".System folder not found"));
        const std::vector<MTPFile> systemEntries = co_await session->listFiles(storageId, system->objectId());
        const std::optional<MTPFile> trips = findFolderNamed(systemEntries, QStringLiteral("Trips"));
        if (!trips)
            throw GarminDeviceServiceError::uploadFailed(QStringLiteral("Trips folder not found"));
        // Both names in order from the storage root, as the device spells them, so that an
        // interrupted write can be traced to this folder later.
        const QStringList folderPath { system->name(), trips->name() };
        const std::vector<MTPFile> entries = co_await entriesBeforeWrite(
            session, device, storageId, trips->objectId(), folderPath, fileNameOf(localFilePath));
        co_await replaceByUpload(session, storageId, trips->objectId(), folderPath,
            filesNamedCaseInsensitively(entries, fileNameOf(localFilePath)), localFilePath, false);
    };
    co_await writeSession(device, downloadDirectory, std::move(operation));
}

} // namespace wl
