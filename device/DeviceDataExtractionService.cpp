/*
 * Gets vehicle and settings data out of a navigator that is reached either as a mounted volume or
 * over MTP. The databases are first copied into a private temporary folder, and the queries run on
 * those copies through m_executor; the vehicle ids come from the trip files instead.
 * extractDeviceData joins both sources and throws when it can't finish, while the single-value
 * reads treat a failed copy as no value. Whoever makes a temporary folder also removes it, after
 * the last query on its files has ended.
 */
#include "device/DeviceDataExtractionService.h"

#include "device/DeviceDatabaseQueries.h"
#include "device/DeviceFileLimits.h"
#include "formats/trip/ReferenceTripManager.h"
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripFileService.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPErrors.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/SafePath.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/StandardOutput.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <filesystem>

namespace wl {

using dravon::MTPClient;
using dravon::MTPConfiguration;
using dravon::MTPDevice;
using dravon::MTPFile;

namespace {

// The order is fixed: index 0 becomes DatabaseCopies::first and index 1 becomes second. The names
// must stay in lower case, because the MTP search compares them with lower-cased device names.
const std::array<QString, 2> kDatabases = { QStringLiteral("settings.db"), QStringLiteral("vehicle_profile.db") };

void log(const QString& text)
{
    printLine(QStringLiteral("[DeviceDataExtractionService] ") + text);
}

std::filesystem::path fsPath(const QString& path)
{
    // Goes through Qt's file name encoding, so that std::filesystem gets the same bytes for a name
    // with non-ASCII letters as Qt's own file calls use.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The first folder whose name is exactly one of `names`.
std::optional<MTPFile> folderNamedExactly(const std::vector<MTPFile>& entries, const QStringList& names)
{
    // The order of the entries decides, not the order of the names, and a plain file with a
    // matching name is passed over.
    for (const MTPFile& entry : entries) {
        if (entry.isDirectory() && names.contains(entry.name()))
            return entry;
    }
    return std::nullopt;
}


// The search of a navigator's trips for one that tells the vehicle profile its trips are made
// with. Its outcome: that trip's ids; else the ids of the first trip that could be read (no
// hash, which the extraction refuses as a navigator without trips); else the failure of the
// first trip that could not be read; else no trip at all.
struct TripSearch {
    // The outer optional tells whether a trip has been read at all. The inner two are the vehicle
    // id and the profile hash, either of which a trip may lack.
    std::optional<std::pair<std::optional<quint32>, std::optional<quint32>>> firstRead;
    std::exception_ptr firstFailure;

    // Whether these bytes give the hash; their ids are the outcome then.
    bool offer(const QByteArray& bytes)
    {
        const auto ids = TripFileParser::readVehicleIds(bytes);
        // A trip with a hash replaces an earlier one without. If the first trip gives (7, none)
        // and the second (9, 1234), the outcome is (9, 1234); had the second no hash either, (7,
        // none) would stay.
        if (ids.second) {
            firstRead = ids;
            return true;
        }
        if (!firstRead)
            firstRead = ids;
        return false;
    }
    void failed(std::exception_ptr failure)
    {
        if (!firstFailure)
            firstFailure = std::move(failure);
    }
    std::pair<std::optional<quint32>, std::optional<quint32>> outcome() const
    {
        // A trip that was read outranks a failure, whichever came first. One damaged file and one
        // good file without a hash therefore give the good file's ids, not the error.
        if (firstRead)
            return *firstRead;
        if (firstFailure)
            std::rethrow_exception(firstFailure);
        throw DeviceDataExtractionError(DeviceDataExtractionError::Kind::noTripFilesOnDevice);
    }
};

} // namespace

DeviceDataExtractionService::DeviceDataExtractionService(
    ReferenceTripManager& referenceTrips, GarminDeviceService deviceService, QString temporaryFolder)
    : m_referenceTrips(referenceTrips)
    , m_deviceService(std::move(deviceService))
    , m_temporaryFolder(std::move(temporaryFolder))
{
}

DeviceDataExtractionService& DeviceDataExtractionService::shared()
{
    // Declared before the service, so it is built first and, as statics are destroyed in reverse
    // order, outlives the service whose journal was given it.
    static Settings settings;
    static DeviceDataExtractionService instance(ReferenceTripManager::shared(),
        GarminDeviceService(dravon::MTPTemporaryFileManager::shared(),
            std::make_shared<TransactionJournal>(settings, SettingsKeys::refinedSafeWriteTransactions)),
        QDir::tempPath());
    return instance;
}

// Makes a new folder with a random name, which the caller has to hand to removeFolder. The last
// step is mkdir and not mkpath, because mkdir fails on a folder that already exists and sets the
// owner-only permissions as it creates the folder.
QString DeviceDataExtractionService::makeTemporaryDirectory() const
{
    const QString folder
        = QDir(m_temporaryFolder).filePath(QStringLiteral("WanderloomDeviceData_") + uuidText(QUuid::createUuid()));
    // Private: the copies hold the rider's settings.
    if (!QDir().mkpath(m_temporaryFolder)
        || !QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw std::runtime_error(QStringLiteral("The folder %1 could not be created.").arg(folder).toStdString());
    return folder;
}

void DeviceDataExtractionService::removeFolder(const QString& folder) const
{
    // The overload with an error code doesn't throw for a file that can't be removed, so cleaning
    // up can't replace the caller's result or the failure it is about to pass on.
    std::error_code ignored;
    std::filesystem::remove_all(fsPath(folder), ignored);
}

QCoro::Task<DeviceDataExtractionService::DatabaseCopies> DeviceDataExtractionService::makeCopies(
    DeviceDataSource source, QString folder)
{
    // The pointer refers to the coroutine's own parameter, so it stays valid across the wait.
    if (const VolumeSource* volume = std::get_if<VolumeSource>(&source))
        co_return co_await copyDatabasesFromVolume(volume->root, folder);
    const MTPSource& mtp = std::get<MTPSource>(source);
    co_return co_await downloadDatabasesOverMTP(mtp.device, mtp.client, folder);
}

// Fills the result in three steps that share one set of copies: the avoidances time, the vehicle
// profile of the trips, and the stored copy of the profile database.
QCoro::Task<ExtractedDeviceData> DeviceDataExtractionService::extractDeviceData(
    DeviceDataSource source, GarminDeviceType deviceType, std::optional<QString> deviceId)
{
    const QString folder = makeTemporaryDirectory();
    // Held until the folder is gone, so that success and failure pass through the same removal.
    std::exception_ptr failure;
    ExtractedDeviceData data;
    try {
        const DatabaseCopies copies = co_await makeCopies(source, folder);
        // A settings database that couldn't be copied is no error: the field keeps its default, as
        // it does when the query finds no time.
        if (copies.first) {
            const QString settings = *copies.first;
            auto query = [settings] { return DeviceDatabaseQueries::queryAvoidancesChangedTime(settings); };
            if (const std::optional<quint32> time = co_await m_executor.run(std::move(query)))
                data.avoidancesChangedTimeAtSave = *time;
        }
        // For zumoXT the trips aren't read, so a navigator of that type without trips doesn't fail
        // here and its result gets no profile.
        if (deviceType != GarminDeviceType::zumoXT) {
            const auto [vehicleId, hash] = co_await checkTripFiles(source);
            if (!hash)
                throw DeviceDataExtractionError(DeviceDataExtractionError::Kind::noTripFilesOnDevice);
            // A trip can carry a hash without a vehicle id; (none, 1234) is looked up and stored
            // under id 0 with hash 1234.
            const quint32 id = vehicleId.value_or(0);
            // The fallback row stands when there is no copy of the profile database. With a copy,
            // the lookup's answer replaces it completely.
            DeviceDatabaseQueries::VehicleProfileRow row = DeviceDatabaseQueries::fallbackProfile(id);
            if (copies.second) {
                const QString profiles = *copies.second;
                auto lookup = [profiles, id, deviceType] {
                    return DeviceDatabaseQueries::lookupVehicleProfile(profiles, id, deviceType);
                };
                row = co_await m_executor.run(std::move(lookup));
            }
            data.insertProfile(VehicleProfileEntry {
                id, *hash, row.name, row.truckType, row.guid, row.transportMode, row.adventurousLevel });
        }
        // Needs both a device id to file the copy under and a profile database that was really
        // copied.
        if (deviceId && copies.second) {
            // Kept with the device's reference data; each step ignores its own failure.
            const std::optional<QString> existing = m_referenceTrips.vehicleProfileDatabasePath(*deviceId);
            const std::optional<QString> deviceFolder = m_referenceTrips.deviceDirectory(*deviceId);
            const QString copy = *copies.second;
            auto keep = [existing, deviceFolder, copy] {
                std::error_code ignored;
                if (existing)
                    std::filesystem::remove(fsPath(*existing), ignored);
                if (!deviceFolder)
                    return;
                QDir().mkpath(*deviceFolder);
                std::filesystem::copy_file(fsPath(copy),
                    fsPath(QDir(*deviceFolder).filePath(QStringLiteral("vehicle_profile.db"))),
                    std::filesystem::copy_options::overwrite_existing, ignored);
            };
            // Has to be awaited inside the try block: the source of this copy lies in the
            // temporary folder, which is removed right after it.
            co_await m_executor.run(std::move(keep));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    removeFolder(folder);
    if (failure)
        std::rethrow_exception(failure);
    co_return data;
}

// Gives the vehicle id and the profile hash, in that order, from the trips on the volume or over
// MTP.
QCoro::Task<std::pair<std::optional<quint32>, std::optional<quint32>>> DeviceDataExtractionService::checkTripFiles(
    DeviceDataSource source)
{
    if (const VolumeSource* volume = std::get_if<VolumeSource>(&source)) {
        const QString root = volume->root;
        auto read = [root]() -> VehicleIds {
            // Trips are read in turn until one gives a vehicle profile hash: an empty, damaged
            // or foreign file among them must not hide the good trips beside it.
            TripSearch search;
            // On a file system that ignores capitals both names are the same folder. The second
            // pass then reads the same trips again, but only when the first found no hash, and the
            // outcome stays the same because the search keeps its first read and first failure.
            for (const QString& candidate : { QStringLiteral(".system/Trips"), QStringLiteral(".System/Trips") }) {
                const QString folder = QDir(root).filePath(candidate);
                if (!QFileInfo::exists(folder))
                    continue;
                QDir dir(folder);
                // A folder that can't be listed ends the whole search with an error, while a trip
                // that can't be read is only noted.
                if (!dir.isReadable())
                    throw std::runtime_error(QStringLiteral("Cannot list %1").arg(folder).toStdString());
                // Hidden and system entries are listed too. Nothing is sorted, so among several
                // trips with a hash the one the file system lists first decides.
                const QFileInfoList entries = dir.entryInfoList(
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
                for (const QFileInfo& entry : entries) {
                    // A file of the volume may be a FIFO or a huge file named *.trip: the
                    // guarded read fails on it at once instead of blocking the executor.
                    if (entry.suffix().toLower() != QStringLiteral("trip"))
                        continue;
                    // Covers reading and parsing alike, so either failure is noted and the loop
                    // goes on to the next file.
                    try {
                        if (search.offer(TripFileService::readTripFile(GuardedPath(entry.absoluteFilePath(), root))))
                            return *search.firstRead;
                    } catch (...) {
                        search.failed(std::current_exception());
                    }
                }
            }
            return search.outcome();
        };
        co_return co_await m_executor.run(std::move(read));
    }
    co_return co_await tripVehicleIdsOverMTP(std::get<MTPSource>(source));
}

// Walks from the root to the system folder to the trips folder, one listing at a time, then
// downloads trips singly until one gives a hash. A missing storage or folder counts as a navigator
// without trips.
QCoro::Task<DeviceDataExtractionService::VehicleIds> DeviceDataExtractionService::tripVehicleIdsOverMTP(
    MTPSource source)
{
    // Only builds the error; the throw stays at each place of use.
    const auto noTrip = [] { return DeviceDataExtractionError(DeviceDataExtractionError::Kind::noTripFilesOnDevice); };
    // Checked before front(), which is undefined on an empty vector. Only the first storage is
    // searched.
    if (source.device.storageInfo().empty())
        throw noTrip();
    const quint32 storageId = source.device.storageInfo().front().storageId();
    const std::shared_ptr<dravon::MTPSession> session = source.client.session();
    const std::vector<MTPFile> root = co_await session->listFiles(storageId, MTPConfiguration::rootDirectoryId);
    const std::optional<MTPFile> system
        = folderNamedExactly(root, { QStringLiteral(".system"), QStringLiteral(".System") });
    if (!system)
        throw noTrip();
    const std::vector<MTPFile> systemEntries = co_await session->listFiles(storageId, system->objectId());
    std::optional<MTPFile> trips;
    for (const MTPFile& entry : systemEntries) {
        // Any capitals will do here, unlike for the system folder, where two exact spellings are
        // accepted.
        if (entry.isDirectory() && entry.name().toLower() == QStringLiteral("trips")) {
            trips = entry;
            break;
        }
    }
    if (!trips)
        throw noTrip();
    const std::vector<MTPFile> tripEntries = co_await session->listFiles(storageId, trips->objectId());
    // Each trip is read from a private folder of its own, removed whatever happens, until one
    // gives a vehicle profile hash.
    TripSearch search;
    for (const MTPFile& trip : tripEntries) {
        // Compared in lower case, so "A.TRIP" is taken and "a.trip.bak" is not.
        if (trip.isDirectory() || !trip.name().toLower().endsWith(QStringLiteral(".trip")))
            continue;
        const QString folder = makeTemporaryDirectory();
        // Kept outside the try block, so that the folder is removed before the failure is either
        // passed on or noted.
        std::exception_ptr failure;
        std::optional<QByteArray> bytes;
        try {
            // The name comes from the device, so it is joined through a check that gives no path
            // for a name it refuses. That refusal becomes a failure of this trip.
            const std::optional<QString> path = joinInside(folder, trip.name());
            if (!path)
                throw dravon::MTPFileSystemError(
                    dravon::MTPFileSystemError::InvalidFileName { trip.name(), QStringLiteral("Invalid file name") });
            co_await session->download(trip.objectId(), *path, true, deviceFileLimits::tripFile().forFile(trip));
            // Read on the work pool: the window does not wait for the disk.
            auto read = [path = *path] { return TripFileService::readTripFile(path); };
            bytes = co_await runConcurrently(std::move(read));
        } catch (...) {
            failure = std::current_exception();
        }
        removeFolder(folder);
        if (failure) {
            // The navigator itself failing (gone, busy, silent) fails every trip after it too,
            // and so does the application ending.
            try {
                // An exception_ptr shows its type only when thrown again. The first two handlers
                // pass the failure on and end the search; the last is empty, so that any other
                // failure is noted below and the next trip gets its turn.
                std::rethrow_exception(failure);
            } catch (const dravon::MTPError&) {
                throw;
            } catch (const CancelledError&) {
                throw;
            } catch (...) {
            }
            search.failed(failure);
            continue;
        }
        // The bytes are set here, since a trip without them had a failure and has left this round
        // already.
        if (search.offer(*bytes))
            co_return *search.firstRead;
    }
    co_return search.outcome();
}

// Copies both databases in one job on the executor. A missing folder throws, while a missing or
// unreadable database only leaves its place in the result empty.
QCoro::Task<DeviceDataExtractionService::DatabaseCopies> DeviceDataExtractionService::copyDatabasesFromVolume(
    QString volumeRoot, QString extractionFolder)
{
    auto copy = [volumeRoot, extractionFolder]() -> DatabaseCopies {
        // The navigator lists ".System/SQLite", older ones ".system/SQlite", and a snapshot of
        // one is a folder on a disk that tells capitals apart: every spelling is the folder.
        const std::optional<QString> sqlite = findPathCaseInsensitive(volumeRoot, u".System/SQLite");
        if (!sqlite)
            throw DeviceDataExtractionError(DeviceDataExtractionError::Kind::sqliteFolderNotFound);
        std::array<std::optional<QString>, 2> results;
        for (size_t i = 0; i < kDatabases.size(); ++i) {
            const std::optional<QString> found = findChildCaseInsensitive(*sqlite, kDatabases[i]);
            if (!found)
                continue;
            const QString source = *found;
            // Named after the constant and not after the file found, so the copy has the same name
            // whatever capitals the volume uses.
            const QString target = QDir(extractionFolder).filePath(kDatabases[i]);
            // Read like any file of the volume: a link leading out of it is not followed, and a
            // database past the limit that holds over MTP too is refused, not copied whole. A
            // database that cannot be copied is left out, as one that fails to download is.
            try {
                copyRegularFile({ source, volumeRoot }, target, deviceFileLimits::databaseSize);
                results[i] = target;
            } catch (const std::exception& error) {
                log(QStringLiteral("Could not copy %1: %2").arg(kDatabases[i], QString::fromUtf8(error.what())));
            }
        }
        return { results[0], results[1] };
    };
    co_return co_await m_executor.run(std::move(copy));
}

// The MTP counterpart of copyDatabasesFromVolume, with the same result: it throws without a
// storage or folder, and leaves a place empty for a database that is missing or fails to download.
QCoro::Task<DeviceDataExtractionService::DatabaseCopies> DeviceDataExtractionService::downloadDatabasesOverMTP(
    MTPDevice device, MTPClient client, QString extractionFolder)
{
    if (device.storageInfo().empty())
        throw DeviceDataExtractionError(DeviceDataExtractionError::Kind::noStorage);
    const quint32 storageId = device.storageInfo().front().storageId();
    const std::shared_ptr<dravon::MTPSession> session = client.session();
    const std::vector<MTPFile> root = co_await session->listFiles(storageId, MTPConfiguration::rootDirectoryId);
    // Four spellings are accepted, two more than in the search for trips, and the first matching
    // folder in the device's listing is taken.
    const std::optional<MTPFile> system = folderNamedExactly(root,
        { QStringLiteral(".system"), QStringLiteral(".System"), QStringLiteral("system"), QStringLiteral("System") });
    if (!system)
        throw DeviceDataExtractionError(DeviceDataExtractionError::Kind::sqliteFolderNotFound);
    const std::vector<MTPFile> systemEntries = co_await session->listFiles(storageId, system->objectId());
    const std::optional<MTPFile> sqlite = folderNamedExactly(
        systemEntries, { QStringLiteral("SQlite"), QStringLiteral("sqlite"), QStringLiteral("SQLite") });
    if (!sqlite)
        throw DeviceDataExtractionError(DeviceDataExtractionError::Kind::sqliteFolderNotFound);
    const std::vector<MTPFile> databases = co_await session->listFiles(storageId, sqlite->objectId());

    std::array<std::optional<QString>, 2> results;
    for (size_t i = 0; i < kDatabases.size(); ++i) {
        std::optional<MTPFile> entry;
        for (const MTPFile& candidate : databases) {
            // Only the device's name is lowered, so "Settings.DB" matches "settings.db". A folder
            // of that name is skipped.
            if (!candidate.isDirectory() && candidate.name().toLower() == kDatabases[i]) {
                entry = candidate;
                break;
            }
        }
        if (!entry)
            continue;
        // Straight into the private folder, under the fixed name: nothing of the device's
        // own name becomes a path.
        const QString target = QDir(extractionFolder).filePath(kDatabases[i]);
        std::exception_ptr failure;
        try {
            co_await session->download(
                entry->objectId(), target, true, deviceFileLimits::settingsDatabase().forFile(*entry));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // A broken download can leave part of a file, which must not be taken for a database.
            // If settings.db fails and vehicle_profile.db arrives, the result is an empty first
            // and a path in second.
            QFile::remove(target);
            log(QStringLiteral("Could not download %1 via MTP: %2").arg(kDatabases[i], errorDescription(failure)));
            continue;
        }
        results[i] = target;
    }
    co_return DatabaseCopies { results[0], results[1] };
}

// Runs one query on one of the two copies, chosen by the pointer to member. Both databases are
// copied even so, because makeCopies knows only the pair.
QCoro::Task<std::optional<quint32>> DeviceDataExtractionService::queryDatabaseCopy(
    DeviceDataSource source, std::optional<QString> DatabaseCopies::*database, DatabaseQuery query)
{
    QString folder;
    try {
        folder = makeTemporaryDirectory();
    } catch (...) {
        // No folder has been made at this point, so there is nothing to remove.
        co_return std::nullopt;
    }
    DatabaseCopies copies;
    try {
        copies = co_await makeCopies(source, folder);
    } catch (...) {
        // A failed copy becomes an empty pair instead of an early return, so the removal of the
        // folder below is still reached.
        copies = {};
    }
    std::optional<quint32> result;
    if (copies.*database) {
        const QString path = *(copies.*database);
        // Takes the query and the path by value, so the job on the executor has its own copies of
        // both.
        auto job = [query, path] { return query(path); };
        result = co_await m_executor.run(std::move(job));
    }
    removeFolder(folder);
    co_return result;
}

QCoro::Task<std::optional<quint32>> DeviceDataExtractionService::readAvoidancesChangedTime(DeviceDataSource source)
{
    DatabaseQuery query
        = [](const QString& settings) { return DeviceDatabaseQueries::queryAvoidancesChangedTime(settings); };
    co_return co_await queryDatabaseCopy(source, &DatabaseCopies::first, std::move(query));
}

QCoro::Task<std::optional<quint32>> DeviceDataExtractionService::queryActiveVehicleProfile(
    DeviceDataSource source, GarminDeviceType deviceType)
{
    // Answered before any folder is made or any database copied.
    if (deviceType == GarminDeviceType::zumoXT)
        co_return std::nullopt;
    DatabaseQuery query = [deviceType](const QString& profiles) {
        return DeviceDatabaseQueries::queryActiveVehicleId(profiles, deviceType);
    };
    co_return co_await queryDatabaseCopy(source, &DatabaseCopies::second, std::move(query));
}

// Finds the navigator, opens a session and reads through the same path as a volume does. Nullopt
// can mean no device, no value or a failure; a failure caught here is also logged.
QCoro::Task<std::optional<quint32>> DeviceDataExtractionService::fetchAvoidancesChangedTimeOverMTP(
    std::optional<QString> deviceSerial)
{
    const QString downloadDirectory = MTPConfiguration::mtpDownloadDirectory();
    try {
        const std::optional<MTPDevice> device = co_await m_deviceService.findDevice(downloadDirectory, deviceSerial);
        if (!device)
            co_return std::nullopt;
        // Captures this, so the service has to live until the session's work has ended. The device
        // is captured as a copy.
        auto operation = [this, device](MTPClient client) -> QCoro::Task<std::optional<quint32>> {
            // Wrapping device and client as a source lets the shared copy and query steps run
            // inside the open session.
            const DeviceDataSource source = MTPSource { *device, client };
            co_return co_await readAvoidancesChangedTime(source);
        };
        co_return co_await m_deviceService.withSession(*device, downloadDirectory, std::move(operation));
    } catch (...) {
        log(QStringLiteral("MTP avoidances fetch failed: ") + errorDescription(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<quint32>> DeviceDataExtractionService::fetchActiveVehicleIdOverMTP(
    GarminDeviceType deviceType, std::optional<QString> deviceSerial)
{
    // Returns before the search for a device, so no session is opened for a type that has no
    // answer.
    if (deviceType == GarminDeviceType::zumoXT)
        co_return std::nullopt;
    const QString downloadDirectory = MTPConfiguration::mtpDownloadDirectory();
    try {
        const std::optional<MTPDevice> device = co_await m_deviceService.findDevice(downloadDirectory, deviceSerial);
        if (!device)
            co_return std::nullopt;
        auto operation = [this, device, deviceType](MTPClient client) -> QCoro::Task<std::optional<quint32>> {
            const DeviceDataSource source = MTPSource { *device, client };
            co_return co_await queryActiveVehicleProfile(source, deviceType);
        };
        co_return co_await m_deviceService.withSession(*device, downloadDirectory, std::move(operation));
    } catch (...) {
        // The failure ends here: the caller gets nullopt, the same as for a navigator that wasn't
        // found.
        log(QStringLiteral("MTP active vehicle ID fetch failed: ") + errorDescription(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<quint32>> DeviceDataExtractionService::loadActiveVehicleProfile(
    bool isMTP, std::optional<QString> volumeRoot, GarminDeviceType deviceType, std::optional<QString> deviceSerial)
{
    // The volume is used only when its root is known. With isMTP false and no root, the call still
    // goes over MTP.
    if (!isMTP && volumeRoot) {
        const DeviceDataSource source = VolumeSource { *volumeRoot };
        co_return co_await queryActiveVehicleProfile(source, deviceType);
    }
    co_return co_await fetchActiveVehicleIdOverMTP(deviceType, deviceSerial);
}

} // namespace wl
