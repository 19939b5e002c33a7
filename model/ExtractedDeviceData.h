#pragma once

#include "model/VehicleProfileEntry.h"

#include <QJsonObject>

#include <map>

namespace wl {

// What a trip for one navigator needs of that navigator: the time its avoidances last
// changed and its vehicle profiles, each stored under its own vehicle id.
struct ExtractedDeviceData {
    // Seconds since the device epoch, 1989-12-31 00:00:00 UTC.
    quint32 avoidancesChangedTimeAtSave = 0;
    std::map<quint32, VehicleProfileEntry> vehicleProfiles;

    // Time 0 and no profiles: where an extraction starts.
    static const ExtractedDeviceData empty;

    // Keeps the invariant: the profile is stored under its own id, replacing one with that id.
    void insertProfile(const VehicleProfileEntry& profile) { vehicleProfiles[profile.vehicleId] = profile; }

    friend bool operator==(const ExtractedDeviceData&, const ExtractedDeviceData&) = default;

    // The profiles are written as an array, in ascending id order.
    QJsonObject toJson() const;
    // Reads the current form and the older single-profile form (profile fields at the top
    // level). Throws JsonDecodeError when `avoidancesChangedTimeAtSave` is missing or a
    // value does not fit.
    static ExtractedDeviceData fromJson(const QJsonObject& object);
};

} // namespace wl
