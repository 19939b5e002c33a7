/*
 * Drives an AcquireReferenceViewModel through whole extractions and checks what ends up on disk. A
 * test fills a .System folder with small SQLite databases and perhaps a trip, below a plain volume
 * folder or in the simulated MTP navigator's storage, then runs the model and reads the result
 * back through the ReferenceTripManager. Failure cases also look for new data left behind, and two
 * of them compare the stored bytes before and after. The fixture, temporary folder, manager and
 * counting clock are shared by the helpers and built anew by init() for each test.
 */
#include "device/DeviceDataExtractionService.h"
#include "formats/trip/ReferenceTripManager.h"
#include "platform/StrictJson.h"
#include "screens/settings/AcquireReferenceViewModel.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/device/SqlFixture.h"
#include "tests/support/WarningGuard.h"

#include <QDirIterator>
#include <QSignalSpy>

#include <memory>

using namespace wl;
using wl::test::awaitTask;
using wl::test::buildDatabase;
using wl::test::DeviceServiceFixture;
using State = AcquireReferenceViewModel::State;

namespace {

QString settingsSql(quint32 avoidancesChanged)
{
    return QStringLiteral("CREATE TABLE data_number (context TEXT, name TEXT, value INTEGER);"
                          "INSERT INTO data_number VALUES ('None', 'AvoidancesChanged', %1);")
        .arg(avoidancesChanged);
}

// The vehicle profile database of each model, with the active profile 3 named `name`: the
// zumo XT and XT2 keep the GUID in a column, the XT3 in its generic property store.
QString profilesSql(GarminDeviceType type, const QString& name)
{
    // The rows of the XT3's store are linked by key: 'guid' is key_type 1, the key with that type
    // and key_value 3 (the vehicle id) has _id 20, and the property with key_id 20 holds the blob.
    // The active profile goes the same way, over key_type 2 and _id 10, to the value 3.
    if (type == GarminDeviceType::zumoXT3)
        return QStringLiteral(
            "CREATE TABLE vehicle_profile (vehicle_id INTEGER, truck_type INTEGER, name TEXT,"
            "                              vehicle_type INTEGER, transport_mode INTEGER, adventurous_route_mode "
            "INTEGER);"
            "CREATE TABLE property_keys (_id INTEGER PRIMARY KEY, key_type INTEGER, key_value INTEGER);"
            "CREATE TABLE property_types (key_type INTEGER, prop_type INTEGER, description TEXT);"
            "CREATE TABLE properties (key_id INTEGER, type INTEGER, value INTEGER, description BLOB);"
            "INSERT INTO vehicle_profile VALUES (3, 0, '%1', 9, 1, 2);"
            "INSERT INTO property_types VALUES (1, 7, 'guid'), (2, 1, 'active_profile');"
            "INSERT INTO property_keys VALUES (10, 2, 0), (20, 1, 3);"
            "INSERT INTO properties VALUES (10, 1, 3, NULL);"
            "INSERT INTO properties VALUES (20, 7, NULL, x'000102030405060708090A0B0C0D0E0F');")
            .arg(name);
    // Here a row of active_vehicle names the active profile. As in the XT3 schema, the name lands
    // between single quotes, so it must not contain an apostrophe.
    return QStringLiteral(
        "CREATE TABLE vehicle_profile (vehicle_id INTEGER, truck_type INTEGER, name TEXT, guid_data BLOB,"
        "                              vehicle_type INTEGER, transport_mode INTEGER, adventurous_route_mode INTEGER);"
        "CREATE TABLE active_vehicle (vehicle_id INTEGER);"
        "INSERT INTO vehicle_profile VALUES (3, 1, '%1', x'00112233445566778899AABBCCDDEEFF', 1, 2, 3);"
        "INSERT INTO active_vehicle VALUES (3);")
        .arg(name);
}

// The zumo XT2 hand fixture: vehicle id 3, profile hash 2712847316.
QByteArray xt2Trip()
{
    return wl::test::readFile(wl::test::fixturePath(QStringLiteral("trip/xt2-two-points~hand.trip")));
}

GarminDeviceIdentity identity(GarminDeviceType type, const QString& id = QStringLiteral("3400000001"))
{
    return GarminDeviceIdentity { id, QStringLiteral("Anna's zūmo"), QStringLiteral("zūmo"), type, {} };
}

} // namespace

