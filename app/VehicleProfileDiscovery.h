#pragma once

#include "model/GarminDeviceIdentity.h"
#include "model/TripItem.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace wl {

class ReferenceTripManager;

// Makes sure that the vehicle profile a selected trip was planned for is part of the
// navigator's stored reference data: when device_data.json lacks the profile with the
// trip's hash, the profile is looked up in the stored copy of the navigator's
// vehicle_profile.db (or given default values) and added. Shows nothing to the user;
// prints one line when it has stored a profile.
class VehicleProfileDiscovery {
public:
    explicit VehicleProfileDiscovery(ReferenceTripManager& references);

    // Whether a trip selection should start a discovery: the trip carries a vehicle id and
    // a profile hash, the navigator is identified and its reference data was extracted.
    bool shouldDiscover(const TripItem& trip, const std::optional<GarminDeviceIdentity>& identity) const;

    // Never throws: failures are dropped.
    QCoro::Task<> discoverVehicleProfile(
        GarminDeviceIdentity identity, QString deviceId, quint32 vehicleId, quint32 profileHash);

private:
    ReferenceTripManager& m_references;
};

} // namespace wl
