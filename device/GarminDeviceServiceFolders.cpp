// The folder operations of the device file service: POI files, themes, vehicles, the
// settings database, and the GPX and new trip uploads.
#include "device/GarminDeviceService.h"

#include "mtp/MTPConfiguration.h"
#include "mtp/MTPErrors.h"
#include "platform/FinderOrder.h"
#include "platform/SafePath.h"
#include "platform/StandardOutput.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace wl {

using dravon::MTPClient;
using dravon::MTPConfiguration;
using dravon::MTPDevice;
using dravon::MTPFile;
using dravon::MTPSession;
using dravon::MTPStorage;

namespace {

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

bool hasExtension(const MTPFile& entry, const QString& extension)
{
    return !entry.isDirectory() && entry.fileExtension().toLower() == extension;
}

template <typename Item> void sortByName(std::vector<Item>& items)
{
    FinderOrder().sortBy(items, [](const Item& item) { return item.name; });
}

template <typename Item> QList<Item> toList(std::vector<Item> items)
{
    return QList<Item>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

void removeFolderQuietly(const QString& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(fsPath(folder), ignored);
}

// The path of POI files or themes below a storage root: the folder names per step, and the
// log line and upload reason of each missing step.
struct FolderStep {
    QStringList candidates;
    QString missing;
};

// Walks the steps; the last folder, or the index of the first missing step.
QCoro::Task<std::variant<MTPFile, size_t>> walk(
    std::shared_ptr<MTPSession> session, quint32 storageId, std::vector<FolderStep> steps)
{
    std::vector<MTPFile> entries = co_await session->listFiles(storageId, MTPConfiguration::rootDirectoryId);
    std::optional<MTPFile> folder;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i > 0)
            entries = co_await session->listFiles(storageId, folder->objectId());
        folder = GarminDeviceService::findChild(entries, steps[i].candidates);
        if (!folder)
            co_return i;
    }
    co_return *folder;
}

std::vector<FolderStep> poiSteps(POIStorageLocation storage)
{
    if (storage == POIStorageLocation::sdCard)
        return { { GarminDeviceService::garminFolderNames, QStringLiteral("Garmin folder not found (SD)") },
            { GarminDeviceService::poiFolderNames, QStringLiteral("POI folder not found under Garmin (SD)") } };
    return { { GarminDeviceService::poiFolderNames, QStringLiteral("POI folder not found (internal)") } };
}

std::vector<FolderStep> themeSteps(ThemeStorageLocation storage)
{
    if (storage == ThemeStorageLocation::sdCard)
        return { { GarminDeviceService::garminFolderNames, QStringLiteral("Garmin folder not found (SD)") },
            { GarminDeviceService::themesFolderNames, QStringLiteral("Themes folder not found under Garmin (SD)") },
            { GarminDeviceService::mapFolderNames, QStringLiteral("Themes/Map folder not found under Garmin (SD)") } };
    return { { GarminDeviceService::themesFolderNames, QStringLiteral("Themes folder not found (internal)") },
        { GarminDeviceService::mapFolderNames, QStringLiteral("Themes/Map folder not found (internal)") } };
}

GarminDeviceServiceError noStorage()
{
    return GarminDeviceServiceError::uploadFailed(QStringLiteral("No storage on device"));
}

// The files of one extension in the folder the steps lead to, in Finder order; a missing
// folder is logged and lists nothing. `makeItem(entry, folderId)` builds each item.
template <typename Item, typename MakeItem>
QCoro::Task<QList<Item>> listFilesAt(std::shared_ptr<MTPSession> session, quint32 storageId,
    std::vector<FolderStep> steps, QString extension, MakeItem makeItem)
{
    const std::variant<MTPFile, size_t> folder = co_await walk(session, storageId, steps);
    if (const size_t* missing = std::get_if<size_t>(&folder)) {
        log(steps[*missing].missing);
        co_return {};
    }
    const quint32 folderId = std::get<MTPFile>(folder).objectId();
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
QCoro::Task<quint32> uploadFolderId(
    std::shared_ptr<MTPSession> session, quint32 storageId, std::vector<FolderStep> steps)
{
    const std::variant<MTPFile, size_t> folder = co_await walk(session, storageId, steps);
    if (const size_t* missing = std::get_if<size_t>(&folder))
        throw GarminDeviceServiceError::uploadFailed(steps[*missing].missing);
    co_return std::get<MTPFile>(folder).objectId();
}

} // namespace

