/*
 * Finds Garmin navigators over MTP, reads their trips and Current.gpx, and replaces files on them
 * through a journaled safe write. An operation scans with a fresh client, picks a navigator by
 * serial, then hands a coroutine lambda to withSession or writeSession, which supplies the client
 * to work with. Folders are reached by listing from the storage root downwards, each step needing
 * the object id found by the one before. Writing and detection share the transaction journal and
 * the backup folder: detection settles entries that earlier writes left for the same serial before
 * it returns. Missing folders and files are ordinary empty results when reading, while updating a
 * file throws when its navigator is absent.
 */
#include "device/GarminDeviceService.h"

#include "device/DeviceFileLimits.h"
#include "device/DisconnectedDuringWrite.h"
#include "device/SafeWriteCoordinator.h"
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripFileService.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPErrors.h"
#include "platform/AppFolders.h"
#include "platform/ConcurrentTask.h"
#include "platform/ReasonText.h"
#include "platform/SafePath.h"
#include "platform/StandardOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <set>

namespace wl {

using dravon::MTPClient;
using dravon::MTPConfiguration;
using dravon::MTPDevice;
using dravon::MTPFile;
using dravon::MTPSession;
using dravon::MTPStorage;

// findChild lower-cases these names, so the four entries come down to two, ".system" and "system".
// The order of a list gives no priority.
const QStringList GarminDeviceService::systemFolderNames
    = { QStringLiteral(".system"), QStringLiteral(".System"), QStringLiteral("system"), QStringLiteral("System") };
const QStringList GarminDeviceService::tripsFolderNames = { QStringLiteral("Trips"), QStringLiteral("trips") };
const QStringList GarminDeviceService::sqliteFolderNames = { QStringLiteral("SQLite"), QStringLiteral("sqlite") };
const QStringList GarminDeviceService::vehicleFolderNames = { QStringLiteral("Vehicle"), QStringLiteral("vehicle") };
const QStringList GarminDeviceService::gpxFolderNames = { QStringLiteral("GPX"), QStringLiteral("gpx") };
const QStringList GarminDeviceService::garminFolderNames = { QStringLiteral("Garmin"), QStringLiteral("garmin") };
const QStringList GarminDeviceService::poiFolderNames = { QStringLiteral("POI"), QStringLiteral("poi") };
const QStringList GarminDeviceService::themesFolderNames = { QStringLiteral("Themes"), QStringLiteral("themes") };
const QStringList GarminDeviceService::mapFolderNames = { QStringLiteral("Map"), QStringLiteral("map") };

namespace {

// Why one trip file of the navigator was not read, in a sentence that names it: a refusal for
// its size says so itself (the file, its size and the limit); any other failure is put after
// the file's name.
QString unreadTripText(const QString& fileName, const std::exception_ptr& failure)
{
    try {
        // An exception_ptr shows its type only when rethrown, so it must not be null here. The
        // empty catch-all lets other types fall through to the general sentence below.
        std::rethrow_exception(failure);
    } catch (const dravon::MTPDownloadTooLarge& tooLarge) {
        return QString::fromUtf8(tooLarge.what());
    } catch (...) {
    }
    return QStringLiteral("The trip file \u201c%1\u201d could not be read: %2")
        .arg(fileName, reasonEndingSentence(errorDescription(failure)));
}

void log(const QString& text)
{
    printLine(QStringLiteral("[GarminDeviceService] ") + text);
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

// The backup folder is fixed once here because the coordinator that writes and the clean-up in
// detectDevice must both look in the same place.
GarminDeviceService::GarminDeviceService(std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFileManager,
    std::shared_ptr<TransactionJournal> transactionJournal, std::shared_ptr<MTPSessionSerializer> serializer,
    ClientFactory clientFactory)
    : m_temporaryFileManager(std::move(temporaryFileManager))
    , m_transactionJournal(std::move(transactionJournal))
    , m_serializer(std::move(serializer))
    , m_clientFactory(std::move(clientFactory))
    , m_backupDirectory(QDir(AppFolders::applicationSupport()).filePath(QStringLiteral("SafeWriteBackups")))
{
}

GarminDeviceService::ClientFactory GarminDeviceService::defaultClientFactory()
{
    return [](const QString& downloadDirectory, std::shared_ptr<dravon::MTPTemporaryFileManager> manager) {
        return MTPClient(downloadDirectory, std::move(manager));
    };
}

// ---- Shared steps ----

std::optional<MTPFile> GarminDeviceService::findChild(
    const std::vector<MTPFile>& entries, const QStringList& candidates)
{
    // Returns the first matching directory in the order of the listing, not of the candidates:
    // with "System" listed before ".system", "System" is taken. A plain file of a matching name is
    // passed over.
    std::set<QString> names;
    for (const QString& candidate : candidates)
        names.insert(candidate.toLower());
    for (const MTPFile& entry : entries) {
        if (entry.isDirectory() && names.count(entry.name().toLower()))
            return entry;
    }
    return std::nullopt;
}

void GarminDeviceService::logEntryPreview(const std::vector<MTPFile>& entries, const QString& label)
{
    QStringList names;
    // At most ten names are logged, directories marked with a slash, so that a large folder does
    // not flood the output.
    for (size_t i = 0; i < entries.size() && i < 10; ++i)
        names.append(entries[i].name() + (entries[i].isDirectory() ? QStringLiteral("/") : QString()));
    log(label + QStringLiteral(" preview: ")
        + (names.isEmpty() ? QStringLiteral("<none>") : names.join(QStringLiteral(", "))));
}

std::optional<MTPStorage> GarminDeviceService::chooseStorage(const MTPDevice& device, bool sdCard)
{
    const std::vector<MTPStorage>& storages = device.storageInfo();
    if (storages.empty())
        return std::nullopt;
    // The second storage counts as the card. With a single storage that one is returned even when
    // the card was asked for, so a result does not prove that a card is present.
    if (sdCard && storages.size() >= 2)
        return storages[1];
    return storages.front();
}

QString GarminDeviceService::nameWithoutExtension(const QString& name)
{
    const QString extension = MTPFile::pathExtension(name);
    // The extra 1 takes off the dot: for "tour.trip" with the extension "trip", 9 - 4 - 1 keeps
    // the 4 characters "tour". If nothing would remain, the whole name is returned instead.
    const QString base = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
    return base.isEmpty() ? name : base;
}

QString GarminDeviceService::localCopyPath(
    const QString& downloadDirectory, quint32 storageId, quint32 objectId, const QString& deviceName)
{
    // Storage and object id together make the folder unique on one device: object 42 on storage 7
    // gets "object-7-42". Object ids alone could collide between storages.
    const QString folder
        = QDir(downloadDirectory).filePath(QStringLiteral("object-%1-%2").arg(storageId).arg(objectId));
    // The name comes from the device, so it is joined under the folder before anything is created:
    // a refused name throws and leaves no empty folder behind.
    const std::optional<QString> path = joinInside(folder, deviceName);
    if (!path)
        throw dravon::MTPFileSystemError(
            dravon::MTPFileSystemError::InvalidFileName { deviceName, QStringLiteral("Invalid file name") });
    if (!QDir().mkpath(folder))
        throw dravon::MTPFileSystemError(
            dravon::MTPFileSystemError::InvalidPath { folder, QStringLiteral("The folder could not be created") });
    return *path;
}

QCoro::Task<std::vector<MTPDevice>> GarminDeviceService::scanNavigators(QString downloadDirectory) const
{
    // The client serves this scan only; sessions are opened later for the device that was picked.
    // Devices of other vendors are dropped, an empty list means no navigator, and a failing scan
    // throws to the caller.
    MTPClient client = m_clientFactory(downloadDirectory, m_temporaryFileManager);
    const std::vector<MTPDevice> devices = co_await client.scanOnce();
    std::vector<MTPDevice> navigators;
    for (const MTPDevice& device : devices) {
        if (device.isGarminVendor())
            navigators.push_back(device);
    }
    co_return navigators;
}

// Without a serial the first navigator wins. With one, only an exact match counts and there is no
// fallback, so an operation meant for one navigator cannot land on another that happens to be
// connected.
std::optional<MTPDevice> GarminDeviceService::pickNavigator(
    const std::vector<MTPDevice>& navigators, const std::optional<QString>& serial)
{
    for (const MTPDevice& device : navigators) {
        if (!serial || device.serialNumber() == *serial)
            return device;
    }
    if (serial && !navigators.empty())
        log(QStringLiteral("Navigator ") + *serial + QStringLiteral(" not among the %1 found").arg(navigators.size()));
    return std::nullopt;
}

QCoro::Task<MTPDevice> GarminDeviceService::requireDevice(
    QString downloadDirectory, std::optional<QString> serial) const
{
    const std::vector<MTPDevice> navigators = co_await scanNavigators(downloadDirectory);
    const std::optional<MTPDevice> device = pickNavigator(navigators, serial);
    if (!device) {
        // Unlike findDevice, which returns nothing, this treats an absent navigator as an error:
        // the shared serializer is told of the failure before the exception leaves.
        m_serializer->reportFailure();
        throw GarminDeviceServiceError::deviceNotFound();
    }
    co_return *device;
}

namespace {

// Why a write whose old file could not be put back failed, once the navigator is known to be
// gone: the upload's and the restore's own errors were only the pull seen twice.
const QString pulledDuringWrite = QStringLiteral(
    "The navigator was disconnected during the write. Connect it again to have the old file put back, then save "
    "again.");

// The words of a failed write that tell where the old file's backup stays because the old
// file could not be put back, with the disconnection told once as its cause; nothing for any
// other failure.
std::optional<QString> keptBackupText(const std::exception_ptr& error)
{
    // Only three error types can carry news of a kept backup. A SafeWriteError or
    // GarminDeviceServiceError of another kind leaves its handler without returning and ends at
    // the empty result below.
    try {
        std::rethrow_exception(error);
    } catch (const SafeWriteError& e) {
        if (e.kind() == SafeWriteError::Kind::restorationFailed) {
            // The reason is cut just after this marker and the rest replaced: "Upload failed.
            // Restore Error: timeout" keeps "Upload failed. Restore Error: " and goes on with
            // pulledDuringWrite. The marker must match the wording of the reason exactly;
            // otherwise the whole description is kept behind a sentence about the disconnection.
            const QString marker = QStringLiteral(". Restore Error: ");
            const qsizetype cut = e.reason().indexOf(marker);
            if (cut < 0)
                return QStringLiteral("The navigator was disconnected. ") + e.description();
            return SafeWriteError(e.kind(), e.reason().left(cut + marker.size()) + pulledDuringWrite).description();
        }
    } catch (const EarlierWriteBlocked& e) {
        return QStringLiteral("The navigator was disconnected. ") + QString::fromStdString(e.what());
    } catch (const GarminDeviceServiceError& e) {
        if (e.kind() == GarminDeviceServiceError::Kind::restoreFailed)
            return GarminDeviceServiceError::restoreFailed(e.detail(), pulledDuringWrite).description();
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

// Decides which error a failed write should end with. The answer is handed back as a value, not
// thrown: the original error while the navigator is still there, DisconnectedDuringWrite when a
// backup had to be kept, and a plain DeviceDisconnected otherwise.
QCoro::Task<GarminDeviceService::WriteFailure> GarminDeviceService::failureOfWrite(
    std::exception_ptr error, QString downloadDirectory, std::optional<QString> serial) const
{
    // An error that already names a disconnection settles the question without another scan.
    bool gone = isDisconnection(error);
    if (!gone) {
        try {
            const std::vector<MTPDevice> navigators = co_await scanNavigators(downloadDirectory);
            // The search uses the serial of the write, so another navigator still plugged in does
            // not make the missing one count as present.
            gone = !pickNavigator(navigators, serial).has_value();
        } catch (...) {
            // A scan that fails says nothing either way: the write's own error stands.
        }
    }
    if (!gone)
        co_return WriteFailure { error };
    log(QStringLiteral("The navigator is gone after a failed write: ") + errorDescription(error));
    m_serializer->reportFailure();
    // The kept-backup text goes first, because a bare disconnection error would lose the news of
    // where the old file's backup is.
    if (const std::optional<QString> kept = keptBackupText(error))
        co_return WriteFailure { std::make_exception_ptr(DisconnectedDuringWrite(*kept)) };
    co_return WriteFailure { std::make_exception_ptr(dravon::MTPError(dravon::MTPError::DeviceDisconnected {})) };
}

QCoro::Task<std::optional<MTPDevice>> GarminDeviceService::findDevice(
    QString downloadDirectory, std::optional<QString> serial) const
{
    const std::vector<MTPDevice> navigators = co_await scanNavigators(downloadDirectory);
    const std::optional<MTPDevice> device = pickNavigator(navigators, serial);
    // An absent navigator is a normal answer here, so the serializer is not told of a failure as
    // it is in requireDevice.
    if (!device) {
        log(QStringLiteral("No MTP devices found"));
        co_return std::nullopt;
    }
    log(QStringLiteral("Found device: ") + device->displayName() + QStringLiteral(" (") + device->serialNumber()
        + QStringLiteral(")"));
    co_return device;
}

QCoro::Task<std::optional<MTPDeviceDetectionResult>> GarminDeviceService::detectDevice(
    QString downloadDirectory, std::optional<QString> serial) const
{
    const std::vector<MTPDevice> navigators = co_await scanNavigators(downloadDirectory);
    const std::optional<MTPDevice> found = pickNavigator(navigators, serial);
    if (!found) {
        log(QStringLiteral("No MTP devices found"));
        co_return std::nullopt;
    }
    const MTPDevice device = *found;
    log(QStringLiteral("Detected device: ") + device.displayName() + QStringLiteral(" (") + device.serialNumber()
        + QStringLiteral(")"));
    // The device is captured by value, so the operation holds its own copy and does not depend on
    // the frame of detectDevice.
    auto operation = [device](MTPClient client) -> QCoro::Task<MTPDeviceDetectionResult> {
        // Both folder flags start as false and the message as empty, so the early return for a
        // device without storage already carries a valid answer. Settling below still runs in that
        // case.
        MTPDeviceDetectionResult result { device.displayName(), device, false, false, std::nullopt };
        if (device.storageInfo().empty()) {
            log(QStringLiteral("Device has no storage entries"));
            co_return result;
        }
        const std::vector<MTPFile> root = co_await client.session()->listFiles(
            device.storageInfo().front().storageId(), MTPConfiguration::rootDirectoryId);
        logEntryPreview(root, QStringLiteral("Root"));
        result.systemFolderFound = findChild(root, systemFolderNames).has_value();
        if (!result.systemFolderFound)
            log(QStringLiteral(".system folder not found in root"));
        result.vehicleFolderFound = findChild(root, vehicleFolderNames).has_value();
        co_return result;
    };
    // The folder check has ended before settling starts, because settleUnfinishedWrites asks for a
    // session of its own.
    MTPDeviceDetectionResult result = co_await withSession(device, downloadDirectory, std::move(operation));
    // A write this or an earlier run left unfinished on this navigator is brought to its end
    // before anything is listed, so that the lists show the file under its name.
    const QList<SafeWriteTransaction> journal = m_transactionJournal->load();
    // The journal may hold entries of several navigators. Only those with this serial count, and
    // without one the second session is spared.
    const bool pending = std::any_of(journal.begin(), journal.end(),
        [&](const SafeWriteTransaction& entry) { return entry.deviceId == device.serialNumber(); });
    SafeWriteSettlement settlement;
    if (pending) {
        std::exception_ptr failure;
        // A failed settling must not hide the navigator: the error is logged, the settlement stays
        // empty, and detection still returns its result.
        try {
            settlement = co_await settleUnfinishedWrites(device, downloadDirectory);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            log(QStringLiteral("Unfinished writes left for the next connect: ") + errorDescription(failure));
    }
    // Whatever the navigator allowed: backups no entry names are kept, and the rider is told
    // of them and of a journal that could not be read.
    settlement.append(SafeWriteSettler::keepUnclaimedBackups(*m_transactionJournal, m_backupDirectory));
    result.settlementMessage = settlement.message();
    co_return result;
}

QCoro::Task<SafeWriteSettlement> GarminDeviceService::settleUnfinishedWrites(
    MTPDevice device, QString downloadDirectory) const
{
    const QString serial = device.serialNumber();
    // The operation keeps a pointer to this service for the journal and the temporary-file
    // manager, so the service has to outlive the task.
    auto operation = [this, serial](MTPClient client) -> QCoro::Task<SafeWriteSettlement> {
        SafeWriteSettler settler(client.session(), m_transactionJournal, m_temporaryFileManager);
        co_return co_await settler.settleDevice(serial);
    };
    const SafeWriteSettlement settlement = co_await withSession(device, downloadDirectory, std::move(operation));
    if (!settlement.restored.isEmpty())
        log(QStringLiteral("Put back after an interrupted write: ") + settlement.restored.join(QStringLiteral(", ")));
    co_return settlement;
}

// Works in the session the caller already holds and opens none. The path is returned only after
// the download has finished; a failure in either step passes through as an exception.
QCoro::Task<QString> GarminDeviceService::downloadInScope(
    MTPClient client, quint32 objectId, QString fileName, dravon::MTPDownloadLimit limit) const
{
    const QString path = co_await m_temporaryFileManager->createTemporaryFileFlat(fileName);
    co_await client.session()->download(objectId, path, true, std::move(limit));
    co_return path;
}

void GarminDeviceService::currentGPXChanged() const
{
    // The callback is optional, and calling an empty std::function would throw.
    if (m_currentGPXChanged)
        m_currentGPXChanged();
}

// ---- Trips ----

QCoro::Task<TripListing> GarminDeviceService::listTripFiles(
    MTPClient client, MTPDevice device, QString downloadDirectory) const
{
    // From here to the trips folder, each missing piece ends in an empty listing, and only the log
    // tells the cases apart. MTP errors are not caught and reach the caller.
    if (device.storageInfo().empty()) {
        log(QStringLiteral("Device has no storage entries"));
        co_return {};
    }
    const MTPStorage storage = device.storageInfo().front();
    log(QStringLiteral("Storage: %1 (id: %2)").arg(storage.description(), QString::number(storage.storageId())));
    const std::shared_ptr<MTPSession> session = client.session();
    const std::vector<MTPFile> root
        = co_await session->listFiles(storage.storageId(), MTPConfiguration::rootDirectoryId);
    log(QStringLiteral("Root entries: %1").arg(root.size()));
    logEntryPreview(root, QStringLiteral("Root"));
    // Only the path .system/Trips on the first storage is searched. Trips in other folders or on a
    // second storage do not appear in the listing.
    const std::optional<MTPFile> system = findChild(root, systemFolderNames);
    if (!system) {
        log(QStringLiteral(".system folder not found in root"));
        co_return {};
    }
    const std::vector<MTPFile> systemEntries = co_await session->listFiles(storage.storageId(), system->objectId());
    log(QStringLiteral(".system entries: %1").arg(systemEntries.size()));
    logEntryPreview(systemEntries, QStringLiteral(".system"));
    const std::optional<MTPFile> trips = findChild(systemEntries, tripsFolderNames);
    if (!trips) {
        log(QStringLiteral(".system/Trips folder not found"));
        co_return {};
    }
    std::vector<MTPFile> tripFiles;
    const std::vector<MTPFile> tripEntries = co_await session->listFiles(storage.storageId(), trips->objectId());
    for (const MTPFile& entry : tripEntries) {
        // The extension is compared in lower case, so "A.TRIP" is listed too, while a directory
        // named "old.trip" is not.
        if (!entry.isDirectory() && entry.fileExtension().toLower() == QStringLiteral("trip"))
            tripFiles.push_back(entry);
    }
    log(QStringLiteral("Trips found: %1").arg(tripFiles.size()));
    // The id of the trips folder goes along because each item must carry it as its parent for a
    // later write-back.
    co_return co_await downloadTripFiles(
        std::move(tripFiles), storage.storageId(), trips->objectId(), downloadDirectory, session);
}

// Handles the files one after another and keeps going when one fails: a trip that was read becomes
// an item, one that was not becomes a sentence in listing.unread. Only a failure to create the
// download folder or a cancellation ends the whole listing.
QCoro::Task<TripListing> GarminDeviceService::downloadTripFiles(std::vector<MTPFile> files, quint32 storageId,
    quint32 parentId, QString downloadDirectory, std::shared_ptr<MTPSession> session) const
{
    if (!QDir().mkpath(downloadDirectory))
        throw dravon::MTPFileSystemError(dravon::MTPFileSystemError::InvalidPath {
            downloadDirectory, QStringLiteral("The folder could not be created") });
    log(QStringLiteral("Download directory: ") + downloadDirectory);
    TripListing listing;
    QList<TripItem>& items = listing.trips;
    // Each trip is copied into a folder of its own (by storage and object id) under the name
    // it has on the device: two trips whose names differ only in case, or whose names reduce
    // to the same safe name, never share a copy, and a write-back carries the device's name.
    const QString base = m_temporaryFileManager->temporaryDirectory();
    for (const MTPFile& file : files) {
        // Declared outside the try so that the clean-up can see it. It stays empty when
        // localCopyPath itself throws, and then there is no copy to remove.
        QString path;
        std::exception_ptr failure;
        try {
            path = localCopyPath(base, storageId, file.objectId(), file.name());
            log(QStringLiteral("Downloading %1 (id: %2)").arg(file.name(), QString::number(file.objectId())));
            co_await session->download(file.objectId(), path, true, deviceFileLimits::tripFile().forFile(file));
            // Read and summed up on the work pool: a trip may be large, and this runs on the
            // window's thread between the downloads.
            auto summarize = [path, name = file.name()] {
                return TripFileParser::parseSummary(TripFileService::readTripFile(path), name);
            };
            const ParsedTripFile summary = co_await runConcurrently(std::move(summarize));
            TripItem item;
            item.fileURL = QUrl::fromLocalFile(path);
            // A trip without a name of its own is shown under its file name, so that it can still
            // be told apart in a list.
            item.name = summary.name.isEmpty() ? file.name() : summary.name;
            item.isImported = summary.isImported;
            item.mImportedOffset = summary.mImportedOffset;
            item.parsingWarning = summary.parsingWarning;
            // These three ids are what updateTripFile needs to replace the trip. They describe the
            // object as listed now; a write returns an object id of its own.
            item.mtpMetadata = MTPTripMetadata { file.objectId(), storageId, parentId };
            item.waypointCount = summary.waypointCount;
            item.exploreUuid = summary.exploreUuid;
            item.vehicleId = summary.vehicleId;
            item.vehicleProfileHash = summary.vehicleProfileHash;
            items.append(std::move(item));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (!path.isEmpty()) {
                // The file has to go first, since rmdir removes only an empty folder. Otherwise a
                // partial copy could stay behind under the trip's real name.
                QFile::remove(path);
                QDir().rmdir(QFileInfo(path).path());
            }
            // The application is ending: the other trips are not read either.
            try {
                // Rethrown only to single out CancelledError, which leaves the loop and the
                // function. Any other type is swallowed here and recorded below.
                std::rethrow_exception(failure);
            } catch (const CancelledError&) {
                throw;
            } catch (...) {
            }
            log(QStringLiteral("Failed to process ") + file.name() + QStringLiteral(": ") + errorDescription(failure));
            listing.unread.append(unreadTripText(file.name(), failure));
        }
    }
    co_return listing;
}

// Turns a folder's object id into the folder names that lead to it, spelled as the device spells
// them, for example ".System" and "Trips".
QCoro::Task<QStringList> GarminDeviceService::tripFolderPath(
    std::shared_ptr<MTPSession> session, quint32 storageId, quint32 folderId) const
{
    // The trips folder where it is expected first; any other folder by a bounded search.
    const std::vector<MTPFile> root = co_await session->listFiles(storageId, MTPConfiguration::rootDirectoryId);
    if (const std::optional<MTPFile> system = findChild(root, systemFolderNames)) {
        const std::vector<MTPFile> systemEntries = co_await session->listFiles(storageId, system->objectId());
        const std::optional<MTPFile> trips = findChild(systemEntries, tripsFolderNames);
        // Finding a folder named Trips is not enough: its id must equal the one asked for, or the
        // names would describe a different folder. On a mismatch the general search below decides.
        if (trips && trips->objectId() == folderId)
            co_return QStringList { system->name(), trips->name() };
    }
    if (const std::optional<QStringList> path = co_await SafeWriteSettler::folderPathOf(session, storageId, folderId))
        co_return *path;
    // Without a path the write does not begin, because this runs before the coordinator is even
    // created.
    throw GarminDeviceServiceError::tripsNotFound();
}

QCoro::Task<quint32> GarminDeviceService::safeWriteInScope(
    MTPClient client, MTPDevice device, QString localFilePath, MTPTripMetadata metadata) const
{
    // The path is worked out first, since both the check that follows and the coordinator take it
    // along with the ids.
    const QStringList folderPath = co_await tripFolderPath(client.session(), metadata.storageId, metadata.parentId);
    // Awaited for its effect alone, as the result is dropped. An exception from it ends the
    // operation before performSafeWrite is reached.
    co_await entriesBeforeWrite(
        client.session(), device, metadata.storageId, metadata.parentId, folderPath, fileNameOf(localFilePath));
    SafeWriteCoordinator coordinator(
        client, m_transactionJournal, m_temporaryFileManager, largeFileThreshold, m_backupDirectory);
    // The local file's name decides this, in any case, so a copy to be written back must keep the
    // name it has on the device.
    const bool critical = fileNameOf(localFilePath).toLower() == QStringLiteral("current.gpx");
    // The returned object id replaces the one in the metadata; callers should use it for later
    // operations on the file.
    co_return co_await coordinator.performSafeWrite(
        localFilePath, metadata.objectId, metadata.storageId, metadata.parentId, device, critical, folderPath);
}

QCoro::Task<quint32> GarminDeviceService::updateTripFile(
    QString localFilePath, MTPTripMetadata metadata, QString downloadDirectory, QString deviceSerial) const
{
    // The local file is checked before the scan, so a missing copy fails without the navigator
    // being touched.
    if (!QFileInfo(localFilePath).isFile())
        throw GarminDeviceServiceError::fileNotFound(localFilePath);
    const QString fileName = fileNameOf(localFilePath);
    log(QStringLiteral("Initiating Safe Write for: ") + fileName);
    // The serial is a plain string here, so the optional passed on always holds a value: a write
    // never falls back to the first navigator found, as a read without a serial does.
    const MTPDevice device = co_await requireDevice(downloadDirectory, deviceSerial);
    auto operation = [this, device, localFilePath, metadata](MTPClient client) -> QCoro::Task<quint32> {
        co_return co_await safeWriteInScope(client, device, localFilePath, metadata);
    };
    const quint32 newId = co_await writeSession(device, downloadDirectory, std::move(operation));
    // Reached only when the write has succeeded, since a failure leaves through the exception
    // above. Listeners therefore hear only of a Current.gpx that was really replaced.
    if (fileName.toLower() == QStringLiteral("current.gpx"))
        currentGPXChanged();
    co_return newId;
}

// ---- Current GPX ----

QCoro::Task<std::optional<QString>> GarminDeviceService::fetchGPXFile(
    QString downloadDirectory, std::optional<QString> serial) const
{
    const std::vector<MTPDevice> navigators = co_await scanNavigators(downloadDirectory);
    const std::optional<MTPDevice> found = pickNavigator(navigators, serial);
    if (!found) {
        log(QStringLiteral("No device found for GPX fetch"));
        co_return std::nullopt;
    }
    const MTPDevice device = *found;
    auto operation = [this, device](MTPClient client) -> QCoro::Task<std::optional<QString>> {
        if (device.storageInfo().empty())
            co_return std::nullopt;
        const quint32 storageId = device.storageInfo().front().storageId();
        const std::vector<MTPFile> root
            = co_await client.session()->listFiles(storageId, MTPConfiguration::rootDirectoryId);
        const std::optional<MTPFile> gpx = findChild(root, gpxFolderNames);
        if (!gpx) {
            log(QStringLiteral("GPX folder not found"));
            co_return std::nullopt;
        }
        std::optional<MTPFile> current;
        const std::vector<MTPFile> gpxEntries = co_await client.session()->listFiles(storageId, gpx->objectId());
        for (const MTPFile& entry : gpxEntries) {
            // The first entry that matches in any case is taken, and a directory of that name is
            // ignored.
            if (!entry.isDirectory() && entry.name().toLower() == QStringLiteral("current.gpx")) {
                current = entry;
                break;
            }
        }
        if (!current) {
            log(QStringLiteral("Current.gpx not found"));
            co_return std::nullopt;
        }
        log(QStringLiteral("Downloading ") + current->name());
        // The local copy gets this fixed spelling even if the device lists "current.gpx", so its
        // requested name does not vary between devices.
        const QString localName = QStringLiteral("Current.gpx");
        // The size limit is worked out from the listed entry, so the download is bounded by what
        // is known of this very file.
        co_return co_await downloadInScope(
            client, current->objectId(), localName, deviceFileLimits::gpxFile().forFile(*current));
    };
    co_return co_await withSession(device, downloadDirectory, std::move(operation));
}

} // namespace wl
