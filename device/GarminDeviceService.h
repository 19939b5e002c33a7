#pragma once

#include "device/GarminDeviceServiceError.h"
#include "device/MTPSessionSerializer.h"
#include "device/SafeWriteSettlement.h"
#include "device/TransactionJournal.h"
#include "model/MTPObjectLocation.h"
#include "model/POIFileItem.h"
#include "model/POIStorageLocation.h"
#include "model/StorageTarget.h"
#include "model/ThemeFileItem.h"
#include "model/ThemeStorageLocation.h"
#include "model/TripItem.h"
#include "model/VehicleFileItem.h"
#include "mtp/MTPClient.h"
#include "mtp/MTPDevice.h"
#include "mtp/MTPDownloadLimit.h"
#include "mtp/MTPFile.h"
#include "mtp/MTPTemporaryFileManager.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace wl {

// What the trips screen learns when it connects to a navigator.
struct MTPDeviceDetectionResult {
    QString deviceName;
    dravon::MTPDevice device;
    bool systemFolderFound = false;
    bool vehicleFolderFound = false;
    // What settling the navigator's unfinished writes put back, kept or left for later, and
    // the backups and journals kept on this computer, for the user (nothing when none).
    std::optional<QString> settlementMessage;
};

// The trips read from a navigator's Trips folder, and the trip files found there that were not
// read: one sentence each, naming the file and why (too large, with its size and the limit,
// or the reason its copy or its reading failed). Those files stay on the navigator untouched.
struct TripListing {
    QList<TripItem> trips;
    QStringList unread;
};

// The device file service over MTP: finds the navigator, opens a session on it for one
// operation, walks its folders and moves trips, the current GPX file, POI files, themes,
// vehicles and the settings database to and from it.
//
// Every operation scans once, builds its own client, connects, works and disconnects; the
// MTP work passes the session serializer first. Operations start and end on the GUI thread;
// the service must outlive the tasks it hands out. A copy shares the temporary-file manager,
// the journal and the serializer.
//
// Only navigators reported with the navigator maker's USB vendor id are used. A write that
// names objects of an earlier listing goes to the device of that listing (its serial), and an
// object is deleted only after a fresh listing shows that its id still names that file.
// Names read from the device become local paths only as one safe component inside the
// download folder, and each downloaded object gets its own folder there, so two objects
// whose names look alike never share a local copy.
//
// Errors: GarminDeviceServiceError, SafeWriteError (trip replacement), and the errors of
// Dravon and of the file system unchanged.
class GarminDeviceService {
public:
    using ClientFactory = std::function<dravon::MTPClient(
        const QString& downloadDirectory, std::shared_ptr<dravon::MTPTemporaryFileManager>)>;
    // Called after a replacement of the navigator's current GPX file succeeded, so that a
    // cached copy of it is read again.
    using CurrentGPXChanged = std::function<void()>;

    static constexpr quint64 largeFileThreshold = 1048576;

    GarminDeviceService(std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFileManager,
        std::shared_ptr<TransactionJournal> transactionJournal,
        std::shared_ptr<MTPSessionSerializer> serializer = MTPSessionSerializer::shared(),
        ClientFactory clientFactory = defaultClientFactory());

    static ClientFactory defaultClientFactory();

    const std::shared_ptr<dravon::MTPTemporaryFileManager>& temporaryFileManager() const
    {
        return m_temporaryFileManager;
    }
    const std::shared_ptr<TransactionJournal>& transactionJournal() const { return m_transactionJournal; }
    void setCurrentGPXChanged(CurrentGPXChanged callback) { m_currentGPXChanged = std::move(callback); }
    // Where the safe write keeps its local backups (outside the download folder, which the
    // transfer clean-up empties); by default "SafeWriteBackups" in the app's data folder.
    void setBackupDirectory(QString folder) { m_backupDirectory = std::move(folder); }
    const QString& backupDirectory() const { return m_backupDirectory; }

    // ---- Device discovery and the session scope ----
    // With `serial`, only the navigator of that serial (the one the user accepted) is taken,
    // never another one attached beside it; without, the first navigator of the scan.
    QCoro::Task<std::optional<dravon::MTPDevice>> findDevice(
        QString downloadDirectory, std::optional<QString> serial = std::nullopt) const;
    // Also settles the navigator's unfinished writes (settleUnfinishedWrites), keeps the
    // backups no journal entry names (SafeWriteSettler::keepUnclaimedBackups) and reports
    // both in `settlementMessage`.
    QCoro::Task<std::optional<MTPDeviceDetectionResult>> detectDevice(
        QString downloadDirectory, std::optional<QString> serial = std::nullopt) const;
    // Brings every journalled write of this navigator to its end (SafeWriteSettler): the old
    // or the new file under its name, no canary or device backup left, the entry and its
    // local backup removed; entries that still need something stay.
    QCoro::Task<SafeWriteSettlement> settleUnfinishedWrites(dravon::MTPDevice device, QString downloadDirectory) const;

