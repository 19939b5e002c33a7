/*
 * Adds a trip's vehicle profile to the stored reference data of its device. shouldDiscover() is
 * the cheap test; discoverVehicleProfile() then runs as a coroutine that checks the stored data,
 * reads the database or falls back to defaults, and stores the result. The object and its manager
 * must outlive the running task.
 */
#include "app/VehicleProfileDiscovery.h"

#include "device/DeviceDatabaseQueries.h"
#include "formats/trip/ReferenceTripManager.h"
#include "model/ExtractedDeviceData.h"
#include "platform/ConcurrentTask.h"
#include "platform/StandardOutput.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace wl {

VehicleProfileDiscovery::VehicleProfileDiscovery(ReferenceTripManager& references)
    : m_references(references)
{
}

bool VehicleProfileDiscovery::shouldDiscover(
    const TripItem& trip, const std::optional<GarminDeviceIdentity>& identity) const
{
    if (!trip.vehicleId || !trip.vehicleProfileHash || !identity)
        return false;
    // Only the presence of the file is tested; its content is first read in the coroutine.
    const std::optional<QString> folder = m_references.deviceDirectory(identity->deviceId);
    return folder && QFileInfo(QDir(*folder).filePath(QStringLiteral("device_data.json"))).isFile();
}

// The parameters are taken by value because the coroutine goes on after its first suspension, when
// the caller's own variables may be gone.
QCoro::Task<> VehicleProfileDiscovery::discoverVehicleProfile(
    GarminDeviceIdentity identity, QString deviceId, quint32 vehicleId, quint32 profileHash)
{
    const GarminDeviceType type = identity.detectedType;

    std::optional<ExtractedDeviceData> stored;
    try {
        stored = co_await m_references.loadDeviceData(deviceId);
    } catch (const std::exception&) {
        // Missing or unreadable reference data: the lookup goes on, and its store fails alike.
    }
    if (stored) {
        const auto known = stored->vehicleProfiles.find(vehicleId);
        // The same id with another hash does not count as known, so a changed profile is looked up
        // and stored again.
        if (known != stored->vehicleProfiles.end() && known->second.vehicleProfileHash == profileHash)
            co_return;
    }

    DeviceDatabaseQueries::VehicleProfileRow row;
    if (const std::optional<QString> database = m_references.vehicleProfileDatabasePath(deviceId)) {
        // The id is bound to the statement, never spliced into its text.
        auto job = [path = *database, vehicleId, type] {
            return DeviceDatabaseQueries::lookupVehicleProfile(path, vehicleId, type);
        };
        // The job holds copies of its inputs and so needs nothing of this object while the
        // coroutine waits.
        row = co_await runConcurrently(std::move(job));
    } else {
        row = DeviceDatabaseQueries::fallbackProfile(vehicleId);
        // Vehicle id 7 gets the name "Profile 7".
        row.name = QStringLiteral("Profile %1").arg(vehicleId);
    }

    VehicleProfileEntry entry;
    entry.vehicleId = vehicleId;
    // The hash comes from the trip, not from the row, so the next discovery for the same trip
    // matches above and ends early.
    entry.vehicleProfileHash = profileHash;
    entry.vehicleProfileName = row.name;
    entry.vehicleProfileTruckType = row.truckType;
    entry.vehicleProfileGuid = row.guid;
    entry.vehicleTransportMode = row.transportMode;
    entry.vehicleAdventurousLevel = row.adventurousLevel;

    try {
        co_await m_references.addVehicleProfile(entry, deviceId);
    } catch (const std::exception&) {
        co_return;
    }
    // Padded to eight digits: 0x1a2b becomes 00001A2B. The "0x" is added after toUpper() and keeps
    // its small x.
    const QString hash = QStringLiteral("%1").arg(profileHash, 8, 16, QLatin1Char('0')).toUpper();
    printLine(QStringLiteral("[VehicleProfileDiscovery] Stored profile ") + QString::number(vehicleId)
        + QStringLiteral(" '") + entry.vehicleProfileName + QStringLiteral("' (hash: 0x") + hash
        + QStringLiteral(") for device ") + deviceId);
}

} // namespace wl
