#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>

namespace wl {

// One vehicle profile of a navigator, as the trip builder needs it.
struct VehicleProfileEntry {
    quint32 vehicleId = 0;
    quint32 vehicleProfileHash = 0;
    QString vehicleProfileName;
    quint8 vehicleProfileTruckType = 0;
    // Hexadecimal text, as the navigator's database gives it.
    QString vehicleProfileGuid;
    quint8 vehicleTransportMode = 0;
    quint8 vehicleAdventurousLevel = 0;

    friend bool operator==(const VehicleProfileEntry&, const VehicleProfileEntry&) = default;

    QJsonObject toJson() const;
    // Every key is required; a missing key, wrong kind or out-of-range number throws JsonDecodeError.
    static VehicleProfileEntry fromJson(const QJsonObject& object);
};

} // namespace wl