    // Passes the serializer's gate, builds a client, connects its session to `device`, runs
    // `operation(client)` and disconnects on both outcomes.
    template <typename Operation>
    auto withSession(dravon::MTPDevice device, QString downloadDirectory, Operation operation) const
        -> std::invoke_result_t<Operation, dravon::MTPClient>;

    // ---- Trips ----
    QCoro::Task<TripListing> listTripFiles(
        dravon::MTPClient client, dravon::MTPDevice device, QString downloadDirectory) const;
    QCoro::Task<TripListing> downloadTripFiles(std::vector<dravon::MTPFile> files, quint32 storageId, quint32 parentId,
        QString downloadDirectory, std::shared_ptr<dravon::MTPSession> session) const;
    // Replaces the trip through the safe write on the navigator with serial `deviceSerial`
    // (the one the trip was listed from) and returns the new object id.
    QCoro::Task<quint32> updateTripFile(
        QString localFilePath, MTPTripMetadata metadata, QString downloadDirectory, QString deviceSerial) const;

    // ---- Current GPX ----
    // From the navigator with `serial` when given (see findDevice).
    QCoro::Task<std::optional<QString>> fetchGPXFile(
        QString downloadDirectory, std::optional<QString> serial = std::nullopt) const;

    // ---- POI files ----
    QCoro::Task<QList<POIFileItem>> listPOIFiles(
        dravon::MTPClient client, dravon::MTPDevice device, POIStorageLocation storage) const;
    QCoro::Task<QString> downloadPOIFile(MTPPOIMetadata metadata, QString fileName, QString downloadDirectory,
        std::optional<QString> deviceSerial = std::nullopt) const;
    QCoro::Task<> uploadPOIFile(QString localFilePath, POIStorageLocation storage, QString downloadDirectory,
        std::optional<QString> deviceSerial = std::nullopt) const;

    // ---- Themes ----
    QCoro::Task<QList<ThemeFileItem>> listThemeFiles(
        dravon::MTPClient client, dravon::MTPDevice device, ThemeStorageLocation storage) const;
    QCoro::Task<QString> downloadThemeFile(MTPThemeMetadata metadata, QString fileName, QString downloadDirectory,
        std::optional<QString> deviceSerial = std::nullopt) const;
    // With `replacingObjectId`, `deviceSerial` must name the device the theme was listed from.
    QCoro::Task<> uploadThemeFile(QString localFilePath, ThemeStorageLocation storage, QString downloadDirectory,
        std::optional<quint32> replacingObjectId, std::optional<QString> deviceSerial = std::nullopt) const;

    // ---- Vehicles and the settings database ----
    QCoro::Task<QList<VehicleFileItem>> listVehicleFiles(
        std::shared_ptr<dravon::MTPSession> session, dravon::MTPDevice device) const;
    QCoro::Task<QString> downloadVehicleFile(MTPVehicleMetadata metadata, QString fileName, QString downloadDirectory,
        std::optional<QString> deviceSerial = std::nullopt) const;
    QCoro::Task<std::optional<QString>> downloadSettingsDatabase(
        dravon::MTPDevice device, QString downloadDirectory) const;
    QCoro::Task<> uploadVehicleFile(
        QString localFilePath, QString downloadDirectory, std::optional<QString> deviceSerial = std::nullopt) const;

    // ---- GPX and new trips ----
    QCoro::Task<> uploadGPXFile(QString localFilePath, StorageTarget storageTarget,
        std::optional<QString> customFolderName, QString downloadDirectory,
        std::optional<QString> deviceSerial = std::nullopt) const;
    QCoro::Task<> uploadTripFile(
        QString localFilePath, QString downloadDirectory, std::optional<QString> deviceSerial = std::nullopt) const;

    // ---- For callers that run their own sequence inside the serializer's turn ----
    const ClientFactory& clientFactory() const { return m_clientFactory; }
    const std::shared_ptr<MTPSessionSerializer>& serializer() const { return m_serializer; }
    // Uploads the local file into the folder of `session`'s device in place of `replaced`
    // (files of a fresh listing of that folder, named as the local file), with the same
    // care as every replacement of this service: each old file is first kept on this
    // computer, the new one is checked to have arrived whole, and the old ones are put back
    // when it has not. An old file that cannot be kept or deleted fails the upload before
    // anything is sent. Each replacement is journalled like every replacement of this service.
    QCoro::Task<> replaceFile(std::shared_ptr<dravon::MTPSession> session, quint32 storageId, quint32 folderId,
        std::vector<dravon::MTPFile> replaced, QString localFilePath) const;

