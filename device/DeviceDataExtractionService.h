#pragma once

#include "device/DeviceDataExtractionError.h"
#include "device/GarminDeviceService.h"
#include "model/ExtractedDeviceData.h"
#include "model/GarminDeviceType.h"
#include "mtp/MTPClient.h"
#include "mtp/MTPDevice.h"
#include "platform/SerialExecutor.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace wl {

class ReferenceTripManager;

// Where device data is read from: a mounted volume's root, or a device over MTP with a
// client whose session the caller has connected to it (and disconnects afterwards).
struct VolumeSource {
    QString root;
};
struct MTPSource {
    dravon::MTPDevice device;
    dravon::MTPClient client;
};
using DeviceDataSource = std::variant<VolumeSource, MTPSource>;

// Reads from a connected navigator what trips built for it need: the time its avoidances
// last changed and the vehicle profile its own trips were made with. It never writes to the
// navigator: it copies settings.db and vehicle_profile.db into a private folder (mode 0700,
// removed after use), reads one trip file for its vehicle ids and queries the copies.
//
// Synchronous file and database work runs on the service's own executor; MTP work on the
// session of the source. Names read from the device become local paths only as one safe
// component inside a private folder.
class DeviceDataExtractionService {
public:
    using DatabaseCopies = std::pair<std::optional<QString>, std::optional<QString>>; // settings, vehicle profile

    DeviceDataExtractionService(
        ReferenceTripManager& referenceTrips, GarminDeviceService deviceService, QString temporaryFolder);

    // The app's instance: the shared reference trip manager and temporary folder, and a
    // device file service on the download folder.
    static DeviceDataExtractionService& shared();

    QCoro::Task<ExtractedDeviceData> extractDeviceData(
        DeviceDataSource source, GarminDeviceType deviceType, std::optional<QString> deviceId);
    QCoro::Task<std::optional<quint32>> readAvoidancesChangedTime(DeviceDataSource source);
    // The MTP fetches read the navigator with `deviceSerial` when given (the one the user
    // accepted), else the first navigator found.
    QCoro::Task<std::optional<quint32>> fetchAvoidancesChangedTimeOverMTP(
        std::optional<QString> deviceSerial = std::nullopt);
    // (vehicle id, vehicle profile hash) of the first trip, in listing order, that gives the
    // hash; without one, those of the first trip that could be read, or the failure of the
    // first that could not; noTripFilesOnDevice without any trip.
    QCoro::Task<std::pair<std::optional<quint32>, std::optional<quint32>>> checkTripFiles(DeviceDataSource source);
    QCoro::Task<std::optional<quint32>> loadActiveVehicleProfile(bool isMTP, std::optional<QString> volumeRoot,
        GarminDeviceType deviceType, std::optional<QString> deviceSerial = std::nullopt);
    QCoro::Task<std::optional<quint32>> fetchActiveVehicleIdOverMTP(
        GarminDeviceType deviceType, std::optional<QString> deviceSerial = std::nullopt);
    QCoro::Task<std::optional<quint32>> queryActiveVehicleProfile(DeviceDataSource source, GarminDeviceType deviceType);
    QCoro::Task<DatabaseCopies> copyDatabasesFromVolume(QString volumeRoot, QString extractionFolder);
    QCoro::Task<DatabaseCopies> downloadDatabasesOverMTP(
        dravon::MTPDevice device, dravon::MTPClient client, QString extractionFolder);
    // "WanderloomDeviceData_<UUID>" in the temporary folder, made with mode 0700. Throws
    // std::runtime_error when it cannot be made.
    QString makeTemporaryDirectory() const;

private:
    QCoro::Task<DatabaseCopies> makeCopies(DeviceDataSource source, QString folder);
    using DatabaseQuery = std::function<std::optional<quint32>(const QString&)>;
    // Copies the databases into a fresh temporary folder, runs `query` on the chosen copy off
    // the calling thread (nothing when that copy could not be made) and removes the folder.
    QCoro::Task<std::optional<quint32>> queryDatabaseCopy(
        DeviceDataSource source, std::optional<QString> DatabaseCopies::*database, DatabaseQuery query);
    using VehicleIds = std::pair<std::optional<quint32>, std::optional<quint32>>;
    QCoro::Task<VehicleIds> tripVehicleIdsOverMTP(MTPSource source);
    void removeFolder(const QString& folder) const;

    ReferenceTripManager& m_referenceTrips;
    GarminDeviceService m_deviceService;
    QString m_temporaryFolder;
    SerialExecutor m_executor { QStringLiteral("DeviceDataExtractionService") };
};

} // namespace wl