// Gives each test its own folders: volume() plays the mounted navigator, support() is the library
// the manager stores in, and tmp is the services' temporary folder. The helpers fill a source, run
// an extraction and check the result; the slots combine them.
class AcquireReferenceViewModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceServiceFixture> f;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<ReferenceTripManager> m_manager;
    // Counts the calls of the factory made by model(), so that a test can show that a failure came
    // before a service was built.
    int m_servicesMade = 0;
    // Seconds past json::referenceDate() last handed out by the manager's clock, which adds one at
    // each reading. Stored times are therefore known exactly, and checkStored() compares with this
    // value.
    qint64 m_clock = 0;

    QString volume() const { return m_work->filePath(QStringLiteral("volume")); }
    QString support() const { return m_work->filePath(QStringLiteral("support")); }
    QString deviceFolder(const QString& id = QStringLiteral("3400000001")) const
    {
        return *m_manager->deviceDirectory(id);
    }

    // Gives the view model a factory instead of a finished service, because the manager to extract
    // into is passed in by the view model. The factory uses f and m_work when it is called, so
    // both must be alive while an extraction can still start.
    std::unique_ptr<AcquireReferenceViewModel> model(GarminDeviceType type)
    {
        auto services = [this](ReferenceTripManager& manager) {
            ++m_servicesMade;
            return std::make_shared<DeviceDataExtractionService>(
                manager, *f->service, m_work->filePath(QStringLiteral("tmp")));
        };
        return std::make_unique<AcquireReferenceViewModel>(identity(type), *m_manager, services);
    }

    // A navigator's .System folder: its databases (made anew) and, when asked, one trip.
    void fillSystemFolder(
        const QString& root, GarminDeviceType type, quint32 avoidances, const QString& profileName, bool withTrip)
    {
        const QString sqlite = root + "/.System/SQlite";
        QDir().mkpath(sqlite);
        // The SQL creates its tables without IF NOT EXISTS, so running it on a database left by an
        // earlier call for the same root would fail.
        QFile::remove(sqlite + "/settings.db");
        QFile::remove(sqlite + "/vehicle_profile.db");
        buildDatabase(sqlite + "/settings.db", settingsSql(avoidances));
        buildDatabase(sqlite + "/vehicle_profile.db", profilesSql(type, profileName));
        // The Trips folder is there even without a trip, so the failing case is one of an empty
        // folder, not a missing one. A trip from an earlier call stays in place.
        QDir().mkpath(root + "/.System/Trips");
        if (withTrip)
            wl::test::writeFile(root + "/.System/Trips/Ride.trip", xt2Trip());
    }

    // Every file below the navigator's reference folder with its bytes.
    QMap<QString, QByteArray> storedFiles(const QString& id = QStringLiteral("3400000001")) const
    {
        QMap<QString, QByteArray> files;
        const QString folder = deviceFolder(id);
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QDir(folder).relativeFilePath(path), wl::test::readFile(path));
        }
        return files;
    }

    // Nothing but the stored data is left in the library folder, nothing in the temporary one.
    void checkNoStagingLeft() const
    {
        // Hidden entries are listed too, so a staging folder with a leading dot would be noticed.
        // ReferenceTrips is taken out by name and may be absent, which lets the check serve after
        // a failed first preparation as well.
        QStringList library = QDir(support()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        library.removeAll(QStringLiteral("ReferenceTrips"));
        QCOMPARE(library, QStringList());
        QCOMPARE(QDir(m_work->filePath("tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }

    // Reads the data back through the manager, not from the model. A failed comparison returns
    // from this helper alone: the calling test goes on, but is recorded as failed.
    void checkStored(GarminDeviceType type, quint32 avoidances, const QString& profileName)
    {
        const ExtractedDeviceData data = awaitTask(m_manager->loadDeviceData("3400000001"));
        QCOMPARE(data.avoidancesChangedTimeAtSave, avoidances);
        if (type == GarminDeviceType::zumoXT) {
            QVERIFY(data.vehicleProfiles.empty());
        } else {
            QCOMPARE(data.vehicleProfiles.size(), size_t(1));
            QCOMPARE(data.vehicleProfiles.at(3).vehicleProfileName, profileName);
            // The hash stems from the trip and the name from the database, so both matching shows
            // that the two sources were joined under vehicle id 3.
            QCOMPARE(data.vehicleProfiles.at(3).vehicleProfileHash, 2712847316u);
        }
        const QList<StoredDeviceInfo> stored = m_manager->listStoredDevices();
        QCOMPARE(stored.size(), 1);
        // m_clock is the last second handed out, so the record must carry the latest time the
        // manager asked for; after a single reading that is the reference date plus 1 s.
        QCOMPARE(stored.at(0),
            (StoredDeviceInfo { "3400000001", "Anna's zūmo", json::referenceDate().addSecs(m_clock), type }));
        QVERIFY(m_manager->vehicleProfileDatabasePath("3400000001"));
    }

    // Runs the model's extraction with a client connected to the simulated navigator.
    static QCoro::Task<> inSession(
        DeviceServiceFixture* fixture, bool reachable, AcquireReferenceViewModel::MTPOperation operation)
    {
        // Inside a coroutine the exception is kept in the task and comes out where the task is
        // awaited, not at the call. The test expects its text as the model's error message.
        if (!reachable)
            throw std::runtime_error(AcquireReferenceViewModel::noConnectionMessage().toStdString());
        const dravon::MTPDevice device = fixture->device();
        auto job = [operation = std::move(operation), device](dravon::MTPClient client) {
            return operation(device, std::move(client));
        };
        co_await fixture->service->withSession(device, fixture->downloadDirectory(), std::move(job));
    }

    // Sets the pair from inside the session and awaits extract() there, so the session's job does
    // not end before the extraction has.
    void extractOverMTP(AcquireReferenceViewModel& vm)
    {
        const dravon::MTPDevice device = f->device();
        // A coroutine lambda keeps its captures in the lambda object, not in the coroutine's
        // frame. vm is captured by reference, so the caller's model must live until awaitTask()
        // returns.
        auto operation = [&vm, device](dravon::MTPClient client) -> QCoro::Task<> {
            vm.mtpClient = client;
            vm.mtpDevice = device;
            co_await vm.extract();
        };
        awaitTask(f->service->withSession(device, f->downloadDirectory(), operation));
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        f = std::make_unique<DeviceServiceFixture>();
        m_work = std::make_unique<QTemporaryDir>();
        // tmp is made here but support() is not: the test without a connection relies on the
        // library folder still being absent at its end.
        QDir().mkpath(m_work->filePath("tmp"));
        m_servicesMade = 0;
        m_clock = 0;
        m_manager = std::make_unique<ReferenceTripManager>(
            support(), [this] { return json::referenceDate().addSecs(++m_clock); });
    }
    void cleanup()
    {
        m_manager.reset();
        m_work.reset();
        f.reset();
    }

    // Shared by several tests: QTest does not run slots ending in _data as tests, so each user
    // calls this from its own data slot. The enum travels as an int and is cast back in the test.
    void types_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("zumo XT") << int(GarminDeviceType::zumoXT);
        QTest::newRow("zumo XT2") << int(GarminDeviceType::zumoXT2);
        QTest::newRow("zumo XT3") << int(GarminDeviceType::zumoXT3);
    }

    void preparesFromAVolume_data() { types_data(); }
    void preparesFromAVolume()
    {
        QFETCH(int, type);
        // The zumo XT gets no trip and must succeed without one; the other two need it for the
        // profile hash.
        fillSystemFolder(volume(), GarminDeviceType(type), 1081234567, "Tiger", type != int(GarminDeviceType::zumoXT));
        auto vm = model(GarminDeviceType(type));
        QSignalSpy states(vm.get(), &AcquireReferenceViewModel::stateChanged);
        vm->volumeURL = volume();
        awaitTask(vm->extract());
        QCOMPARE(vm->state(), State::success);
        QCOMPARE(vm->errorMessage(), QString());
        QCOMPARE(states.size(), 2); // extracting, then success
        checkStored(GarminDeviceType(type), 1081234567, "Tiger");
        QCOMPARE(wl::test::readFile(*m_manager->vehicleProfileDatabasePath("3400000001")),
            wl::test::readFile(volume() + "/.System/SQlite/vehicle_profile.db"));
        checkNoStagingLeft();
    }

    void preparesOverMTP_data() { types_data(); }
    void preparesOverMTP()
    {
        QFETCH(int, type);
        fillSystemFolder(f->navigator.storagePath(), GarminDeviceType(type), 1081234567, "Tiger",
            type != int(GarminDeviceType::zumoXT));
        f->navigator.activate();
        auto vm = model(GarminDeviceType(type));
        extractOverMTP(*vm);
        QCOMPARE(vm->errorMessage(), QString());
        QCOMPARE(vm->state(), State::success);
        checkStored(GarminDeviceType(type), 1081234567, "Tiger");
        checkNoStagingLeft();
        // Nothing is written to the navigator.
        QCOMPARE(f->navigator.operations("upload").size(), 0);
        QCOMPARE(f->navigator.operations("delete").size(), 0);
    }

    void preparingAgainReplacesTheStoredData()
    {
        fillSystemFolder(volume(), GarminDeviceType::zumoXT2, 1000, "Old", true);
        auto first = model(GarminDeviceType::zumoXT2);
        first->volumeURL = volume();
        awaitTask(first->extract());
        QCOMPARE(first->state(), State::success);

        fillSystemFolder(volume(), GarminDeviceType::zumoXT2, 2000, "New", true);
        auto second = model(GarminDeviceType::zumoXT2);
        second->volumeURL = volume();
        awaitTask(second->extract());
        QCOMPARE(second->state(), State::success);
        checkStored(GarminDeviceType::zumoXT2, 2000, "New");
        QCOMPARE(wl::test::readFile(*m_manager->vehicleProfileDatabasePath("3400000001")),
            wl::test::readFile(volume() + "/.System/SQlite/vehicle_profile.db"));
        checkNoStagingLeft();
    }

    // The trip download fails after both databases were read: the navigator's earlier data
    // stays exactly as it was, the vehicle profile database included.
    void aDownloadFailingMidwayLeavesTheEarlierData_data() { types_data(); }
    // The earlier data is that of an XT2 in all three rows and lies under the same id as the new
    // extraction, which is what puts it at risk.
    void aDownloadFailingMidwayLeavesTheEarlierData()
    {
        QFETCH(int, type);
        fillSystemFolder(volume(), GarminDeviceType::zumoXT2, 1000, "Old", true);
        auto earlier = model(GarminDeviceType::zumoXT2);
        earlier->volumeURL = volume();
        awaitTask(earlier->extract());
        QCOMPARE(earlier->state(), State::success);
        const QMap<QString, QByteArray> before = storedFiles();
        QCOMPARE(before.keys(), QStringList({ "device_data.json", "reference.json", "vehicle_profile.db" }));

        fillSystemFolder(f->navigator.storagePath(), GarminDeviceType(type), 2000, "New", true);
        const bool failsOnTrip = type != int(GarminDeviceType::zumoXT);
        // Ride.trip fails for the XT2 and XT3; the XT would not ask for it, so there settings.db
        // fails instead.
        f->navigator.setFaults(
            QJsonObject { { "downloadFails", QJsonArray { failsOnTrip ? "Ride.trip" : "settings.db" } } });
        f->navigator.activate();
        auto vm = model(GarminDeviceType(type));
        extractOverMTP(*vm);
        if (failsOnTrip) {
            QCOMPARE(vm->state(), State::error);
            QVERIFY(!vm->errorMessage().isEmpty());
            QCOMPARE(storedFiles(), before);
        } else {
            // A zumo XT reads no trip; a database that fails to download is only skipped.
            QCOMPARE(vm->state(), State::success);
            // Neither the earlier 1000 nor the navigator's 2000 is stored: the value that could
            // not be read becomes 0, and the earlier record is replaced.
            QCOMPARE(awaitTask(m_manager->loadDeviceData("3400000001")).avoidancesChangedTimeAtSave, 0u);
        }
        checkNoStagingLeft();
    }

    // The extraction succeeds and has put its new vehicle profile database beside the new
    // device_data.json; then reference.json cannot be written. The stored folder keeps all
    // three earlier files: never new data under the earlier reference, or a new database
    // beside the earlier data.
    void aStoreFailingAfterTheExtractionLeavesTheEarlierData()
    {
        fillSystemFolder(volume(), GarminDeviceType::zumoXT2, 1000, "Old", true);
        auto earlier = model(GarminDeviceType::zumoXT2);
        earlier->volumeURL = volume();
        awaitTask(earlier->extract());
        QCOMPARE(earlier->state(), State::success);
        const QMap<QString, QByteArray> before = storedFiles();

        fillSystemFolder(volume(), GarminDeviceType::zumoXT2, 2000, "New", true);
        // Spoils the folder of the manager it is given, then returns an ordinary service. The
        // comparison with `before` can hold only if that manager works on a folder of its own, as
        // removing reference.json would otherwise hit the stored one.
        auto blocking = [this](ReferenceTripManager& staging) {
            // A folder where reference.json is to be written.
            const QString folder = *staging.deviceDirectory(QStringLiteral("3400000001"));
            QFile::remove(folder + "/reference.json");
            // A folder in the file's place makes the write fail. It is not empty, so it cannot be
            // cleared away as an empty directory could.
            QDir().mkpath(folder + "/reference.json/blocked");
            return std::make_shared<DeviceDataExtractionService>(
                staging, *f->service, m_work->filePath(QStringLiteral("tmp")));
        };
        AcquireReferenceViewModel vm(identity(GarminDeviceType::zumoXT2), *m_manager, blocking);
        vm.volumeURL = volume();
        awaitTask(vm.extract());
        QCOMPARE(vm.state(), State::error);
        QVERIFY(!vm.errorMessage().isEmpty());
        QCOMPARE(storedFiles(), before);
        QCOMPARE(awaitTask(m_manager->loadDeviceData("3400000001")).avoidancesChangedTimeAtSave, 1000u);
        checkNoStagingLeft();
    }

    // An XT3 without a trip fails where there is no earlier data to keep, so neither a folder nor
    // a list entry may appear. The same model must then succeed when run again from its error
    // state.
    void aFailureOfAFirstPreparationLeavesNothing()
    {
        fillSystemFolder(volume(), GarminDeviceType::zumoXT3, 1000, "Tiger", false);
        auto vm = model(GarminDeviceType::zumoXT3);
        vm->volumeURL = volume();
        awaitTask(vm->extract());
        QCOMPARE(vm->state(), State::error);
        QCOMPARE(vm->errorMessage(),
            QStringLiteral("No trip files found on the device. Please create at least one route on the device using "
                           "Trip Planner, then try again."));
        QVERIFY(!QFileInfo::exists(deviceFolder()));
        QVERIFY(m_manager->listStoredDevices().isEmpty());
        checkNoStagingLeft();

        // "Try Again" once the rider made a trip.
        wl::test::writeFile(volume() + "/.System/Trips/Ride.trip", xt2Trip());
        awaitTask(vm->extract());
        QCOMPARE(vm->state(), State::success);
    }

    void withoutAConnectionNothingIsCalled_data()
    {
        QTest::addColumn<bool>("client");
        QTest::addColumn<bool>("device");
        QTest::newRow("neither") << false << false;
        QTest::newRow("client only") << true << false;
        QTest::newRow("device only") << false << true;
    }
    // Half a pair counts as no connection. With no volume and no session runner set, extract() has
    // no source left and must fail before the factory is called.
    void withoutAConnectionNothingIsCalled()
    {
        QFETCH(bool, client);
        QFETCH(bool, device);
        f->navigator.activate();
        auto vm = model(GarminDeviceType::zumoXT2);
        QSignalSpy states(vm.get(), &AcquireReferenceViewModel::stateChanged);
        if (device)
            vm->mtpDevice = f->device();
        if (client)
            vm->mtpClient = dravon::MTPClient(f->downloadDirectory(), f->service->temporaryFileManager());
        awaitTask(vm->extract());
        QCOMPARE(states.size(), 2);
        QCOMPARE(vm->state(), State::error);
        QCOMPARE(vm->errorMessage(),
            QStringLiteral("No device connection available. Make sure the device is still connected."));
        QCOMPARE(m_servicesMade, 0);
        // init() did not make this folder, so its absence shows that the attempt wrote nothing to
        // the library.
        QVERIFY(!QFileInfo::exists(support()));
    }

    // Without a held pair the extraction opens its own session with the navigator; one that
    // cannot be reached says so and stores nothing.
    void extractsInASessionOfItsOwn_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("navigator there") << true;
        QTest::newRow("navigator gone") << false;
    }
    void extractsInASessionOfItsOwn()
    {
        QFETCH(bool, reachable);
        fillSystemFolder(f->navigator.storagePath(), GarminDeviceType::zumoXT2, 1081234567, "Tiger", true);
        f->navigator.activate();
        auto vm = model(GarminDeviceType::zumoXT2);
        int sessions = 0;
        // The lambda is not a coroutine: it counts, then passes its values on to inSession(),
        // whose frame keeps them across suspensions.
        vm->mtpSessionRunner = [this, reachable, &sessions](AcquireReferenceViewModel::MTPOperation operation) {
            ++sessions;
            return inSession(f.get(), reachable, std::move(operation));
        };
        awaitTask(vm->extract());
        QCOMPARE(sessions, 1);
        if (reachable) {
            QCOMPARE(vm->errorMessage(), QString());
            QCOMPARE(vm->state(), State::success);
            checkStored(GarminDeviceType::zumoXT2, 1081234567, "Tiger");
        } else {
            QCOMPARE(vm->state(), State::error);
            QCOMPARE(vm->errorMessage(), AcquireReferenceViewModel::noConnectionMessage());
            QVERIFY(!QFileInfo::exists(deviceFolder()));
        }
        checkNoStagingLeft();
    }

    // Both sources are complete and differ in their values, so the stored 1234 tells which one was
    // read, and the empty download list shows that no file was fetched from the navigator.
    void aVolumeWinsOverAnMTPPair()
    {
        fillSystemFolder(volume(), GarminDeviceType::zumoXT2, 1234, "Volume", true);
        fillSystemFolder(f->navigator.storagePath(), GarminDeviceType::zumoXT2, 5678, "Navigator", true);
        f->navigator.activate();
        auto vm = model(GarminDeviceType::zumoXT2);
        vm->volumeURL = volume();
        extractOverMTP(*vm);
        QCOMPARE(vm->state(), State::success);
        checkStored(GarminDeviceType::zumoXT2, 1234, "Volume");
        QCOMPARE(f->navigator.operations("download").size(), 0);
    }

    // Closing the sheet does not stop an extraction: the data is still stored.
    void anExtractionOutlivesItsModel()
    {
        fillSystemFolder(volume(), GarminDeviceType::zumoXT2, 1081234567, "Tiger", true);
        auto vm = model(GarminDeviceType::zumoXT2);
        vm->volumeURL = volume();
        vm->startExtraction();
        QCOMPARE(vm->state(), State::extracting);
        vm.reset();
        // A listed device does not yet mean the end. The wait after this one lasts until the
        // staging folder is gone too, as cleanup() could otherwise delete the folders under a
        // running extraction.
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->listStoredDevices().isEmpty(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(QDir(support()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({ "ReferenceTrips" }), 30000);
        checkStored(GarminDeviceType::zumoXT2, 1081234567, "Tiger");
    }
};

WL_TEST_MAIN(AcquireReferenceViewModelTest)
#include "tst_AcquireReferenceViewModel.moc"