QString GarminDeviceService::sanitizedFolderName(const QString& text)
{
    QString name = text.trimmed();
    static const QString removed = QStringLiteral("/\\:*?\"<>|");
    name.removeIf([](QChar c) { return removed.contains(c); });
    if (name.size() > 63)
        name.truncate(63);
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("GPXImport") : name;
}

QCoro::Task<> GarminDeviceService::replaceByUpload(std::shared_ptr<MTPSession> session, quint32 storageId,
    quint32 folderId, std::vector<MTPFile> replaced, QString localFilePath, bool deleteFailureIsFatal) const
{
    const QString fileName = fileNameOf(localFilePath);
    const QString backupFolder = QDir(m_backupDirectory).filePath(uuidText(QUuid::createUuid()));
    struct Saved {
        MTPFile file;
        QString backup;
    };
    std::vector<Saved> deleted;
    std::vector<quint32> kept;

    for (const MTPFile& file : replaced) {
        // The old file is kept on this computer before it goes: if the new one cannot be
        // written, it is put back.
        QString backup;
        bool backedUp = false;
        try {
            const std::optional<QString> path = joinInside(backupFolder,
                QStringLiteral("%1-%2").arg(file.objectId()).arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
            if (path && QDir().mkpath(backupFolder)) {
                backup = *path;
                co_await session->download(file.objectId(), backup, true);
                backedUp = quint64(QFileInfo(backup).size()) == file.size();
            }
        } catch (...) {
            backedUp = false;
        }
        if (!backedUp) {
            if (!backup.isEmpty())
                QFile::remove(backup);
            if (deleteFailureIsFatal) {
                removeFolderQuietly(backupFolder);
                throw GarminDeviceServiceError::backupFailed(fileName);
            }
            kept.push_back(file.objectId());
            continue;
        }
        std::exception_ptr failure;
        try {
            co_await session->deleteObject(file.objectId());
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            QFile::remove(backup);
            if (deleteFailureIsFatal) {
                removeFolderQuietly(backupFolder);
                std::rethrow_exception(failure);
            }
            kept.push_back(file.objectId());
            continue;
        }
        deleted.push_back({ file, backup });
    }

    const qint64 size = QFileInfo(localFilePath).size();
    std::exception_ptr uploadFailure;
    try {
        co_await session->upload(localFilePath, folderId, storageId);
        const std::vector<MTPFile> after = co_await session->listFiles(storageId, folderId);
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
        removeFolderQuietly(backupFolder);
        co_return;
    }

    if (deleted.empty()) {
        removeFolderQuietly(backupFolder);
        std::rethrow_exception(uploadFailure);
    }
    // Put the old files back under their own names; what the failed upload left under the
    // name is incomplete and goes first.
    std::exception_ptr restoreFailure;
    try {
        const std::vector<MTPFile> entries = co_await session->listFiles(storageId, folderId);
        for (const MTPFile& entry : entries) {
            if (!entry.isDirectory() && entry.name() == fileName
                && std::find(kept.begin(), kept.end(), entry.objectId()) == kept.end())
                co_await session->deleteObject(entry.objectId());
        }
        for (const Saved& saved : deleted) {
            const QString staged = co_await m_temporaryFileManager->createTemporaryFile(saved.file.name());
            std::filesystem::copy_file(
                fsPath(saved.backup), fsPath(staged), std::filesystem::copy_options::overwrite_existing);
            std::exception_ptr failure;
            try {
                co_await session->upload(staged, folderId, storageId);
            } catch (...) {
                failure = std::current_exception();
            }
            co_await m_temporaryFileManager->cleanup(staged);
            if (failure)
                std::rethrow_exception(failure);
            const std::vector<MTPFile> check = co_await session->listFiles(storageId, folderId);
            const bool back = std::any_of(check.begin(), check.end(), [&](const MTPFile& entry) {
                return !entry.isDirectory() && entry.name() == saved.file.name() && entry.size() == saved.file.size();
            });
            if (!back)
                throw std::runtime_error(
                    QStringLiteral("%1 is not on the device after the restore.").arg(saved.file.name()).toStdString());
        }
    } catch (...) {
        restoreFailure = std::current_exception();
    }
    if (restoreFailure)
        throw GarminDeviceServiceError::restoreFailed(backupFolder,
            errorDescription(uploadFailure) + QStringLiteral(" Restore: ") + errorDescription(restoreFailure));
    removeFolderQuietly(backupFolder);
    std::rethrow_exception(uploadFailure);
}

QCoro::Task<> GarminDeviceService::replaceFile(std::shared_ptr<MTPSession> session, quint32 storageId, quint32 folderId,
    std::vector<MTPFile> replaced, QString localFilePath) const
{
    co_await replaceByUpload(
        std::move(session), storageId, folderId, std::move(replaced), std::move(localFilePath), true);
}

// ---- POI files ----

QCoro::Task<QList<POIFileItem>> GarminDeviceService::listPOIFiles(
    MTPClient client, MTPDevice device, POIStorageLocation storage) const
{
    const std::optional<MTPStorage> chosen = chooseStorage(device, storage == POIStorageLocation::sdCard);
    if (!chosen)
        co_return {};
    const quint32 storageId = chosen->storageId();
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
    MTPClient client, quint32 objectId, QString fileName) const
{
    // Each download gets a folder of its own: two objects whose names look alike never
    // share a local copy.
    const QString path = co_await m_temporaryFileManager->createTemporaryFile(fileName);
    co_await client.session()->download(objectId, path, true);
    co_return path;
}

QCoro::Task<QString> GarminDeviceService::downloadFromDevice(
    quint32 objectId, QString fileName, QString downloadDirectory, std::optional<QString> deviceSerial) const
{
    const MTPDevice device = co_await requireDevice(downloadDirectory, deviceSerial);
    auto operation = [this, objectId, fileName](MTPClient client) -> QCoro::Task<QString> {
        co_return co_await downloadInOwnFolder(client, objectId, fileName);
    };
    co_return co_await withSession(device, downloadDirectory, std::move(operation));
}

QCoro::Task<QString> GarminDeviceService::downloadPOIFile(
    quint32 objectId, QString fileName, QString downloadDirectory, std::optional<QString> deviceSerial) const
{
    co_return co_await downloadFromDevice(objectId, fileName, downloadDirectory, deviceSerial);
}

QCoro::Task<> GarminDeviceService::uploadPOIFile(QString localFilePath, POIStorageLocation storage,
    QString downloadDirectory, std::optional<QString> deviceSerial) const
{
    const MTPDevice device = co_await requireDevice(downloadDirectory, deviceSerial);
    auto operation = [this, device, localFilePath, storage](MTPClient client) -> QCoro::Task<> {
        const std::optional<MTPStorage> chosen = chooseStorage(device, storage == POIStorageLocation::sdCard);
        if (!chosen)
            throw noStorage();
        const std::shared_ptr<MTPSession> session = client.session();
        const quint32 folderId = co_await uploadFolderId(session, chosen->storageId(), poiSteps(storage));
        const std::vector<MTPFile> entries = co_await session->listFiles(chosen->storageId(), folderId);
        co_await replaceByUpload(session, chosen->storageId(), folderId,
            filesNamedCaseInsensitively(entries, fileNameOf(localFilePath)), localFilePath, false);
    };
    co_await withSession(device, downloadDirectory, std::move(operation));
}

// ---- Themes ----

QCoro::Task<QList<ThemeFileItem>> GarminDeviceService::listThemeFiles(
    MTPClient client, MTPDevice device, ThemeStorageLocation storage) const
{
    const std::optional<MTPStorage> chosen = chooseStorage(device, storage == ThemeStorageLocation::sdCard);
    if (!chosen)
        co_return {};
    const quint32 storageId = chosen->storageId();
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
    quint32 objectId, QString fileName, QString downloadDirectory, std::optional<QString> deviceSerial) const
{
    co_return co_await downloadFromDevice(objectId, fileName, downloadDirectory, deviceSerial);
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
        const quint32 folderId = co_await uploadFolderId(session, chosen->storageId(), themeSteps(storage));
        const QString fileName = fileNameOf(localFilePath);
        const std::vector<MTPFile> entries = co_await session->listFiles(chosen->storageId(), folderId);
        std::vector<MTPFile> replaced;
        if (replacingObjectId) {
            // The edited theme is replaced only while its id still names a theme file of this
            // name in Map; an id that now names another object is never deleted.
            const auto edited = std::find_if(entries.begin(), entries.end(),
                [&](const MTPFile& entry) { return entry.objectId() == *replacingObjectId; });
            if (edited == entries.end() || edited->isDirectory() || edited->name().toLower() != fileName.toLower())
                throw GarminDeviceServiceError::fileNotFound(fileName);
            replaced.push_back(*edited);
        }
        const std::vector<MTPFile> sameNamed
            = filesNamedCaseInsensitively(entries, fileName, replacingObjectId.value_or(0));
        replaced.insert(replaced.end(), sameNamed.begin(), sameNamed.end());
        co_await replaceByUpload(session, chosen->storageId(), folderId, replaced, localFilePath, false);
    };
    co_await withSession(device, downloadDirectory, std::move(operation));
}

