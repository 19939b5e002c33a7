#pragma once

#include "model/GarminDeviceType.h"

#include <QString>

#include <optional>

namespace wl {

class SQLiteValue;

// The fixed SQL that reads a navigator's settings.db and vehicle_profile.db copies.
// On a zumo XT3 the vehicle GUID and the active profile live in a generic property store
// (properties, property_keys, property_types); the other models keep the GUID in
// vehicle_profile and name the active vehicle in active_vehicle.
//
// Every query opens its copy read-only, runs one statement and closes it again; none
// throws: a failure prints one line and gives nothing.
class DeviceDatabaseQueries {
public:
    // One row of a vehicle statement. Numbers are clamped to their width, never refused.
    struct VehicleProfileRow {
        quint32 vehicleId = 0;
        quint8 truckType = 0;
        QString name;
        QString guid;
        quint8 transportMode = 0;
        quint8 adventurousLevel = 0;

        friend bool operator==(const VehicleProfileRow&, const VehicleProfileRow&) = default;
    };

    // The values a profile gets when its vehicle is not found.
    static VehicleProfileRow fallbackProfile(quint32 vehicleId);

    // The statements as the navigator's tables need them.
    static QString avoidancesChangedStatement();
    // One vehicle by id; the id is bound to the statement's single parameter.
    static QString vehicleByIdStatement(GarminDeviceType type);
    static QString activeVehicleStatement(GarminDeviceType type);

    // The time the navigator's avoidances last changed, clamped to 32 bits; nothing when
    // no setting matches, the value is null, or the copy cannot be read.
    static std::optional<quint32> queryAvoidancesChangedTime(const QString& settingsPath);

    // The first row of a vehicle statement (with `vehicleId` bound when given); nothing when
    // there is no row, the row has fewer than seven columns, or the query fails.
    static std::optional<VehicleProfileRow> queryVehicleProfiles(const QString& vehicleProfilePath, const QString& statement,
                                                                 std::optional<quint32> vehicleId = std::nullopt);

    // The profile of one vehicle, or the fallback values when no row comes back.
    static VehicleProfileRow lookupVehicleProfile(const QString& vehicleProfilePath, quint32 vehicleId, GarminDeviceType type);

    // The active vehicle's id; nothing when the navigator names none.
    static std::optional<quint32> queryActiveVehicleId(const QString& vehicleProfilePath, GarminDeviceType type);

    // 32 hexadecimal digits become the lower-case 8-4-4-4-12 form; any other text is
    // returned lower-cased.
    static QString formatGuid(const QString& hex);

    // A column value as text: integers as decimal digits, texts as they are, blobs as
    // upper-case hexadecimal pairs; reals and nulls as the empty text.
    static QString columnText(const SQLiteValue& value);
};

} // namespace wl