    // ---- After a failed write ----
    // What a write onto the navigator with `serial` (the first navigator when none) reports
    // after it failed with `error`. A call that fails on a pulled navigator mostly looks like
    // a refusal, so a fresh scan looks for it: when it is gone, the error is
    // MTPError::DeviceDisconnected ("The navigator was disconnected"; DisconnectedDuringWrite,
    // which keeps the write's own words, when they tell that the old file could not be put
    // back and where its backup stays) and the serializer's failure listeners are told, so
    // that the window drops the navigator; when it is still there, or the scan itself fails,
    // `error` unchanged. Every write over MTP passes its
    // failure through here (the uploads of this service do it themselves).
    struct WriteFailure {
        std::exception_ptr error;
    };
    QCoro::Task<WriteFailure> failureOfWrite(
        std::exception_ptr error, QString downloadDirectory, std::optional<QString> serial) const;

    // ---- Shared steps ----
    // The first directory, in listing order, whose lower-cased name is one of the candidates'.
    static std::optional<dravon::MTPFile> findChild(
        const std::vector<dravon::MTPFile>& entries, const QStringList& candidates);
    static void logEntryPreview(const std::vector<dravon::MTPFile>& entries, const QString& label);
    // The first storage; for the SD card the second one when there are at least two.
    static std::optional<dravon::MTPStorage> chooseStorage(const dravon::MTPDevice& device, bool sdCard);
    // The navigators of one scan: devices with the maker's vendor id, in the engine's order.
    QCoro::Task<std::vector<dravon::MTPDevice>> scanNavigators(QString downloadDirectory) const;
    // The navigator with `serial` among `navigators`, or the first one when no serial is given.
    static std::optional<dravon::MTPDevice> pickNavigator(
        const std::vector<dravon::MTPDevice>& navigators, const std::optional<QString>& serial);
    // The object's own folder in the download folder ("object-<storage>-<id>"), made when missing,
    // and the safe local name of the object in it; throws MTPFileSystemError for a refused name.
    static QString localCopyPath(
        const QString& downloadDirectory, quint32 storageId, quint32 objectId, const QString& deviceName);
    // The name without its last extension; the whole name when that leaves nothing.
    static QString nameWithoutExtension(const QString& name);

    static const QStringList systemFolderNames;
    static const QStringList tripsFolderNames;
    static const QStringList sqliteFolderNames;
    static const QStringList vehicleFolderNames;
    static const QStringList gpxFolderNames;
    static const QStringList garminFolderNames;
    static const QStringList poiFolderNames;
    static const QStringList themesFolderNames;
    static const QStringList mapFolderNames;

private:
    template <typename T> struct TaskValue;
    template <typename T> struct TaskValue<QCoro::Task<T>> {
        using type = T;
    };