// ---- Vehicles and the settings database ----

QCoro::Task<QList<VehicleFileItem>> GarminDeviceService::listVehicleFiles(
    std::shared_ptr<MTPSession> session, MTPDevice device) const
{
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
    const MTPDevice device = co_await requireDevice(downloadDirectory, deviceSerial);
    auto operation = [this, metadata, fileName](MTPClient client) -> QCoro::Task<QString> {
        co_return co_await downloadInOwnFolder(client, metadata.objectId, fileName);
    };
    co_return co_await withSession(device, downloadDirectory, std::move(operation));
}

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
            if (!entry.isDirectory() && entry.name().toLower() == QStringLiteral("settings.db")) {
                const QString localName = QStringLiteral("Settings_vehicle.db");
                co_return co_await downloadInScope(client, entry.objectId(), localName);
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
        if (device.storageInfo().empty())
            throw noStorage();
        const quint32 storageId = device.storageInfo().front().storageId();
        const std::shared_ptr<MTPSession> session = client.session();
        const std::vector<MTPFile> root = co_await session->listFiles(storageId, MTPConfiguration::rootDirectoryId);
        const std::optional<MTPFile> vehicle = findChild(root, vehicleFolderNames);
        if (!vehicle)
            throw GarminDeviceServiceError::uploadFailed(QStringLiteral("Vehicle folder not found"));
        const std::vector<MTPFile> entries = co_await session->listFiles(storageId, vehicle->objectId());
        co_await replaceByUpload(session, storageId, vehicle->objectId(),
            filesNamedCaseInsensitively(entries, fileNameOf(localFilePath)), localFilePath, false);
    };
    co_await withSession(device, downloadDirectory, std::move(operation));
}

