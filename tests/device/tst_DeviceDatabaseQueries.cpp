/*
 * Checks the SQL that reads a navigator's settings and vehicle profile databases, and how the rows
 * it returns turn into values. initTestCase builds one database per table layout in a shared
 * temporary folder, and later tests reach those files through path(). Data-driven tests take their
 * cases from the slot of the same name ending in _data, which Qt Test runs ahead of them. Tests
 * that need other contents build a database in a folder of their own, so the two shared ones keep
 * the rows the expected values depend on. Failures are provoked with an absent file, a corrupt
 * file and statements run against the wrong layout.
 */
#include "device/DeviceDatabaseQueries.h"
#include "device/SQLiteValue.h"
#include "tests/device/SqlFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QTemporaryDir>

using namespace wl;
using wl::test::buildDatabase;
using Row = DeviceDatabaseQueries::VehicleProfileRow;

// Qt Test keeps the cells of a data table as meta-type values, so types used in addColumn and
// QFETCH have to be known to the meta-type system. The macro has to stand outside any namespace,
// hence the qualified names.
Q_DECLARE_METATYPE(wl::SQLiteValue)
Q_DECLARE_METATYPE(wl::GarminDeviceType)
Q_DECLARE_METATYPE(std::optional<quint32>)

namespace {

// The vehicle type, fifth in the selected columns, has no argument because the row does not carry
// it. The quint8 parameters wrap without a runtime error, so expected values are written already
// clamped: 300 passed here would arrive as 44, not as 255.
Row row(quint32 id, quint8 truck, const QString& name, const QString& guid, quint8 transport, quint8 level)
{
    return Row { id, truck, name, guid, transport, level };
}

// XT and XT2 layout: the GUID is a column, the active vehicle a table of its own.
const char* const kXT2Profiles = R"(
    CREATE TABLE vehicle_profile (vehicle_id INTEGER, truck_type INTEGER, name TEXT, guid_data BLOB,
                                  vehicle_type INTEGER, transport_mode INTEGER, adventurous_route_mode INTEGER);
    CREATE TABLE active_vehicle (vehicle_id INTEGER);
    INSERT INTO vehicle_profile VALUES (0, 0, 'Zero', x'00112233445566778899AABBCCDDEEFF', 1, 0, 2);
    INSERT INTO vehicle_profile VALUES (1, 300, 7, x'DEADBEEF', 2, -1, 3);
    INSERT INTO vehicle_profile VALUES (2, 5, NULL, x'000102030405060708090A0B0C0D0E0F', 1, 9, 1);
    INSERT INTO vehicle_profile VALUES (4294967295, 1, 'Big', NULL, 1, 256, 4);
    INSERT INTO active_vehicle VALUES (2);
)";

// XT3 layout: GUID and active profile live in the generic property store.
const char* const kXT3Profiles = R"(
    CREATE TABLE vehicle_profile (vehicle_id INTEGER, truck_type INTEGER, name TEXT,
                                  vehicle_type INTEGER, transport_mode INTEGER, adventurous_route_mode INTEGER);
    CREATE TABLE property_keys (_id INTEGER PRIMARY KEY, key_type INTEGER, key_value INTEGER);
    CREATE TABLE property_types (key_type INTEGER, prop_type INTEGER, description TEXT);
    CREATE TABLE properties (key_id INTEGER, type INTEGER, value INTEGER, description BLOB);
    INSERT INTO vehicle_profile VALUES (5, 0, 'Tenere', 9, 1, 2);
    INSERT INTO vehicle_profile VALUES (6, 3, 'Sidecar', 9, 2, 0);
    INSERT INTO property_types VALUES (1, 7, 'guid'), (2, 1, 'active_profile'), (1, 8, 'colour');
    INSERT INTO property_keys VALUES (10, 2, 0), (20, 1, 5), (21, 1, 6);
    INSERT INTO properties VALUES (10, 1, 6, NULL);
    INSERT INTO properties VALUES (20, 8, NULL, x'FFFFFFFF');
    INSERT INTO properties VALUES (20, 7, NULL, x'000102030405060708090A0B0C0D0E0F');
    INSERT INTO properties VALUES (21, 7, NULL, x'0A0B0C0D');
)";

} // namespace

