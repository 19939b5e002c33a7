/*
 * Converts a vehicle profile entry to a JSON object and back. Both directions spell out the same
 * seven keys, so a key renamed in one must be renamed in the other, or saved entries no longer
 * read back.
 */
#include "model/VehicleProfileEntry.h"

#include "platform/StrictJson.h"

namespace wl {

QJsonObject VehicleProfileEntry::toJson() const
{
    // The two 32-bit numbers go in as qint64 because values up to 4294967295 do not fit an int;
    // the byte-sized ones do.
    return QJsonObject{
        {QStringLiteral("vehicleId"), qint64(vehicleId)},
        {QStringLiteral("vehicleProfileHash"), qint64(vehicleProfileHash)},
        {QStringLiteral("vehicleProfileName"), vehicleProfileName},
        {QStringLiteral("vehicleProfileTruckType"), int(vehicleProfileTruckType)},
        {QStringLiteral("vehicleProfileGuid"), vehicleProfileGuid},
        {QStringLiteral("vehicleTransportMode"), int(vehicleTransportMode)},
        {QStringLiteral("vehicleAdventurousLevel"), int(vehicleAdventurousLevel)},
    };
}

VehicleProfileEntry VehicleProfileEntry::fromJson(const QJsonObject& object)
{
    // Filled field by field in a local, so a read that throws leaves the caller without a
    // half-filled entry.
    VehicleProfileEntry entry;
    entry.vehicleId = json::requireInt<quint32>(object, QStringLiteral("vehicleId"));
    entry.vehicleProfileHash = json::requireInt<quint32>(object, QStringLiteral("vehicleProfileHash"));
    entry.vehicleProfileName = json::requireString(object, QStringLiteral("vehicleProfileName"));
    entry.vehicleProfileTruckType = json::requireInt<quint8>(object, QStringLiteral("vehicleProfileTruckType"));
    entry.vehicleProfileGuid = json::requireString(object, QStringLiteral("vehicleProfileGuid"));
    entry.vehicleTransportMode = json::requireInt<quint8>(object, QStringLiteral("vehicleTransportMode"));
    entry.vehicleAdventurousLevel = json::requireInt<quint8>(object, QStringLiteral("vehicleAdventurousLevel"));
    return entry;
}

} // namespace wl
