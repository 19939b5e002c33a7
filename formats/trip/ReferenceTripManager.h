#pragma once

#include "model/ExtractedDeviceData.h"
#include "model/GarminDeviceType.h"
#include "model/StoredDeviceInfo.h"
#include "model/VehicleProfileEntry.h"
#include "platform/SerialExecutor.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace wl {

// Keeps what was learnt once from each navigator, so that trips can be built for it later
// without reading it again. Under the Application Support folder:
//
//   ReferenceTrips/<device folder>/device_data.json    ExtractedDeviceData
//   ReferenceTrips/<device folder>/reference.json      StoredDeviceInfo (or the older form)
//   ReferenceTrips/<device folder>/vehicle_profile.db  copy of the navigator's database
//
// The operations that change files run one at a time on the manager's own executor, so
// read-modify-write of device_data.json never interleaves. JSON files are replaced
// atomically: a crash mid-write leaves the earlier file whole.
class ReferenceTripManager {
public:
    using Clock = std::function<QDateTime()>;

    explicit ReferenceTripManager(const QString& applicationSupportFolder, Clock clock = &QDateTime::currentDateTimeUtc);

    // The instance the application shares, on AppFolders::applicationSupport().
    static ReferenceTripManager& shared();

    QString baseDirectory() const;
    // What dates reference.json.
    const Clock& clock() const { return m_clock; }

    // The folder name of a device id: every character that is not a letter, mark or number
    // becomes "_" ("AB-12:cd" → "AB_12_cd"). An id without any letter, mark or number is
    // refused (nothing), so that no id can stand for the base folder itself.
    static std::optional<QString> deviceFolderName(const QString& deviceId);
    // The device's folder (it need not exist); nothing for a refused id.
    std::optional<QString> deviceDirectory(const QString& deviceId) const;
    // The stored vehicle_profile.db, when it exists.
    std::optional<QString> vehicleProfileDatabasePath(const QString& deviceId) const;

    // Writes device_data.json and reference.json (dated now) into the device's folder and
    // replaces the stored vehicle_profile.db with the given one (with its write-ahead log,
    // when one lies beside it). Copying the database never fails the store.
    // Throws ReferenceTripError (invalidDeviceId, fileFailed).
    QCoro::Task<> storeDeviceData(ExtractedDeviceData data, QString deviceId, QString displayName, GarminDeviceType detectedType,
                                  std::optional<QString> vehicleProfileDatabase);

    // Throws ReferenceTripError: notFound when the navigator was never prepared,
    // fileFailed or unreadableData when device_data.json cannot be read.
    QCoro::Task<ExtractedDeviceData> loadDeviceData(QString deviceId);
    // Adds the profile, replacing one with the same id. Throws as loadDeviceData, and fileFailed.
    QCoro::Task<> addVehicleProfile(VehicleProfileEntry profile, QString deviceId);
    // Removes the profile with that id (none is fine). Throws as addVehicleProfile.
    QCoro::Task<> deleteVehicleProfile(quint32 vehicleId, QString deviceId);
    // Removes the device's folder with everything in it; nothing to do when there is none.
    // Throws ReferenceTripError(fileFailed) when the folder cannot be removed.
    QCoro::Task<> deleteDeviceData(QString deviceId);

    // Every prepared navigator, newest first. Never throws: unreadable folders are skipped.
    QList<StoredDeviceInfo> listStoredDevices() const;

private:
    ExtractedDeviceData readDeviceData(const QString& deviceId) const;
    void writeDeviceData(const QString& deviceId, const ExtractedDeviceData& data) const;
    void store(const ExtractedDeviceData& data, const QString& deviceId, const QString& displayName, GarminDeviceType detectedType,
               const std::optional<QString>& vehicleProfileDatabase) const;
    void removeDeviceFolder(const QString& deviceId) const;

    QString m_applicationSupport;
    Clock m_clock;
    SerialExecutor m_executor;
};

} // namespace wl