// path() stays in the plain private section because Qt Test looks for test functions among the
// private slots. The slots run in the order of their declaration, with initTestCase ahead of the
// others.
class DeviceDatabaseQueriesTest : public QObject {
    Q_OBJECT

private:
    // Deleted with its contents when the test object goes. Several tests use absent.db in this
    // folder as the file that does not exist, so no test may create one under that name.
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

private slots:
    // If the folder is not valid the check below fails, and Qt Test then runs none of the other
    // tests. Otherwise they would report fallback profiles that only mean the databases were never
    // built.
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QVERIFY(m_dir.isValid());
        // The rows hold edge values on purpose: truck type 300, transport modes -1 and 256, the
        // largest 32-bit id, a NULL name and a NULL GUID. The name 7 is stored as the text '7'
        // because its column has TEXT affinity.
        buildDatabase(path(QStringLiteral("xt2_vehicle_profile.db")), QString::fromLatin1(kXT2Profiles));
        // Key 10 has key type 2, whose property type 1 is 'active_profile'; its value 6 makes
        // Sidecar the active vehicle. Vehicle 5 owns key 20 with two properties. The 'colour' one
        // is inserted ahead of the 'guid' one, so a statement that ignored the description could
        // return FFFFFFFF as the GUID.
        buildDatabase(path(QStringLiteral("xt3_vehicle_profile.db")), QString::fromLatin1(kXT3Profiles));
    }

    void statementTexts_data()
    {
        // The navigator's statements line by line; the lookups by id end in one bound parameter
        // where the id would be appended. Lengths are those of the texts before completion.
        const QString completion = QStringLiteral("?\nLIMIT 1;");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        // Written as a number and not computed, so that it checks the expected text independently
        // of the string beside it.
        QTest::addColumn<int>("lengthBeforeCompletion");
        QTest::newRow("avoidance time") << DeviceDatabaseQueries::avoidancesChangedStatement()
                                        << QStringLiteral("SELECT value FROM data_number\n"
                                                          "WHERE context LIKE '%None%'\n"
                                                          "  AND name LIKE '%Avoid%'\n"
                                                          "  AND name LIKE '%Changed%'\n"
                                                          "LIMIT 1;")
                                        << 120;
        const QString xt3ById = QStringLiteral("SELECT\n"
                                               "  vp.vehicle_id,\n"
                                               "  vp.truck_type,\n"
                                               "  vp.name,\n"
                                               "  Hex(p_guid.description) AS guid_hex,\n"
                                               "  vp.vehicle_type,\n"
                                               "  vp.transport_mode,\n"
                                               "  vp.adventurous_route_mode\n"
                                               "FROM vehicle_profile vp\n"
                                               "JOIN property_keys  pk_guid ON pk_guid.key_type = 1\n"
                                               "                            AND pk_guid.key_value = vp.vehicle_id\n"
                                               "JOIN properties     p_guid  ON p_guid.key_id = pk_guid._id\n"
                                               "JOIN property_types pt_guid ON pk_guid.key_type = pt_guid.key_type\n"
                                               "                            AND p_guid.type = pt_guid.prop_type\n"
                                               "WHERE pt_guid.description = 'guid'\n"
                                               "  AND vp.vehicle_id = ");
        QTest::newRow("XT3 vehicle by id")
            << DeviceDatabaseQueries::vehicleByIdStatement(GarminDeviceType::zumoXT3) << xt3ById + completion << 548;
        const QString otherById = QStringLiteral("SELECT v.vehicle_id,\n"
                                                 "       v.truck_type,\n"
                                                 "       v.name,\n"
                                                 "       Hex(v.guid_data),\n"
                                                 "       v.vehicle_type,\n"
                                                 "       v.transport_mode,\n"
                                                 "       v.adventurous_route_mode\n"
                                                 "FROM vehicle_profile v\n"
                                                 "WHERE v.vehicle_id = ");
        // The lines up to and including the last " = " make 206 characters. The completion adds
        // ten, so the whole statement has 216.
        QTest::newRow("XT2 vehicle by id")
            << DeviceDatabaseQueries::vehicleByIdStatement(GarminDeviceType::zumoXT2) << otherById + completion << 206;
        // The XT is held to the very same text as the XT2. If the two ever need different SQL,
        // this row needs an expected text of its own.
        QTest::newRow("XT vehicle by id")
            << DeviceDatabaseQueries::vehicleByIdStatement(GarminDeviceType::zumoXT) << otherById + completion << 206;
        // The property tables are joined twice: the aliases ending in _active find the vehicle id,
        // those ending in _guid find the GUID of that vehicle. No id is bound here, so 866 counts
        // the full text including the LIMIT line.
        QTest::newRow("XT3 active vehicle")
            << DeviceDatabaseQueries::activeVehicleStatement(GarminDeviceType::zumoXT3)
            << QStringLiteral("SELECT\n"
                              "  vp.vehicle_id,\n"
                              "  vp.truck_type,\n"
                              "  vp.name,\n"
                              "  Hex(p_guid.description) AS guid_hex,\n"
                              "  vp.vehicle_type,\n"
                              "  vp.transport_mode,\n"
                              "  vp.adventurous_route_mode\n"
                              "FROM properties p_active\n"
                              "JOIN property_keys  pk_active ON p_active.key_id = pk_active._id\n"
                              "JOIN property_types pt_active ON pk_active.key_type = pt_active.key_type\n"
                              "                              AND p_active.type = pt_active.prop_type\n"
                              "JOIN vehicle_profile vp       ON p_active.value = vp.vehicle_id\n"
                              "JOIN property_keys  pk_guid   ON pk_guid.key_type = 1\n"
                              "                              AND pk_guid.key_value = vp.vehicle_id\n"
                              "JOIN properties     p_guid    ON p_guid.key_id = pk_guid._id\n"
                              "JOIN property_types pt_guid   ON pk_guid.key_type = pt_guid.key_type\n"
                              "                              AND p_guid.type = pt_guid.prop_type\n"
                              "WHERE pt_active.description = 'active_profile'\n"
                              "  AND pt_guid.description   = 'guid'\n"
                              "LIMIT 1;")
            << 866;
        // The inner join gives no row when active_vehicle is empty, and none either when it names
        // an id without a profile.
        const QString otherActive = QStringLiteral("SELECT v.vehicle_id,\n"
                                                   "       v.truck_type,\n"
                                                   "       v.name,\n"
                                                   "       Hex(v.guid_data),\n"
                                                   "       v.vehicle_type,\n"
                                                   "       v.transport_mode,\n"
                                                   "       v.adventurous_route_mode\n"
                                                   "FROM active_vehicle a\n"
                                                   "JOIN vehicle_profile v ON (a.vehicle_id = v.vehicle_id)\n"
                                                   "LIMIT 1;");
        QTest::newRow("XT2 active vehicle")
            << DeviceDatabaseQueries::activeVehicleStatement(GarminDeviceType::zumoXT2) << otherActive << 248;
        QTest::newRow("XT active vehicle")
            << DeviceDatabaseQueries::activeVehicleStatement(GarminDeviceType::zumoXT) << otherActive << 248;
    }
    void statementTexts()
    {
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        QFETCH(int, lengthBeforeCompletion);
        QCOMPARE(statement, expected);
        const QString completion = QStringLiteral("?\nLIMIT 1;");
        // The " = " in front tells a lookup by id from statements that merely end in the same
        // LIMIT line. For a lookup ten characters are taken off, 216 - 10 = 206; for the others
        // nothing is.
        const qsizetype completed = expected.endsWith(QStringLiteral(" = ") + completion) ? completion.size() : 0;
        // The comparison above has already shown both texts to be equal, so this one catches a
        // change made alike in the statement and in its expected text.
        QCOMPARE(expected.size() - completed, lengthBeforeCompletion);
    }

    void avoidancesChangedTime_data()
    {
        QTest::addColumn<QString>("rows"); // VALUES of (context, name, value)
        // Cells have to match the column type exactly, which is why the rows spell out
        // std::optional<quint32>. C strings are the exception: Qt Test converts them from UTF-8
        // for a QString column.
        QTest::addColumn<std::optional<quint32>>("expected");
        QTest::newRow("integer") << "('None', 'AvoidancesChanged', 1081234567)" << std::optional<quint32>(1081234567);
        // The value column has INTEGER affinity, so SQLite stores '12345' as a number before the
        // query sees it.
        QTest::newRow("text") << "('None', 'AvoidancesChanged', '12345')" << std::optional<quint32>(12345);
        // Values outside the quint32 range are clamped, not wrapped: -5 becomes 0, and 5000000000
        // in the next row becomes 4294967295.
        QTest::newRow("negative") << "('None', 'AvoidancesChanged', -5)" << std::optional<quint32>(0);
        QTest::newRow("too large") << "('None', 'AvoidancesChanged', 5000000000)"
                                   << std::optional<quint32>(4294967295u);
        // NULL counts as no time at all, whereas text without a number, as in the next row, gives
        // a time of 0. Callers can tell the two apart.
        QTest::newRow("null") << "('None', 'AvoidancesChanged', NULL)" << std::optional<quint32>();
        QTest::newRow("unparsable text") << "('None', 'AvoidancesChanged', 'soon')" << std::optional<quint32>(0);
        // The LIKE patterns have a wildcard on both sides, so 'ctxNoneX' satisfies the context and
        // 'myAvoidX_Changed' both name conditions.
        QTest::newRow("partial names") << "('ctxNoneX', 'myAvoidX_Changed', 77)" << std::optional<quint32>(77);
        // Each row misses one condition: the first has the wrong context, the second has no
        // 'Changed' in its name. Conditions met by different rows must not add up to a match.
        QTest::newRow("other context") << "('Route', 'AvoidancesChanged', 9), ('None', 'AvoidTolls', 8)"
                                       << std::optional<quint32>();
    }
    void avoidancesChangedTime()
    {
        QFETCH(QString, rows);
        QFETCH(std::optional<quint32>, expected);
        QTemporaryDir folder;
        const QString file = QDir(folder.path()).filePath(QStringLiteral("settings.db"));
        // The 'Unrelated' row always comes first with the value 1, so a query that lost its name
        // conditions could return 1 instead of the expected time.
        buildDatabase(file,
            QStringLiteral("CREATE TABLE data_number (context TEXT, name TEXT, value INTEGER);"
                           "INSERT INTO data_number VALUES ('None', 'Unrelated', 1), %1;")
                .arg(rows));
        QCOMPARE(DeviceDatabaseQueries::queryAvoidancesChangedTime(file), expected);
    }

    void avoidancesChangedTimeFromUnreadableFiles()
    {
        QCOMPARE(DeviceDatabaseQueries::queryAvoidancesChangedTime(path(QStringLiteral("absent.db"))), std::nullopt);
        const QString corrupt = path(QStringLiteral("corrupt-settings.db"));
        // The file exists and starts like an SQLite header, but the bytes after that are filler.
        // It therefore fails as a database, unlike the absent file above, which fails at opening.
        wl::test::writeFile(corrupt, QByteArray("SQLite format 3") + QByteArray(200, '\x7f'));
        QCOMPARE(DeviceDatabaseQueries::queryAvoidancesChangedTime(corrupt), std::nullopt);
        // A database without the settings table.
        QCOMPARE(DeviceDatabaseQueries::queryAvoidancesChangedTime(path(QStringLiteral("xt2_vehicle_profile.db"))),
            std::nullopt);
    }

    // An id that cannot be found still yields a profile: the id asked for, the name "Unknown", an
    // empty GUID, truck type and transport mode 0, and route level 2. Unknown ids, the wrong
    // layout and a missing file all end in these same values.
    void vehicleById_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<GarminDeviceType>("type");
        QTest::addColumn<quint32>("vehicleId");
        QTest::addColumn<Row>("expected");
        // Id 0 is a real vehicle and must not be taken for "none". The u suffix is needed because
        // the column holds quint32 and a plain int would not match it.
        QTest::newRow("xt2 id 0, 16-byte guid") << "xt2_vehicle_profile.db" << GarminDeviceType::zumoXT2 << 0u
                                                << row(0, 0, "Zero", "00112233-4455-6677-8899-aabbccddeeff", 0, 2);
        // The stored truck type 300 is clamped to 255 and the transport mode -1 to 0. The
        // four-byte GUID has only eight hex digits, so it gets no dashes.
        QTest::newRow("xt2 clamps, 4-byte guid, integer name")
            << "xt2_vehicle_profile.db" << GarminDeviceType::zumoXT2 << 1u << row(1, 255, "7", "deadbeef", 0, 3);
        // An empty name shows that the row was found; the fallback would have put "Unknown" there.
        // The transport mode 9 passes through unchanged.
        QTest::newRow("xt2 null name is found") << "xt2_vehicle_profile.db" << GarminDeviceType::zumoXT2 << 2u
                                                << row(2, 5, "", "00010203-0405-0607-0809-0a0b0c0d0e0f", 9, 1);
        // The id 4294967295 has to survive binding without turning negative, or the row would not
        // be found. The transport mode 256 is clamped to 255, and the NULL GUID becomes empty
        // text.
        QTest::newRow("xt largest id, null guid") << "xt2_vehicle_profile.db" << GarminDeviceType::zumoXT << 4294967295u
                                                  << row(4294967295u, 1, "Big", "", 255, 4);
        QTest::newRow("xt2 unknown id") << "xt2_vehicle_profile.db" << GarminDeviceType::zumoXT2 << 3u
                                        << row(3, 0, "Unknown", "", 0, 2);
        // Key type 1 with key value 5 leads to key 20, and of its two properties the one described
        // as 'guid' is taken.
        QTest::newRow("xt3 guid from properties") << "xt3_vehicle_profile.db" << GarminDeviceType::zumoXT3 << 5u
                                                  << row(5, 0, "Tenere", "00010203-0405-0607-0809-0a0b0c0d0e0f", 1, 2);
        QTest::newRow("xt3 short guid") << "xt3_vehicle_profile.db" << GarminDeviceType::zumoXT3 << 6u
                                        << row(6, 3, "Sidecar", "0a0b0c0d", 2, 0);
        // Vehicle 0 exists in this file as 'Zero', yet the XT3 statement cannot be prepared
        // without the property tables, so the fallback comes back.
        QTest::newRow("xt3 statement on xt2 layout")
            << "xt2_vehicle_profile.db" << GarminDeviceType::zumoXT3 << 0u << row(0, 0, "Unknown", "", 0, 2);
        // Here the tables for the profile exist but vehicle_profile has no guid_data column, which
        // makes the XT2 statement fail as well.
        QTest::newRow("xt2 statement on xt3 layout")
            << "xt3_vehicle_profile.db" << GarminDeviceType::zumoXT2 << 5u << row(5, 0, "Unknown", "", 0, 2);
        QTest::newRow("missing copy") << "absent.db" << GarminDeviceType::zumoXT2 << 8u
                                      << row(8, 0, "Unknown", "", 0, 2);
    }
    void vehicleById()
    {
        QFETCH(QString, database);
        QFETCH(GarminDeviceType, type);
        QFETCH(quint32, vehicleId);
        QFETCH(Row, expected);
        const Row found = DeviceDatabaseQueries::lookupVehicleProfile(path(database), vehicleId, type);
        // Fields are compared one at a time so that a failure names the field that differs.
        QCOMPARE(found.vehicleId, expected.vehicleId);
        QCOMPARE(found.truckType, expected.truckType);
        QCOMPARE(found.name, expected.name);
        QCOMPARE(found.guid, expected.guid);
        QCOMPARE(found.transportMode, expected.transportMode);
        QCOMPARE(found.adventurousLevel, expected.adventurousLevel);
    }

    void shortRowsAreNotProfiles()
    {
        // The table has four rows, but each result row has six columns where a profile needs
        // seven. The outcome is no value at all, not a partly filled profile.
        QCOMPARE(DeviceDatabaseQueries::queryVehicleProfiles(path(QStringLiteral("xt2_vehicle_profile.db")),
                     QStringLiteral("SELECT vehicle_id, truck_type, name, 'x', 1, 2 FROM vehicle_profile")),
            std::nullopt);
        const auto seven = DeviceDatabaseQueries::queryVehicleProfiles(
            path(QStringLiteral("xt2_vehicle_profile.db")), QStringLiteral("SELECT 1, 2, 3.5, 4.5, 5, 6, 7"));
        QVERIFY(seven);
        // The fifth column, 5, is the vehicle type and is dropped, so 6 and 7 become transport
        // mode and route level. The reals 3.5 and 4.5 stand where text is expected and come out
        // empty.
        QCOMPARE(*seven, row(1, 2, "", "", 6, 7));
    }

    void activeVehicle_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<GarminDeviceType>("type");
        QTest::addColumn<std::optional<quint32>>("expected");
        QTest::newRow("xt2 table") << "xt2_vehicle_profile.db" << GarminDeviceType::zumoXT2
                                   << std::optional<quint32>(2);
        // The active property has the value 6. Its key value is 0 and its key id 10, so reading
        // the wrong column would show up here.
        QTest::newRow("xt3 property store")
            << "xt3_vehicle_profile.db" << GarminDeviceType::zumoXT3 << std::optional<quint32>(6);
        // A failed query has the same result as an empty one, no value; only the printed line,
        // checked in failuresPrintOneLine, tells them apart.
        QTest::newRow("xt3 without property tables")
            << "xt2_vehicle_profile.db" << GarminDeviceType::zumoXT3 << std::optional<quint32>();
        QTest::newRow("missing copy") << "absent.db" << GarminDeviceType::zumoXT2 << std::optional<quint32>();
    }
    void activeVehicle()
    {
        QFETCH(QString, database);
        QFETCH(GarminDeviceType, type);
        QFETCH(std::optional<quint32>, expected);
        QCOMPARE(DeviceDatabaseQueries::queryActiveVehicleId(path(database), type), expected);
    }

    void noActiveVehicleRow()
    {
        QTemporaryDir folder;
        const QString file = QDir(folder.path()).filePath(QStringLiteral("vehicle_profile.db"));
        // The added DELETE empties the table but leaves it in place, so the statement runs without
        // an error and simply finds no row.
        buildDatabase(file, QString::fromLatin1(kXT2Profiles) + QStringLiteral("DELETE FROM active_vehicle;"));
        QCOMPARE(DeviceDatabaseQueries::queryActiveVehicleId(file, GarminDeviceType::zumoXT2), std::nullopt);
    }

    void failuresPrintOneLine()
    {
        const QString xt2 = path(QStringLiteral("xt2_vehicle_profile.db"));
        // SQLite resolves table names while preparing, so the XT3 statement fails on the XT2
        // layout before any row is read. The whole output is compared, so a second line would fail
        // the test too.
        QCOMPARE(wl::test::captureStandardOutput(
                     [&] { DeviceDatabaseQueries::queryActiveVehicleId(xt2, GarminDeviceType::zumoXT3); }),
            QByteArray("[DeviceDataExtractionService] vehicleProfile query failed: Failed to prepare SQL statement: no "
                       "such table: properties\n"));
        // The message quotes the bare file name, not the temporary path, which is why the expected
        // text can be fixed.
        QCOMPARE(wl::test::captureStandardOutput(
                     [&] { DeviceDatabaseQueries::queryAvoidancesChangedTime(path(QStringLiteral("absent.db"))); }),
            QByteArray("[DeviceDataExtractionService] avoidancesChanged query failed: Failed to open SQLite database: "
                       "The file \u201cabsent.db\u201d couldn\u2019t be read: No such file or directory\n"));
        // No row is not a failure.
        QCOMPARE(wl::test::captureStandardOutput(
                     [&] { DeviceDatabaseQueries::lookupVehicleProfile(xt2, 99, GarminDeviceType::zumoXT2); }),
            QByteArray());
    }

    void formatGuid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Dashes go after 8, 12, 16 and 20 digits, giving groups of 8-4-4-4-12, and the letters
        // become lower case.
        QTest::newRow("32 digits") << "000102030405060708090A0B0C0D0E0F"
                                   << "00010203-0405-0607-0809-0a0b0c0d0e0f";
        QTest::newRow("already lower") << "abcdefabcdefabcdefabcdefabcdefab"
                                       << "abcdefab-cdef-abcd-efab-cdefabcdefab";
        QTest::newRow("4 bytes") << "DEADBEEF"
                                 << "deadbeef";
        // Dashes need exactly 32 hex digits. One digit short, or 32 characters with a G among them
        // as in the next row, and the text is only lowered.
        QTest::newRow("31 digits") << "000102030405060708090A0B0C0D0E0"
                                   << "000102030405060708090a0b0c0d0e0";
        QTest::newRow("32 with a non-digit") << "G00102030405060708090A0B0C0D0E0F"
                                             << "g00102030405060708090a0b0c0d0e0f";
        // Text that already has dashes is 36 characters long, so it gets no second set.
        QTest::newRow("already dashed") << "00010203-0405-0607-0809-0A0B0C0D0E0F"
                                        << "00010203-0405-0607-0809-0a0b0c0d0e0f";
        QTest::newRow("empty") << ""
                               << "";
    }
    void formatGuid()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DeviceDatabaseQueries::formatGuid(text), expected);
    }

    void columnText_data()
    {
        QTest::addColumn<SQLiteValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integer") << SQLiteValue::fromInteger(-12) << "-12";
        QTest::newRow("text") << SQLiteValue::fromText(QStringLiteral("Zümo")) << "Zümo";
        // The explicit length 3 is needed because the first byte is zero and would otherwise end
        // the array at once. Blobs become upper-case hex, the same form that Hex() gives in the
        // statements.
        QTest::newRow("blob") << SQLiteValue::fromBlob(QByteArray("\x00\xab\x10", 3)) << "00AB10";
        // Reals are not formatted; they give empty text just as NULL does.
        QTest::newRow("real") << SQLiteValue::fromReal(1.5) << "";
        QTest::newRow("null") << SQLiteValue::null() << "";
    }
    void columnText()
    {
        QFETCH(SQLiteValue, value);
        QFETCH(QString, expected);
        QCOMPARE(DeviceDatabaseQueries::columnText(value), expected);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after the class for
// the slots to be found and linked.
WL_TEST_MAIN(DeviceDatabaseQueriesTest)
#include "tst_DeviceDatabaseQueries.moc"
