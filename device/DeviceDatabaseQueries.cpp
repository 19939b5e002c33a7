/*
 * Builds the SQL for a navigator's settings and vehicle profile databases and runs it on a local
 * copy. A statement function picks the text for the model, queryVehicleProfiles runs it and turns
 * the first row into a VehicleProfileRow, and the lookup functions either fill in fallback values
 * or pass on the vehicle id alone. The vehicle statements and the row reader are tied by column
 * position, so a change to one needs the same change in the others. No state is kept between
 * calls, and an SQLiteError ends in a printed line and an empty result.
 */
#include "device/DeviceDatabaseQueries.h"

#include "device/SQLiteDatabase.h"
#include "device/SQLiteError.h"
#include "platform/StandardOutput.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace wl {

namespace {

// Joins with line feeds and adds none at the end. The parts are read as Latin-1, so SQL added here
// has to stay within that character set.
QString lines(std::initializer_list<const char*> parts)
{
    QStringList list;
    for (const char* part : parts)
        list.append(QString::fromLatin1(part));
    return list.join(QLatin1Char('\n'));
}

// Negative values become 0 and large ones the type's maximum: for quint8, -1 gives 0 and 300 gives
// 255. The maximum of T must itself fit in qint64, which holds for the quint8 and quint32 used
// here but would not for quint64.
template <typename T>
T clamped(qint64 value)
{
    return T(std::clamp<qint64>(value, 0, qint64(std::numeric_limits<T>::max())));
}

// Accepts ASCII digits and letters only; QChar's own digit test would also let through digits of
// other scripts.
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

QString DeviceDatabaseQueries::avoidancesChangedStatement()
{
    // Both name patterns must match, in either order within the name. SQLite's LIKE ignores the
    // case of ASCII letters by default.
    return lines({
        "SELECT value FROM data_number",
        "WHERE context LIKE '%None%'",
        "  AND name LIKE '%Avoid%'",
        "  AND name LIKE '%Changed%'",
        "LIMIT 1;",
    });
}

QString DeviceDatabaseQueries::vehicleByIdStatement(GarminDeviceType type)
{
    // Both branches select the same seven columns in the same order, because queryVehicleProfiles
    // reads them by position for either model.
    if (type == GarminDeviceType::zumoXT3) {
        // The property key whose key_value is the vehicle id leads to that vehicle's properties,
        // and property_types narrows them to the one described as 'guid'. These are inner joins,
        // so a vehicle without a GUID property gives no row at all.
        return lines({
            "SELECT",
            "  vp.vehicle_id,",
            "  vp.truck_type,",
            "  vp.name,",
            "  Hex(p_guid.description) AS guid_hex,",
            "  vp.vehicle_type,",
            "  vp.transport_mode,",
            "  vp.adventurous_route_mode",
            "FROM vehicle_profile vp",
            "JOIN property_keys  pk_guid ON pk_guid.key_type = 1",
            "                            AND pk_guid.key_value = vp.vehicle_id",
            "JOIN properties     p_guid  ON p_guid.key_id = pk_guid._id",
            "JOIN property_types pt_guid ON pk_guid.key_type = pt_guid.key_type",
            "                            AND p_guid.type = pt_guid.prop_type",
            "WHERE pt_guid.description = 'guid'",
            "  AND vp.vehicle_id = ?",
            "LIMIT 1;",
        });
    }
    // The GUID is a column of the row itself, so a vehicle whose GUID is null still gives a row,
    // with an empty text from Hex.
    return lines({
        "SELECT v.vehicle_id,",
        "       v.truck_type,",
        "       v.name,",
        "       Hex(v.guid_data),",
        "       v.vehicle_type,",
        "       v.transport_mode,",
        "       v.adventurous_route_mode",
        "FROM vehicle_profile v",
        "WHERE v.vehicle_id = ?",
        "LIMIT 1;",
    });
}

QString DeviceDatabaseQueries::activeVehicleStatement(GarminDeviceType type)
{
    if (type == GarminDeviceType::zumoXT3) {
        // Starts from the 'active_profile' property, whose value is the vehicle id, then joins the
        // property tables a second time under other aliases to reach that vehicle's GUID. There is
        // no parameter to bind.
        return lines({
            "SELECT",
            "  vp.vehicle_id,",
            "  vp.truck_type,",
            "  vp.name,",
            "  Hex(p_guid.description) AS guid_hex,",
            "  vp.vehicle_type,",
            "  vp.transport_mode,",
            "  vp.adventurous_route_mode",
            "FROM properties p_active",
            "JOIN property_keys  pk_active ON p_active.key_id = pk_active._id",
            "JOIN property_types pt_active ON pk_active.key_type = pt_active.key_type",
            "                              AND p_active.type = pt_active.prop_type",
            "JOIN vehicle_profile vp       ON p_active.value = vp.vehicle_id",
            "JOIN property_keys  pk_guid   ON pk_guid.key_type = 1",
            "                              AND pk_guid.key_value = vp.vehicle_id",
            "JOIN properties     p_guid    ON p_guid.key_id = pk_guid._id",
            "JOIN property_types pt_guid   ON pk_guid.key_type = pt_guid.key_type",
            "                              AND p_guid.type = pt_guid.prop_type",
            "WHERE pt_active.description = 'active_profile'",
            "  AND pt_guid.description   = 'guid'",
            "LIMIT 1;",
        });
    }
    return lines({
        "SELECT v.vehicle_id,",
        "       v.truck_type,",
        "       v.name,",
        "       Hex(v.guid_data),",
        "       v.vehicle_type,",
        "       v.transport_mode,",
        "       v.adventurous_route_mode",
        "FROM active_vehicle a",
        "JOIN vehicle_profile v ON (a.vehicle_id = v.vehicle_id)",
        "LIMIT 1;",
    });
}

DeviceDatabaseQueries::VehicleProfileRow DeviceDatabaseQueries::fallbackProfile(quint32 vehicleId)
{
    VehicleProfileRow row;
    row.vehicleId = vehicleId;
    row.name = QStringLiteral("Unknown");
    row.truckType = 0;
    row.transportMode = 0;
    // Differs from the struct's default of 0, so it has to be set here. The GUID is left empty.
    row.adventurousLevel = 2;
    return row;
}

std::optional<quint32> DeviceDatabaseQueries::queryAvoidancesChangedTime(const QString& settingsPath)
{
    try {
        const SQLiteDatabase database(settingsPath);
        const auto rows = database.query(avoidancesChangedStatement());
        // Covers both no row and a row without columns, since the next step takes the first column
        // of the first row.
        if (rows.empty() || rows.front().isEmpty())
            return std::nullopt;
        const SQLiteValue& value = rows.front().front();
        if (value.isNull())
            return std::nullopt;
        // A value beyond 32 bits is reported as 4294967295 instead of wrapping round to a small,
        // plausible time.
        return clamped<quint32>(value.int64Value());
    } catch (const SQLiteError& error) {
        printLine(QStringLiteral("[DeviceDataExtractionService] avoidancesChanged query failed: ") + error.description());
        return std::nullopt;
    }
}

std::optional<DeviceDatabaseQueries::VehicleProfileRow> DeviceDatabaseQueries::queryVehicleProfiles(const QString& vehicleProfilePath,
                                                                                                   const QString& statement,
                                                                                                   std::optional<quint32> vehicleId)
{
    try {
        const SQLiteDatabase database(vehicleProfilePath);
        QList<SQLiteValue> parameters;
        // Bound only when given, so the parameter count matches the statement: one for
        // vehicleByIdStatement, none for activeVehicleStatement.
        if (vehicleId)
            parameters.append(SQLiteValue::fromInteger(qint64(*vehicleId)));
        const auto rows = database.query(statement, parameters);
        // The highest index read below is 6, so a shorter row is turned away before it is indexed.
        if (rows.empty() || rows.front().size() < 7)
            return std::nullopt;
        const SQLiteDatabase::Row& row = rows.front();
        VehicleProfileRow result;
        // Columns go by their place in the SELECT list. Index 4, the vehicle type, is passed over,
        // which is why transport mode is at 5 and the adventurous level at 6.
        result.vehicleId = clamped<quint32>(row[0].int64Value());
        result.truckType = clamped<quint8>(row[1].int64Value());
        result.name = columnText(row[2]);
        result.guid = formatGuid(columnText(row[3]));
        result.transportMode = clamped<quint8>(row[5].int64Value());
        result.adventurousLevel = clamped<quint8>(row[6].int64Value());
        return result;
    } catch (const SQLiteError& error) {
        printLine(QStringLiteral("[DeviceDataExtractionService] vehicleProfile query failed: ") + error.description());
        return std::nullopt;
    }
}

DeviceDatabaseQueries::VehicleProfileRow DeviceDatabaseQueries::lookupVehicleProfile(const QString& vehicleProfilePath, quint32 vehicleId,
                                                                                     GarminDeviceType type)
{
    // A missing row and a failed query both end in the fallback, so a caller cannot tell them
    // apart from the result.
    return queryVehicleProfiles(vehicleProfilePath, vehicleByIdStatement(type), vehicleId).value_or(fallbackProfile(vehicleId));
}

std::optional<quint32> DeviceDatabaseQueries::queryActiveVehicleId(const QString& vehicleProfilePath, GarminDeviceType type)
{
    // Runs the full seven-column statement although only the id is kept. On a zumo XT3 an active
    // vehicle without a GUID property therefore counts as no active vehicle.
    if (const auto row = queryVehicleProfiles(vehicleProfilePath, activeVehicleStatement(type)))
        return row->vehicleId;
    return std::nullopt;
}

QString DeviceDatabaseQueries::formatGuid(const QString& hex)
{
    const QString lower = hex.toLower();
    // Text that already has hyphens is 36 characters long and comes back lower-cased with its
    // grouping untouched.
    if (lower.size() != 32 || !std::all_of(lower.begin(), lower.end(), isHexDigit))
        return lower;
    // 00112233445566778899AABBCCDDEEFF becomes 00112233-4455-6677-8899-aabbccddeeff.
    return QStringList{lower.mid(0, 8), lower.mid(8, 4), lower.mid(12, 4), lower.mid(16, 4), lower.mid(20, 12)}.join(QLatin1Char('-'));
}

QString DeviceDatabaseQueries::columnText(const SQLiteValue& value)
{
    // The kind decides which accessor is dereferenced, so each case must use the accessor of its
    // own kind.
    switch (value.kind()) {
    case SQLiteValue::Kind::integer:
        return QString::number(*value.integer());
    case SQLiteValue::Kind::text:
        return *value.text();
    case SQLiteValue::Kind::blob:
        // The two bytes 0A and FF become "0AFF", the same form SQLite's Hex gives.
        return QString::fromLatin1(value.blob()->toHex().toUpper());
    case SQLiteValue::Kind::real:
    case SQLiteValue::Kind::null:
        break;
    }
    return QString();
}

} // namespace wl