// ---- GPX and new trips ----

QCoro::Task<> GarminDeviceService::uploadGPXFile(QString localFilePath, StorageTarget storageTarget,
    std::optional<QString> customFolderName, QString downloadDirectory, std::optional<QString> deviceSerial) const
{
    const MTPDevice device = co_await requireDevice(downloadDirectory, deviceSerial);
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
        QString wanted = QStringLiteral("GPX");
        if (customFolderName) {
            wanted = sanitizedFolderName(*customFolderName);
        } else if (storageTarget == StorageTarget::sdCard) {
            const std::optional<MTPFile> garmin = findChild(root, garminFolderNames);
            if (!garmin)
                throw GarminDeviceServiceError::uploadFailed(QStringLiteral("Garmin folder not found (SD)"));
            parent = garmin->objectId();
            parentEntries = co_await session->listFiles(storageId, parent);
        }
        quint32 folderId = 0;
        if (const std::optional<MTPFile> existing = findFolderNamed(parentEntries, wanted))
            folderId = existing->objectId();
        else
            folderId = co_await session->createFolder(storageId, parent, wanted);
        const std::vector<MTPFile> entries = co_await session->listFiles(storageId, folderId);
        // Only a file of exactly this name is replaced; a folder of that name is never deleted.
        std::vector<MTPFile> replaced;
        for (const MTPFile& entry : entries) {
            if (!entry.isDirectory() && entry.name() == fileName) {
                replaced.push_back(entry);
                break;
            }
        }
        co_await replaceByUpload(session, storageId, folderId, replaced, localFilePath, true);
    };
    co_await withSession(device, downloadDirectory, std::move(operation));
    if (fileName.toLower() == QStringLiteral("current.gpx"))
        currentGPXChanged();
}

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
        const std::vector<MTPFile> entries = co_await session->listFiles(storageId, trips->objectId());
        co_await replaceByUpload(session, storageId, trips->objectId(),
            filesNamedCaseInsensitively(entries, fileNameOf(localFilePath)), localFilePath, false);
    };
    co_await withSession(device, downloadDirectory, std::move(operation));
}

} // namespace wl
