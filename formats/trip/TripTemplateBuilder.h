#pragma once

#include "formats/trip/LocationData.h"
#include "formats/trip/RoutePreferencesData.h"
#include "model/ExtractedDeviceData.h"
#include "model/GarminDeviceType.h"
#include "model/VehicleProfileEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace wl {

struct GPXImportRoute;

// Builds the bytes of a new trip file for one zumo model from the route points and the
// navigator's reference data. Distance and time are written as zero and every route
// handle as not calculated; the navigator calculates the route itself.
// The build operations throw TripEncodingError when a value exceeds what the layout holds.
struct TripTemplateBuilder {
    QString tripName;
    // The file's name in .System/Trips, e.g. "1135000000.trip" (see TripFileNamer).
    QString tripFilename;
    // Lower-case UUID text made by the caller.
    QString exploreUuid;
    std::vector<LocationData> locations;
    RoutePreferencesData routePreferences;
    GarminDeviceType deviceType = GarminDeviceType::zumoXT2;
    ExtractedDeviceData deviceData;
    std::optional<VehicleProfileEntry> vehicleProfile;

    QByteArray buildXT() const;
    QByteArray buildXT2() const;
    QByteArray buildXT3() const;
    // The build that matches deviceType.
    QByteArray build() const;
    // The name the file holds: tripName, or "Unnamed Route" when that is empty.
    QString writtenTripName() const;

    // The profile written into XT2 and XT3 files: the chosen one, else the stored profile
    // with the lowest id, else a plain "Motorcycle" profile.
    VehicleProfileEntry effectiveVehicleProfile() const;

    // The route's segments as inclusive index ranges [first, last]. A segment ends at each
    // via point that follows at least one point of the current segment, and that via point
    // also starts the next one; points after the last via point belong to no segment.
    // The route handles and the per-segment route preferences both come from this, so
    // their counts always agree.
    static std::vector<std::pair<qsizetype, qsizetype>> segmentBounds(const std::vector<bool>& isViaPoint);

    // One preference entry per segment, taken from the segment's first point. A zumo XT
    // keeps a single preference: the first via point's routing mode, or adventurous (7)
    // when the route has no via point.
    static RoutePreferencesData makeRoutePreferences(const GPXImportRoute& route, GarminDeviceType deviceType);

    static VehicleProfileEntry fallbackVehicleProfile();

private:
    std::vector<std::vector<LocationData>> segments() const;
    QByteArray allRoutesRecord() const;
    QByteArray locationsRecord() const;
    quint8 routePreferenceRecordValue() const;
    QByteArray versionNumber() const;
    QString fileNameText() const;
    static QByteArray assembleFile(const std::vector<QByteArray>& records);
};

} // namespace wl
