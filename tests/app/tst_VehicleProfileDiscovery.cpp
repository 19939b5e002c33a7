/*
 * Checks how the profile of the vehicle a trip was made for is looked up and added to the data
 * stored for a navigator. A test first stores device data in a reference folder of its own, with
 * or without a vehicle database, then awaits the discovery with the vehicle id and profile hash of
 * a trip, and finally loads the data again. Printed lines and stored profiles are both compared,
 * so a run that should change nothing must also stay silent. The order matters: a navigator with
 * no stored data is left alone. The last test covers the conditions asked before a discovery
 * starts.
 */
#include "app/VehicleProfileDiscovery.h"
#include "formats/trip/ReferenceTripManager.h"
#include "model/ExtractedDeviceData.h"
#include "tests/device/SqlFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QTemporaryDir>

using namespace wl;
using wl::test::awaitTask;

// Both types are columns of test data, which QTest keeps by meta type. The optional needs a
// declaration of its own, as "nothing" is a valid expectation.
Q_DECLARE_METATYPE(wl::GarminDeviceType)
Q_DECLARE_METATYPE(std::optional<wl::VehicleProfileEntry>)

namespace {

// Serves both as the identity's id and as the key the data is stored under, so the discovery finds
// what the test has put there.
const QString kDevice = QStringLiteral("3400000001");

// In this layout the GUID is a blob in the profile row itself. The row carries no profile hash;
// that comes from the trip.
const char* const kXT2Profiles = R"(
    CREATE TABLE vehicle_profile (vehicle_id INTEGER, truck_type INTEGER, name TEXT, guid_data BLOB,
                                  vehicle_type INTEGER, transport_mode INTEGER, adventurous_route_mode INTEGER);
    INSERT INTO vehicle_profile VALUES (7, 3, 'Tenere', x'00112233445566778899AABBCCDDEEFF', 1, 9, 4);
)";

// In this layout the profile row has no GUID column. The blob sits in properties under key 20 and
// type 7, the type that property_types calls 'guid', so it is reached only through the property
// tables.
const char* const kXT3Profiles = R"(
    CREATE TABLE vehicle_profile (vehicle_id INTEGER, truck_type INTEGER, name TEXT,
                                  vehicle_type INTEGER, transport_mode INTEGER, adventurous_route_mode INTEGER);
    CREATE TABLE property_keys (_id INTEGER PRIMARY KEY, key_type INTEGER, key_value INTEGER);
    CREATE TABLE property_types (key_type INTEGER, prop_type INTEGER, description TEXT);
    CREATE TABLE properties (key_id INTEGER, type INTEGER, value INTEGER, description BLOB);
    INSERT INTO vehicle_profile VALUES (7, 0, 'Africa Twin', 9, 10, 1);
    INSERT INTO property_types VALUES (1, 7, 'guid');
    INSERT INTO property_keys VALUES (20, 1, 7);
    INSERT INTO properties VALUES (20, 7, NULL, x'0A0B0C0D0E0F00010203040506070809');
)";

// Fills the struct by position, so the arguments must stay in the order of its fields. Several of
// them are integers, and a swapped pair could go unnoticed.
VehicleProfileEntry entry(
    quint32 id, quint32 hash, const QString& name, quint8 truck, const QString& guid, quint8 transport, quint8 level)
{
    return VehicleProfileEntry { id, hash, name, truck, guid, transport, level };
}

} // namespace

class VehicleProfileDiscoveryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // The rows vary three things: the database layout against the device type, what is already
    // stored for vehicle 7, and whether the database can answer at all. A database that gives no
    // answer does not stop the discovery; a profile with default values is stored instead.
    void discovery_data()
    {
        QTest::addColumn<GarminDeviceType>("type");
        QTest::addColumn<QString>("databaseSql"); // empty: no stored database copy
        QTest::addColumn<quint32>("storedHash"); // of the stored profile of vehicle 7; 0: none stored
        QTest::addColumn<quint32>("tripHash");
        QTest::addColumn<std::optional<VehicleProfileEntry>>("expected"); // nothing: left as stored
        QTest::addColumn<QStringList>("lines");

        // Truck type 3, transport mode 9 and level 4 come from the database row, the hash from the
        // trip. The blob is written in byte order, in lower case and with hyphens: 00112233 44 55
        // and so on becomes "00112233-4455-...".
        const VehicleProfileEntry fromXT2
            = entry(7, 0xDEADBEEF, "Tenere", 3, "00112233-4455-6677-8899-aabbccddeeff", 9, 4);
        // An equal hash means the stored profile is current. It stays as it is, even though the
        // database names the vehicle "Tenere", and nothing is printed.
        QTest::newRow("same hash stored") << GarminDeviceType::zumoXT2 << QString(kXT2Profiles) << 0xDEADBEEFu
                                          << 0xDEADBEEFu << std::optional<VehicleProfileEntry>() << QStringList();
        // Vehicle 7 is already stored, but under another hash, so the entry from the database
        // takes its place.
        QTest::newRow("other hash is replaced")
            << GarminDeviceType::zumoXT2 << QString(kXT2Profiles) << 0x11111111u << 0xDEADBEEFu
            << std::optional(fromXT2)
            << QStringList {
                   "[VehicleProfileDiscovery] Stored profile 7 'Tenere' (hash: 0xDEADBEEF) for device 3400000001"
               };
        // The zumo XT is given the same database layout as the XT2 and must yield the same entry.
        QTest::newRow("not stored yet")
            << GarminDeviceType::zumoXT << QString(kXT2Profiles) << 0u << 0xDEADBEEFu << std::optional(fromXT2)
            << QStringList {
                   "[VehicleProfileDiscovery] Stored profile 7 'Tenere' (hash: 0xDEADBEEF) for device 3400000001"
               };
        // The hash is printed with eight digits, so 0xAB appears as 0x000000AB.
        QTest::newRow("zumo XT3 reads the property tables")
            << GarminDeviceType::zumoXT3 << QString(kXT3Profiles) << 0u << 0xABu
            << std::optional(entry(7, 0xAB, "Africa Twin", 0, "0a0b0c0d-0e0f-0001-0203-040506070809", 10, 1))
            << QStringList {
                   "[VehicleProfileDiscovery] Stored profile 7 'Africa Twin' (hash: 0x000000AB) for device 3400000001"
               };
        // Without a database the name is made from the vehicle id, "Profile 7". Truck type and
        // transport mode are 0, the GUID is empty and the level is 2.
        QTest::newRow("no database copy")
            << GarminDeviceType::zumoXT2 << QString() << 0u << 0x0BADF00Du
            << std::optional(entry(7, 0x0BADF00D, "Profile 7", 0, "", 0, 2))
            << QStringList {
                   "[VehicleProfileDiscovery] Stored profile 7 'Profile 7' (hash: 0x0BADF00D) for device 3400000001"
               };
        // The table exists but has no rows. The defaults are those of the row above except for the
        // name: "Unknown" here, as a database was there to be asked.
        QTest::newRow("vehicle not in the database")
            << GarminDeviceType::zumoXT2
            << QStringLiteral("CREATE TABLE vehicle_profile (vehicle_id INTEGER, truck_type INTEGER, "
                              "name TEXT, guid_data BLOB, vehicle_type INTEGER, "
                              "transport_mode INTEGER, adventurous_route_mode INTEGER);")
            << 0u << 5u << std::optional(entry(7, 5, "Unknown", 0, "", 0, 2))
            << QStringList {
                   "[VehicleProfileDiscovery] Stored profile 7 'Unknown' (hash: 0x00000005) for device 3400000001"
               };
        // An XT2 reading an XT3-shaped copy: the statement fails, and the defaults are stored.
        QTest::newRow("statement fails")
            << GarminDeviceType::zumoXT2 << QString(kXT3Profiles) << 0u << 5u
            << std::optional(entry(7, 5, "Unknown", 0, "", 0, 2))
            << QStringList { "[DeviceDataExtractionService] vehicleProfile query failed: "
                             "Failed to prepare SQL statement: no such column: v.guid_data",
                   "[VehicleProfileDiscovery] Stored profile 7 'Unknown' (hash: 0x00000005) for device 3400000001" };
    }

    void discovery()
    {
        QFETCH(GarminDeviceType, type);
        QFETCH(QString, databaseSql);
        QFETCH(quint32, storedHash);
        QFETCH(quint32, tripHash);
        QFETCH(std::optional<VehicleProfileEntry>, expected);
        QFETCH(QStringList, lines);

        QTemporaryDir dir;
        ReferenceTripManager references(dir.filePath(QStringLiteral("support")));
        ExtractedDeviceData data;
        // An unrelated value that must survive the rewrite of the stored data; it is checked again
        // at the end.
        data.avoidancesChangedTimeAtSave = 1000;
        // Another vehicle's profile, which the discovery must leave untouched.
        data.insertProfile(entry(3, 0x33, "Other", 1, "", 1, 1));
        // Name, truck type and modes differ from what the databases hold, so a replaced entry can
        // be told from a kept one.
        if (storedHash != 0)
            data.insertProfile(entry(7, storedHash, "Stored", 1, "", 1, 1));
        // Stays empty for rows without SQL, which is how the store is told that there is no
        // database.
        std::optional<QString> database;
        if (!databaseSql.isEmpty()) {
            database = dir.filePath(QStringLiteral("vehicle_profile.db"));
            test::buildDatabase(*database, databaseSql);
        }
        awaitTask(references.storeDeviceData(data, kDevice, QStringLiteral("zumo"), type, database));
        // Loaded back instead of reusing the data above, so that anything storing adds or changes
        // belongs to the starting point and is not taken for the work of the discovery.
        const ExtractedDeviceData before = awaitTask(references.loadDeviceData(kDevice));

        GarminDeviceIdentity identity { kDevice, QStringLiteral("zumo"), std::nullopt, type, QDateTime() };
        VehicleProfileDiscovery discovery(references);
        // The task is awaited inside the capture; otherwise lines printed while it runs could be
        // missed.
        const QByteArray output = test::captureStandardOutput(
            [&] { awaitTask(discovery.discoverVehicleProfile(identity, kDevice, 7, tripHash)); });
        // Skipping empty parts removes the piece after the final line break and turns no output at
        // all into an empty list.
        QCOMPARE(QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts), lines);

        const ExtractedDeviceData after = awaitTask(references.loadDeviceData(kDevice));
        // The expected state is the old one plus at most one entry. With 7 already stored there
        // are two profiles before and after; without it, one grows to two.
        ExtractedDeviceData wanted = before;
        if (expected)
            wanted.insertProfile(*expected);
        // The loop below looks only for wanted profiles, so a surplus one would be noticed only by
        // this comparison.
        QCOMPARE(after.vehicleProfiles.size(), wanted.vehicleProfiles.size());
        for (const auto& [id, profile] : wanted.vehicleProfiles) {
            // Checked first because at() throws on a missing id, which would end the test with an
            // exception instead of a plain failure.
            QVERIFY(after.vehicleProfiles.count(id));
            QCOMPARE(after.vehicleProfiles.at(id).toJson(), profile.toJson());
        }
        QCOMPARE(after.avoidancesChangedTimeAtSave, 1000u);
    }

    // With nothing stored for the navigator there is no data to add a profile to. The discovery
    // must neither print anything nor create the data file, which would make the navigator look
    // prepared.
    void aNavigatorNeverPreparedGetsNothing()
    {
        QTemporaryDir dir;
        ReferenceTripManager references(dir.filePath(QStringLiteral("support")));
        GarminDeviceIdentity identity { kDevice, QStringLiteral("zumo"), std::nullopt, GarminDeviceType::zumoXT2,
            QDateTime() };
        VehicleProfileDiscovery discovery(references);
        const QByteArray output = test::captureStandardOutput(
            [&] { awaitTask(discovery.discoverVehicleProfile(identity, kDevice, 7, 1)); });
        QCOMPARE(output, QByteArray());
        QVERIFY(!QFileInfo::exists(*references.deviceDirectory(kDevice) + QStringLiteral("/device_data.json")));
    }

    // The first row has everything, and each further row takes away exactly one condition. A row
    // that fails thus points to the condition that is not checked.
    void whenADiscoveryStarts_data()
    {
        QTest::addColumn<bool>("vehicleId");
        QTest::addColumn<bool>("hash");
        QTest::addColumn<bool>("identity");
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<bool>("starts");
        QTest::newRow("all there") << true << true << true << true << true;
        QTest::newRow("no vehicle id") << false << true << true << true << false;
        QTest::newRow("no profile hash") << true << false << true << true << false;
        QTest::newRow("no identity") << true << true << false << true << false;
        QTest::newRow("never prepared") << true << true << true << false << false;
    }

    void whenADiscoveryStarts()
    {
        QFETCH(bool, vehicleId);
        QFETCH(bool, hash);
        QFETCH(bool, identity);
        QFETCH(bool, prepared);
        QFETCH(bool, starts);
        QTemporaryDir dir;
        ReferenceTripManager references(dir.filePath(QStringLiteral("support")));
        // Even empty data counts as prepared; what matters is that something was stored for this
        // navigator.
        if (prepared)
            awaitTask(references.storeDeviceData(
                ExtractedDeviceData {}, kDevice, "zumo", GarminDeviceType::zumoXT2, std::nullopt));
        TripItem trip;
        if (vehicleId)
            trip.vehicleId = 7;
        // A hash of 0 is still a hash. Only a trip without one stops the discovery, so the check
        // must test for presence and not for a non-zero value.
        if (hash)
            trip.vehicleProfileHash = 0;
        std::optional<GarminDeviceIdentity> device;
        if (identity)
            device = GarminDeviceIdentity { kDevice, "zumo", std::nullopt, GarminDeviceType::zumoXT2, QDateTime() };
        // The decision comes back directly as a value, with no task to await.
        QCOMPARE(VehicleProfileDiscovery(references).shouldDiscover(trip, device), starts);
    }
};

// As the test class is defined in this .cpp file, the moc output is included below it.
WL_TEST_MAIN(VehicleProfileDiscoveryTest)
#include "tst_VehicleProfileDiscovery.moc"