    // The device a write or download goes to: the navigator with `serial` when given, else the
    // first navigator; deviceNotFound when there is none.
    QCoro::Task<dravon::MTPDevice> requireDevice(QString downloadDirectory, std::optional<QString> serial) const;
    // withSession for a write: its failure passes through failureOfWrite.
    template <typename Operation>
    auto writeSession(dravon::MTPDevice device, QString downloadDirectory, Operation operation) const
        -> std::invoke_result_t<Operation, dravon::MTPClient>;
    // Into the temporary-file manager's folder under a fixed local name (Current.gpx).
    QCoro::Task<QString> downloadInScope(
        dravon::MTPClient client, quint32 objectId, QString fileName, dravon::MTPDownloadLimit limit) const;
    // Into a fresh folder of its own under the (safe) name.
    QCoro::Task<QString> downloadInOwnFolder(
        dravon::MTPClient client, quint32 objectId, QString fileName, dravon::MTPDownloadLimit limit) const;
    // Into a fresh folder of its own, in a session of its own with the chosen navigator; held
    // to `limit` for the object as its folder lists it now.
    QCoro::Task<QString> downloadFromDevice(quint32 storageId, quint32 parentId, quint32 objectId, QString fileName,
        dravon::MTPDownloadLimit limit, QString downloadDirectory, std::optional<QString> deviceSerial) const;
    QCoro::Task<quint32> safeWriteInScope(
        dravon::MTPClient client, dravon::MTPDevice device, QString localFilePath, MTPTripMetadata metadata) const;
    void currentGPXChanged() const;
    // Puts the local file into the folder in place of `replaced` (files of a fresh listing of
    // that folder, `folderPath` its names from the storage root): each replacement is
    // journalled first, then the old file is downloaded to a local backup (under its own
    // name) and only then deleted (one that cannot be backed up is not deleted); the upload
    // is checked by a fresh listing (name and size). A canary (checkWithCanary) goes first
    // whenever there is something to replace. When the new file does not arrive, the
    // old files are put back and the upload's failure is reported. With
    // `deleteFailureIsFatal`, a failed delete ends the upload with that error.
    QCoro::Task<> replaceByUpload(std::shared_ptr<dravon::MTPSession> session, quint32 storageId, quint32 folderId,
        QStringList folderPath, std::vector<dravon::MTPFile> replaced, QString localFilePath,
        bool deleteFailureIsFatal) const;
    // The folder's entries just before a write of `fileName` into it, after the unfinished
    // earlier writes of that name on this navigator were settled (SafeWriteSettler::
    // settleEarlierWrites), so that what the write replaces is what the folder now holds.
    QCoro::Task<std::vector<dravon::MTPFile>> entriesBeforeWrite(std::shared_ptr<dravon::MTPSession> session,
        dravon::MTPDevice device, quint32 storageId, quint32 folderId, QStringList folderPath, QString fileName) const;
    // Before an old file goes, the new one (a few bytes for a large one) is sent once under a
    // name of this write's own, found by a listing with its size and removed again: a
    // navigator that will not take the file refuses it while the old one is untouched. The
    // canary is journalled first, so one left by an ended process goes at the next connect.
    // Throws the upload's or listing's failure unchanged.
    QCoro::Task<> checkWithCanary(std::shared_ptr<dravon::MTPSession> session, quint32 storageId, quint32 folderId,
        QStringList folderPath, QString localFilePath, std::optional<dravon::MTPDevice> device) const;
    // The names of the trips folder `metadata.parentId` from the storage root.
    QCoro::Task<QStringList> tripFolderPath(
        std::shared_ptr<dravon::MTPSession> session, quint32 storageId, quint32 folderId) const;

    std::shared_ptr<dravon::MTPTemporaryFileManager> m_temporaryFileManager;
    std::shared_ptr<TransactionJournal> m_transactionJournal;
    std::shared_ptr<MTPSessionSerializer> m_serializer;
    ClientFactory m_clientFactory;
    CurrentGPXChanged m_currentGPXChanged;
    QString m_backupDirectory;
};

template <typename Operation>
auto GarminDeviceService::withSession(dravon::MTPDevice device, QString downloadDirectory, Operation operation) const
    -> std::invoke_result_t<Operation, dravon::MTPClient>
{
    using T = typename TaskValue<std::invoke_result_t<Operation, dravon::MTPClient>>::type;
    auto scope = [this, device, downloadDirectory, operation]() mutable -> QCoro::Task<T> {
        dravon::MTPClient client = m_clientFactory(downloadDirectory, m_temporaryFileManager);
        co_await client.session()->connect(device);
        std::exception_ptr error;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await operation(client);
            } catch (...) {
                error = std::current_exception();
            }
            co_await client.session()->disconnect();
            if (error)
                std::rethrow_exception(error);
        } else {
            std::optional<T> result;
            try {
                result.emplace(co_await operation(client));
            } catch (...) {
                error = std::current_exception();
            }
            co_await client.session()->disconnect();
            if (error)
                std::rethrow_exception(error);
            co_return std::move(*result);
        }
    };
    co_return co_await m_serializer->run(std::move(scope));
}

template <typename Operation>
auto GarminDeviceService::writeSession(dravon::MTPDevice device, QString downloadDirectory, Operation operation) const
    -> std::invoke_result_t<Operation, dravon::MTPClient>
{
    using T = typename TaskValue<std::invoke_result_t<Operation, dravon::MTPClient>>::type;
    const QString serial = device.serialNumber();
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await withSession(std::move(device), downloadDirectory, std::move(operation));
            co_return;
        } catch (...) {
            error = std::current_exception();
        }
        const WriteFailure failure = co_await failureOfWrite(error, downloadDirectory, serial);
        std::rethrow_exception(failure.error);
    } else {
        std::optional<T> result;
        try {
            result.emplace(co_await withSession(std::move(device), downloadDirectory, std::move(operation)));
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            const WriteFailure failure = co_await failureOfWrite(error, downloadDirectory, serial);
            std::rethrow_exception(failure.error);
        }
        co_return std::move(*result);
    }
}

} // namespace wl
