/*
 * Drives DeviceDataExtractionService against temporary folders and a simulated navigator, checking
 * the avoidances time, the active vehicle and the vehicle profiles it reads. Each source is
 * reached two ways: as a mounted volume, laid out under m_work, and over MTP, where the storage is
 * filled first, the navigator is activated and the call runs in a session or opens its own. A full
 * extraction joins three inputs: settings.db, vehicle_profile.db and a trip that names the active
 * profile. Alongside the values, the tests check which failure kind is thrown, what is fetched and
 * that no extraction folder stays behind.
 */
#include "device/DeviceDataExtractionService.h"
#include "device/DeviceFileLimits.h"
#include "formats/trip/ReferenceTripManager.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/device/SqlFixture.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/WarningGuard.h"

#include <QtEndian>

using namespace wl;
using wl::test::awaitTask;
using wl::test::buildDatabase;
using wl::test::DeviceServiceFixture;
using Kind = DeviceDataExtractionError::Kind;

// Lets std::optional<quint32> be a column type in the test tables, as in
// fetchesOverMTPFromTheAcceptedNavigator_data. The macro specialises a Qt template, so it has to
// stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(std::optional<quint32>)

namespace {

// The value is the avoidances time the tests expect back. The test with two navigators derives its
// second database by replacing the text 1081234567, so the number must stay spelt this way here.
const char* const kSettings = "CREATE TABLE data_number (context TEXT, name TEXT, value INTEGER);"
                              "INSERT INTO data_number VALUES ('None', 'AvoidancesChanged', 1081234567);";
// The id 3 matches the vehicle id in the XT2 trip, which is what lets the extraction join the trip
// with the name Tiger. Both inserts begin their values with "VALUES (3", and the test with two
// navigators relies on replacing both at once to get vehicle 5.
const char* const kProfiles
    = "CREATE TABLE vehicle_profile (vehicle_id INTEGER, truck_type INTEGER, name TEXT, guid_data BLOB,"
      "                              vehicle_type INTEGER, transport_mode INTEGER, adventurous_route_mode INTEGER);"
      "CREATE TABLE active_vehicle (vehicle_id INTEGER);"
      "INSERT INTO vehicle_profile VALUES (3, 1, 'Tiger', x'00112233445566778899AABBCCDDEEFF', 1, 2, 3);"
      "INSERT INTO active_vehicle VALUES (3);";

// The zumo XT2 hand fixture: vehicle id 3, profile hash 2712847316.
QByteArray xt2Trip()
{
    return wl::test::readFile(wl::test::fixturePath(QStringLiteral("trip/xt2-two-points~hand.trip")));
}

// One Cardinal record (marker 0x09, name length, name, value length, type 0x03, value),
// all big-endian: a trip that names a profile hash and no vehicle id.
QByteArray hashOnlyTrip()
{
    // The length is given explicitly because the data is binary. The whole record comes to 33
    // bytes: marker 1, name length 4, name 19, value length 4, type 1 and value 4.
    QByteArray bytes("\x09", 1);
    const QByteArray name = "mVehicleProfileHash";
    char word[4];
    // Writes 19 as 00 00 00 13. The buffer has no terminating zero and these bytes contain zeros,
    // so each append passes the length 4 instead of treating word as a string.
    qToBigEndian<quint32>(quint32(name.size()), word);
    bytes += QByteArray(word, 4) + name;
    // The value length counts the type byte too: 1 for the type and 4 for the number make 5.
    qToBigEndian<quint32>(5, word);
    bytes += QByteArray(word, 4) + QByteArray("\x03", 1);
    // The value is larger than a signed 32-bit integer can hold, as is the XT2 hash, so both also
    // check that a hash stays unsigned on its way through.
    qToBigEndian<quint32>(0xCAFEBABE, word);
    return bytes + QByteArray(word, 4);
}

} // namespace

// Qt Test calls init() and cleanup() around every data row, not just every test function, so each
// row starts with empty folders, a new navigator and a new service.
class DeviceDataExtractionServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceServiceFixture> f;
    // Holds the volume, the service's temporary folder and the reference data. QTemporaryDir
    // deletes its contents when destroyed, so files left by a check that failed halfway do not
    // reach the next row.
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<ReferenceTripManager> m_referenceTrips;
    std::unique_ptr<DeviceDataExtractionService> m_service;

    // Stands for the mount point of a navigator. init() creates the folder but nothing in it; each
    // test lays out its own system folder.
    QString volume() const { return m_work->filePath(QStringLiteral("volume")); }
    // The parent given to the service for its extraction folders. It is not created here, and
    // listing a missing folder gives an empty list, so extractionFoldersLeft() also works when
    // nothing was ever extracted.
    QString temporary() const { return m_work->filePath(QStringLiteral("tmp")); }

    // Takes a path relative to the volume and creates the folders above it first, since opening a
    // file for writing does not create them.
    void addVolumeFile(const QString& relative, const QByteArray& bytes)
    {
        const QString path = volume() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        wl::test::writeFile(path, bytes);
    }

    // Copying the volume's databases leaves out settings.db, whatever stands under its name,
    // and still copies vehicle_profile.db beside it.
    void leavesOutTheSettings()
    {
        // Callers have already created the SQlite folder and put their refused settings.db in it.
        // The good database beside it shows that one refusal does not stop the other copy.
        buildDatabase(volume() + "/.System/SQlite/vehicle_profile.db", QString::fromLatin1(kProfiles));
        const QString folder = m_service->makeTemporaryDirectory();
        const auto copies = awaitTask(m_service->copyDatabasesFromVolume(volume(), folder));
        // The pair holds settings first and vehicle profiles second. A failed check returns only
        // from this helper, so the calling test still runs the lines after the call, such as its
        // FIFO check.
        QVERIFY(!copies.first);
        QVERIFY(copies.second);
        // QDir::System makes the listing include FIFOs and dangling links, so a special entry
        // recreated in the target folder would be noticed as well as an ordinary copy.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList { QStringLiteral("vehicle_profile.db") });
        // A folder from makeTemporaryDirectory() belongs to whoever asked for it, so the helper
        // removes it itself.
        QDir(folder).removeRecursively();
        // The same refusal seen through the call that manages its own folder: a settings database
        // that was left out gives no value and throws nothing.
        QCOMPARE(awaitTask(m_service->readAvoidancesChangedTime(VolumeSource { volume() })), std::nullopt);
    }

    QStringList extractionFoldersLeft() const
    {
        // The pattern depends on the name prefix that extractionFoldersArePrivate() checks. If the
        // prefix changed only in the service, this list would be empty whatever was left behind.
        return QDir(temporary()).entryList({ QStringLiteral("WanderloomDeviceData_*") }, QDir::Dirs);
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // The order matters: the paths come from m_work, and the service is given references to the
    // reference trips and the device service, so it is built last. The reference data lies in
    // m_work too, which is why a failing row can expect no profile database for a serial that
    // earlier rows also used.
    void init()
    {
        f = std::make_unique<DeviceServiceFixture>();
        m_work = std::make_unique<QTemporaryDir>();
        QDir().mkpath(volume());
        m_referenceTrips = std::make_unique<ReferenceTripManager>(m_work->filePath(QStringLiteral("support")));
        m_service = std::make_unique<DeviceDataExtractionService>(*m_referenceTrips, *f->service, temporary());
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(), so the service goes while the objects it was
        // constructed with still exist.
        m_service.reset();
        m_referenceTrips.reset();
        m_work.reset();
        f.reset();
    }

    // The device type and the failure kind travel as plain integers and are cast back in the test.
    // A row with an error leaves the other expected values at zero or empty, because the test
    // returns before comparing them.
    void extractFromAVolume_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("systemFolder");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("profiles");
        QTest::addColumn<QByteArray>("trip");
        QTest::addColumn<int>("error"); // -1: none
        QTest::addColumn<quint32>("avoidances");
        QTest::addColumn<QString>("profileName"); // empty: no profile
        QTest::addColumn<quint32>("vehicleId");

        const int none = -1;
        QTest::newRow("XT2, everything there") << int(GarminDeviceType::zumoXT2) << ".System" << true << true
                                               << xt2Trip() << none << 1081234567u << "Tiger" << 3u;
        // Without vehicle_profile.db the extraction still succeeds: id and hash come from the
        // trip, and the name falls back to Unknown.
        QTest::newRow("lower-case system folder") << int(GarminDeviceType::zumoXT3) << ".system" << true << false
                                                  << xt2Trip() << none << 1081234567u << "Unknown" << 3u;
        // For this type a missing trip is no failure. The avoidances time is still read, and the
        // list of profiles stays empty even though the database holds one.
        QTest::newRow("XT reads no trip") << int(GarminDeviceType::zumoXT) << ".System" << true << true << QByteArray()
                                          << none << 1081234567u << QString() << 0u;
        // A missing settings.db is tolerated and leaves the avoidances time at 0.
        QTest::newRow("no settings.db") << int(GarminDeviceType::zumoXT2) << ".System" << false << true << xt2Trip()
                                        << none << 0u << "Tiger" << 3u;
        // The entry is filed under id 0 and called Unknown. The active vehicle in the database is
        // not used to fill the gap, although it names vehicle 3.
        QTest::newRow("hash without vehicle id") << int(GarminDeviceType::zumoXT2) << ".System" << true << true
                                                 << hashOnlyTrip() << none << 1081234567u << "Unknown" << 0u;
        QTest::newRow("no trip") << int(GarminDeviceType::zumoXT2) << ".System" << true << true << QByteArray()
                                 << int(Kind::noTripFilesOnDevice) << 0u << QString() << 0u;
        // A trip that can be read but names no profile hash counts the same as having no trip at
        // all.
        QTest::newRow("trip without profile hash")
            << int(GarminDeviceType::zumoXT2) << ".System" << true << true
            << wl::test::readFile(wl::test::fixturePath(QStringLiteral("trip/small-records~hand.trip")))
            << int(Kind::noTripFilesOnDevice) << 0u << QString() << 0u;
        // The trip is a good one, so the failure can come only from the folder name.
        QTest::newRow("system folder spelt SYSTEM")
            << int(GarminDeviceType::zumoXT2) << "SYSTEM" << true << true << xt2Trip()
            << int(Kind::sqliteFolderNotFound) << 0u << QString() << 0u;
        // The spelling the navigator lists over MTP, which a snapshot of it writes.
        QTest::newRow("SQLite folder as the navigator lists it")
            << int(GarminDeviceType::zumoXT2) << ".System/SQLite" << true << true << xt2Trip() << none << 1081234567u
            << "Tiger" << 3u;
        QTest::newRow("sqlite folder in lower case") << int(GarminDeviceType::zumoXT2) << ".system/sqlite" << true
                                                     << true << xt2Trip() << none << 1081234567u << "Tiger" << 3u;
    }
    void extractFromAVolume()
    {
        QFETCH(int, type);
        QFETCH(QString, systemFolder);
        QFETCH(bool, settings);
        QFETCH(bool, profiles);
        QFETCH(QByteArray, trip);
        QFETCH(int, error);
        QFETCH(quint32, avoidances);
        QFETCH(QString, profileName);
        QFETCH(quint32, vehicleId);

        // The system folder alone, or with the SQLite folder as spelt; "SQlite" when not given.
        const QString sqliteFolder = systemFolder.contains(u'/') ? systemFolder : systemFolder + "/SQlite";
        const QString system = sqliteFolder.section(u'/', 0, 0);
        QDir().mkpath(volume() + "/" + sqliteFolder);
        if (settings)
            buildDatabase(volume() + "/" + sqliteFolder + "/settings.db", QString::fromLatin1(kSettings));
        if (profiles)
            buildDatabase(volume() + "/" + sqliteFolder + "/vehicle_profile.db", QString::fromLatin1(kProfiles));
        // Makes the Trips folder exist in every row, so the "no trip" row tests a folder without a
        // trip file and not a missing folder.
        addVolumeFile(system + "/Trips/readme.txt", "not a trip");
        // An empty column means that no file is written, not that an empty trip is.
        if (!trip.isEmpty())
            addVolumeFile(system + "/Trips/Ride.trip", trip);

        std::optional<ExtractedDeviceData> data;
        std::optional<Kind> failure;
        try {
            // Only the service's own error type is caught; any other exception leaves the test
            // function and fails it.
            data = awaitTask(m_service->extractDeviceData(
                VolumeSource { volume() }, GarminDeviceType(type), QStringLiteral("3400000001")));
        } catch (const DeviceDataExtractionError& e) {
            failure = e.kind();
        }
        // Checked before the branch on the error, so it covers extractions that threw as well as
        // those that succeeded.
        QCOMPARE(extractionFoldersLeft(), QStringList());
        if (error >= 0) {
            // If nothing was thrown, failure is empty and this comparison fails, so an unexpected
            // success does not pass unnoticed.
            QCOMPARE(failure, std::optional<Kind>(Kind(error)));
            QVERIFY(!m_referenceTrips->vehicleProfileDatabasePath(QStringLiteral("3400000001")));
            return;
        }
        QVERIFY(data);
        QCOMPARE(data->avoidancesChangedTimeAtSave, avoidances);
        if (profileName.isEmpty()) {
            QVERIFY(data->vehicleProfiles.empty());
        } else {
            // The size is checked first because at() throws on an absent key; together the two
            // lines show that the single entry is filed under its vehicle id.
            QCOMPARE(data->vehicleProfiles.size(), size_t(1));
            const VehicleProfileEntry& entry = data->vehicleProfiles.at(vehicleId);
            QCOMPARE(entry.vehicleId, vehicleId);
            QCOMPARE(entry.vehicleProfileName, profileName);
            // The expected hash follows from the trip used: the XT2 trip carries 2712847316, and
            // the only other trip that gets this far is the one from hashOnlyTrip().
            QCOMPARE(entry.vehicleProfileHash, trip == xt2Trip() ? 2712847316u : 0xCAFEBABEu);
            if (profileName == "Tiger") {
                // The sixteen blob bytes appear in the GUID text in stored order, 00112233 first,
                // with no group byte-swapped.
                QCOMPARE(entry,
                    (VehicleProfileEntry { 3, 2712847316u, "Tiger", 1, "00112233-4455-6677-8899-aabbccddeeff", 2, 3 }));
            } else {
                // These are the defaults of an entry made from the trip alone, when no database
                // row matched it: truck type 0, no GUID and level 2.
                QCOMPARE(entry.vehicleProfileTruckType, quint8(0));
                QCOMPARE(entry.vehicleProfileGuid, QString());
                QCOMPARE(entry.vehicleAdventurousLevel, quint8(2));
            }
        }
        // The vehicle profiles are kept with the device's reference data.
        QCOMPARE(m_referenceTrips->vehicleProfileDatabasePath(QStringLiteral("3400000001")).has_value(), profiles);
    }

    // A FIFO (or a huge file) named *.trip on the volume fails the trip check at once with
    // a reason, instead of blocking the service for good.
    void aTripThatIsNoRegularFileFailsAtOnce()
    {
        QDir().mkpath(volume() + "/.System/Trips");
        const QString fifo = volume() + "/.System/Trips/Pipe.trip";
        QVERIFY(wl::test::makeFifo(fifo));
        // Set up before the check starts, so that an opening at any point during it is seen.
        // Opening a FIFO to read normally blocks until a writer comes, which here would never
        // happen.
        wl::test::FifoWatch watch(fifo);
        QString failure;
        try {
            awaitTask(m_service->checkTripFiles(VolumeSource { volume() }));
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        QVERIFY2(!watch.wasOpened(), "the FIFO was opened");
        // With no readable trip beside it, the bad one makes the check throw, and the message has
        // to carry both the file name and the reason. The next test adds a good trip and expects
        // no exception.
        QVERIFY2(failure.contains(QStringLiteral("Pipe.trip")) && failure.contains(QStringLiteral("Not a regular file")),
            qPrintable(failure));
    }

    // Trips that cannot be read are passed over for one that can, whatever the listing's order.
    void unreadableTripsArePassedOverForTheNext()
    {
        // Several of each, so that a listing order that happens to put the good trip first
        // is unlikely to hide a reader that gives up at the first bad one.
        for (const char* name : { "Folder", "Archive", "Old", "Saved", "Zed" })
            QDir().mkpath(volume() + "/.System/Trips/" + name + ".trip");
        const QString fifo = volume() + "/.System/Trips/Pipe.trip";
        QVERIFY(wl::test::makeFifo(fifo));
        wl::test::FifoWatch watch(fifo);
        QFile huge(volume() + "/.System/Trips/Huge.trip");
        // Shifting 1 left by 30 gives 1 GiB of apparent size.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1) << 30)); // sparse, nothing is written
        huge.close();
        addVolumeFile(".System/Trips/Ride.trip", xt2Trip());
        // The pair is the vehicle id first and the profile hash second.
        QCOMPARE(awaitTask(m_service->checkTripFiles(VolumeSource { volume() })),
            (std::pair<std::optional<quint32>, std::optional<quint32>>(3u, 2712847316u)));
        QVERIFY2(!watch.wasOpened(), "the FIFO was opened");
    }

    void aDamagedTripIsPassedOverForOneThatTellsTheProfile_data()
    {
        QTest::addColumn<bool>("mtp");
        QTest::addColumn<QByteArray>("damaged");
        const QByteArray noVehicleRecords
            = wl::test::readFile(wl::test::fixturePath(QStringLiteral("trip/small-records~hand.trip")));
        // Three kinds of damage over two ways of access give six rows; the prefix keeps their
        // names distinct.
        for (const bool mtp : { false, true }) {
            const QString reach = mtp ? QStringLiteral("over MTP, ") : QStringLiteral("volume, ");
            QTest::newRow(qPrintable(reach + "empty")) << mtp << QByteArray();
            QTest::newRow(qPrintable(reach + "plain text")) << mtp << QByteArray("Trip to the coast\nday 1\n");
            QTest::newRow(qPrintable(reach + "no vehicle records")) << mtp << noVehicleRecords;
        }
    }

    // Trips that read but do not tell the vehicle profile (empty, plain text, a trip without
    // the vehicle records) come first in the listing: the next trip that does tells it.
    void aDamagedTripIsPassedOverForOneThatTellsTheProfile()
    {
        QFETCH(bool, mtp);
        QFETCH(QByteArray, damaged);
        const auto expected = std::pair<std::optional<quint32>, std::optional<quint32>>(3u, 2712847316u);
        // Over MTP the listing goes by name; a volume's order is the file system's, so
        // several damaged trips stand beside the good one, which is written first.
        const QStringList damagedNames { "A1.trip", "A2.trip", "A3.trip", "A4.trip", "A5.trip" };
        if (mtp) {
            f->navigator.addFile(".System/Trips/Ride.trip", xt2Trip());
            for (const QString& name : damagedNames)
                f->navigator.addFile(".System/Trips/" + name, damaged);
            f->navigator.activate();
            const dravon::MTPDevice device = f->device();
            // The lambda captures device by reference. That holds because awaitTask() stays in
            // this scope until the task has given its result.
            auto check = [&](dravon::MTPClient client) {
                return m_service->checkTripFiles(MTPSource { device, client });
            };
            QCOMPARE(awaitTask(f->service->withSession(device, f->downloadDirectory(), check)), expected);
            // The damaged trips were fetched and passed over, each from a folder that went.
            QCOMPARE(f->operationNames(QStringLiteral("download")), damagedNames + QStringList { "Ride.trip" });
        } else {
            addVolumeFile(".System/Trips/Ride.trip", xt2Trip());
            for (const QString& name : damagedNames)
                addVolumeFile(".System/Trips/" + name, damaged);
            QCOMPARE(awaitTask(m_service->checkTripFiles(VolumeSource { volume() })), expected);
        }
        QCOMPARE(extractionFoldersLeft(), QStringList());

        // With no good trip at all, none tells a profile hash (the extraction refuses that as
        // a navigator without trips).
        if (mtp) {
            // Only the good trip goes; the five damaged ones remain. The check then returns
            // without throwing, and only the absent hash is compared, as that is what the
            // extraction depends on.
            QVERIFY(QFile::remove(f->navigator.storagePath() + "/.System/Trips/Ride.trip"));
            const dravon::MTPDevice device = f->device();
            auto check = [&](dravon::MTPClient client) {
                return m_service->checkTripFiles(MTPSource { device, client });
            };
            QCOMPARE(awaitTask(f->service->withSession(device, f->downloadDirectory(), check)).second, std::nullopt);
        } else {
            QVERIFY(QFile::remove(volume() + "/.System/Trips/Ride.trip"));
            QCOMPARE(awaitTask(m_service->checkTripFiles(VolumeSource { volume() })).second, std::nullopt);
        }
        QCOMPARE(extractionFoldersLeft(), QStringList());
    }

    // A trip listed past the trip files' limit is passed over without a byte of it fetched; the
    // next trip tells the profile.
    void aTripListedPastTheLimitIsPassedOverUnfetched()
    {
        // 600 shifted left by 20 is 629145600 bytes, made as a sparse file. The name A1 sorts
        // ahead of Ride, so the oversized trip is met first.
        wl::test::makeSparseFile(f->navigator.addFile(".System/Trips/A1.trip", {}), qint64(600) << 20);
        f->navigator.addFile(".System/Trips/Ride.trip", xt2Trip());
        f->navigator.activate();
        const dravon::MTPDevice device = f->device();
        auto check = [&](dravon::MTPClient client) { return m_service->checkTripFiles(MTPSource { device, client }); };
        QCOMPARE(awaitTask(f->service->withSession(device, f->downloadDirectory(), check)),
            (std::pair<std::optional<quint32>, std::optional<quint32>>(3u, 2712847316u)));
        // The list holds successful and attempted names alike as the navigator recorded them, so
        // A1.trip must not appear in it at all.
        QCOMPARE(f->operationNames(QStringLiteral("download")), QStringList { "Ride.trip" });
        QCOMPARE(extractionFoldersLeft(), QStringList());
    }

    // Each of these calls makes and removes its own extraction folder, including those that find
    // nothing.
    void singleValuesFromAVolumeLeaveNoFolderBehind()
    {
        QDir().mkpath(volume() + "/.System/SQlite");
        buildDatabase(volume() + "/.System/SQlite/settings.db", QString::fromLatin1(kSettings));
        buildDatabase(volume() + "/.System/SQlite/vehicle_profile.db", QString::fromLatin1(kProfiles));
        QCOMPARE(awaitTask(m_service->readAvoidancesChangedTime(VolumeSource { volume() })),
            std::optional<quint32>(1081234567));
        QCOMPARE(awaitTask(m_service->queryActiveVehicleProfile(VolumeSource { volume() }, GarminDeviceType::zumoXT2)),
            std::optional<quint32>(3));
        // With a volume path and false as the first argument the value comes from the volume.
        // fetchesOverMTPOnTheirOwn() makes the same call without a path and gets it over MTP.
        QCOMPARE(awaitTask(m_service->loadActiveVehicleProfile(false, volume(), GarminDeviceType::zumoXT2)),
            std::optional<quint32>(3));
        // The XT has no active profile to report, even though the database on this volume names
        // vehicle 3.
        QCOMPARE(awaitTask(m_service->queryActiveVehicleProfile(VolumeSource { volume() }, GarminDeviceType::zumoXT)),
            std::nullopt);
        // The path does not exist, which gives an empty value and not an exception.
        QCOMPARE(awaitTask(m_service->readAvoidancesChangedTime(VolumeSource { m_work->filePath("nothing") })),
            std::nullopt);
        QCOMPARE(extractionFoldersLeft(), QStringList());
    }

    // A database of the volume that is no regular file, leads out of the volume by a link, or
    // is (or grows while it is copied) larger than any navigator database, as it is refused
    // over MTP, is left out, and never copied whole; the other database is still copied.
    void volumeDatabasesAreCopiedOnlyFromTheVolume_data()
    {
        wl::test::addHostileEntryRows(wl::test::HostileRows::insideAFolder, deviceFileLimits::databaseSize);
    }
    void volumeDatabasesAreCopiedOnlyFromTheVolume()
    {
        QFETCH(wl::test::HostileEntry, entry);
        QDir().mkpath(volume() + "/.System/SQlite");
        const QString settings = volume() + "/.System/SQlite/settings.db";
        QTemporaryDir outside;
        // The bytes handed to the hostile entry are those of a real settings database, so an entry
        // that holds them is refused for what it is and not for being unreadable as a database.
        buildDatabase(outside.filePath(QStringLiteral("settings.db")), QString::fromLatin1(kSettings));
        WL_MAKE_HOSTILE_ENTRY(entry, settings, wl::test::readFile(outside.filePath(QStringLiteral("settings.db"))),
            deviceFileLimits::databaseSize);
        // The watch may be null, when there is no FIFO to observe, so the last check lets a null
        // one pass.
        const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, settings);
        leavesOutTheSettings();
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }
    void volumeDatabasesPastTheLimitAreNotCopied_data() { wl::test::addSizeRows(deviceFileLimits::databaseSize); }
    void volumeDatabasesPastTheLimitAreNotCopied()
    {
        QFETCH(qint64, size);
        QDir().mkpath(volume() + "/.System/SQlite");
        // The file begins like an SQLite database, so its size is what sets it apart from one that
        // would be copied.
        wl::test::makeSparseFile(volume() + "/.System/SQlite/settings.db", size, "SQLite format 3");
        leavesOutTheSettings();
    }

    void extractionFoldersArePrivate()
    {
        // The folder is not removed here; it lies under m_work and goes with it in cleanup().
        const QString folder = m_service->makeTemporaryDirectory();
        QVERIFY(QFileInfo(folder).fileName().startsWith("WanderloomDeviceData_"));
        // The mask picks out reading by the group and reading or writing by others; none of these
        // three bits may be set.
        QCOMPARE(QFileInfo(folder).permissions()
                & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
            QFileDevice::Permissions());
    }

    // Each row changes only the folder names, with both databases and a good trip present, so the
    // outcome follows from the spelling alone.
    void overMTPFolderNamesAreMatchedAsGiven_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<int>("error");
        QTest::addColumn<quint32>("avoidances");
        QTest::newRow("dotted system, SQLite") << ".System"
                                               << "SQLite" << -1 << 1081234567u;
        // The databases are found under "System", the trip check needs the dot.
        QTest::newRow("system without dot") << "System"
                                            << "sqlite" << int(Kind::noTripFilesOnDevice) << 0u;
        QTest::newRow("SQLITE is not a name of the folder") << ".System"
                                                            << "SQLITE" << int(Kind::sqliteFolderNotFound) << 0u;
    }
    void overMTPFolderNamesAreMatchedAsGiven()
    {
        QFETCH(QString, system);
        QFETCH(QString, sqlite);
        QFETCH(int, error);
        QFETCH(quint32, avoidances);
        const QString base = f->navigator.storagePath() + "/" + system + "/" + sqlite;
        QDir().mkpath(base);
        // The odd capitals are deliberate: the first row still expects 1081234567, so file names
        // are matched without regard to case, unlike the folder names.
        buildDatabase(base + "/Settings.DB", QString::fromLatin1(kSettings));
        buildDatabase(base + "/vehicle_profile.db", QString::fromLatin1(kProfiles));
        f->navigator.addFile(system + "/Trips/Ride.trip", xt2Trip());
        f->navigator.activate();
        const dravon::MTPDevice device = f->device();
        auto extract = [&](dravon::MTPClient client) {
            return m_service->extractDeviceData(MTPSource { device, client }, GarminDeviceType::zumoXT2, std::nullopt);
        };
        std::optional<ExtractedDeviceData> data;
        std::optional<Kind> failure;
        try {
            data = awaitTask(f->service->withSession(device, f->downloadDirectory(), extract));
        } catch (const DeviceDataExtractionError& e) {
            failure = e.kind();
        }
        QCOMPARE(extractionFoldersLeft(), QStringList());
        if (error >= 0) {
            QCOMPARE(failure, std::optional<Kind>(Kind(error)));
            return;
        }
        QVERIFY(data);
        QCOMPARE(data->avoidancesChangedTimeAtSave, avoidances);
        QCOMPARE(data->vehicleProfiles.at(3).vehicleProfileName, QStringLiteral("Tiger"));
    }

    void aFailedDatabaseDownloadIsReportedAndSkipped()
    {
        const QString base = f->navigator.storagePath() + "/.System/SQLite";
        QDir().mkpath(base);
        buildDatabase(base + "/settings.db", QString::fromLatin1(kSettings));
        buildDatabase(base + "/vehicle_profile.db", QString::fromLatin1(kProfiles));
        f->navigator.addFile(".System/Trips/Ride.trip", xt2Trip());
        // Only this one download fails; settings.db and the trip still arrive, so the extraction
        // has something to go on with.
        f->navigator.setFaults(QJsonObject { { "downloadFails", QJsonArray { "vehicle_profile.db" } } });
        f->navigator.activate();
        std::optional<ExtractedDeviceData> data;
        const QByteArray output = wl::test::captureStandardOutput([&] {
            const dravon::MTPDevice device = f->device();
            auto extract = [&](dravon::MTPClient client) {
                return m_service->extractDeviceData(
                    MTPSource { device, client }, GarminDeviceType::zumoXT2, std::nullopt);
            };
            data = awaitTask(f->service->withSession(device, f->downloadDirectory(), extract));
        });
        QVERIFY(data);
        QCOMPARE(data->avoidancesChangedTimeAtSave, 1081234567u);
        // The trip still gives id 3, but without its database the profile has no name, just as on
        // a volume that lacks the file.
        QCOMPARE(data->vehicleProfiles.at(3).vehicleProfileName, QStringLiteral("Unknown"));
        // Exactly one line from the service: the failure is reported once, and the downloads that
        // worked add nothing.
        QCOMPARE(DeviceServiceFixture::serviceLines(output, "[DeviceDataExtractionService]").size(), 1);
        QVERIFY(output.contains("[DeviceDataExtractionService] Could not download vehicle_profile.db via MTP: "));
    }

    void fetchesOverMTPOnTheirOwn()
    {
        const QString base = f->navigator.storagePath() + "/.System/SQLite";
        QDir().mkpath(base);
        buildDatabase(base + "/settings.db", QString::fromLatin1(kSettings));
        buildDatabase(base + "/vehicle_profile.db", QString::fromLatin1(kProfiles));
        f->navigator.activate();
        // No session is opened by the test here, unlike in the extraction tests: these calls find
        // the navigator and connect by themselves.
        QCOMPARE(awaitTask(m_service->fetchAvoidancesChangedTimeOverMTP()), std::optional<quint32>(1081234567));
        QCOMPARE(
            awaitTask(m_service->fetchActiveVehicleIdOverMTP(GarminDeviceType::zumoXT2)), std::optional<quint32>(3));
        QCOMPARE(awaitTask(m_service->loadActiveVehicleProfile(false, std::nullopt, GarminDeviceType::zumoXT2)),
            std::optional<quint32>(3));
        // Forgets the operations of the fetches above, so that the empty list below proves the XT
        // is answered without touching the device.
        f->clearOperations();
        QCOMPARE(awaitTask(m_service->fetchActiveVehicleIdOverMTP(GarminDeviceType::zumoXT)), std::nullopt);
        QVERIFY(f->navigator.operations().isEmpty());
        // Every session was disconnected: nothing of the device stays in the download folder.
        QCOMPARE(extractionFoldersLeft(), QStringList());
    }

    // Two navigators: the fetches read the one of the serial given, the first one without a
    // serial, and nothing when the serial names no navigator attached.
    void fetchesOverMTPFromTheAcceptedNavigator_data()
    {
        // An empty serial stands for none given, and an empty optional for no value expected.
        QTest::addColumn<QString>("serial");
        QTest::addColumn<std::optional<quint32>>("avoidances");
        QTest::addColumn<std::optional<quint32>>("vehicle");
        QTest::newRow("the second navigator")
            << QString::fromLatin1(DeviceServiceFixture::kSecondSerial) << std::optional<quint32>(1190000000)
            << std::optional<quint32>(5);
        QTest::newRow("no serial: the first") << QString() << std::optional<quint32>(1081234567)
                                              << std::optional<quint32>(3);
        QTest::newRow("not attached") << QStringLiteral("3499999999") << std::optional<quint32>()
                                      << std::optional<quint32>();
    }
    void fetchesOverMTPFromTheAcceptedNavigator()
    {
        QFETCH(QString, serial);
        QFETCH(std::optional<quint32>, avoidances);
        QFETCH(std::optional<quint32>, vehicle);
        const QString first = f->navigator.storagePath() + "/.System/SQLite";
        const QString second
            = f->navigator.storagePath(QString::fromLatin1(DeviceServiceFixture::kSecondFolder)) + "/.System/SQLite";
        QDir().mkpath(first);
        QDir().mkpath(second);
        buildDatabase(first + "/settings.db", QString::fromLatin1(kSettings));
        buildDatabase(first + "/vehicle_profile.db", QString::fromLatin1(kProfiles));
        // The second navigator gets different values, 1190000000 and vehicle 5, so reading the
        // wrong device shows up as a wrong number.
        buildDatabase(second + "/settings.db", QString::fromLatin1(kSettings).replace("1081234567", "1190000000"));
        buildDatabase(second + "/vehicle_profile.db",
            QString::fromLatin1(kProfiles).replace("VALUES (3", "VALUES (5"));
        f->addSecondNavigator();
        f->navigator.activate();
        const std::optional<QString> given = serial.isEmpty() ? std::nullopt : std::optional<QString>(serial);
        // A failed comparison returns only from this lambda, so the check for leftover folders
        // after it still runs.
        wl::test::captureStandardOutput([&] {
            QCOMPARE(awaitTask(m_service->fetchAvoidancesChangedTimeOverMTP(given)), avoidances);
            QCOMPARE(awaitTask(m_service->fetchActiveVehicleIdOverMTP(GarminDeviceType::zumoXT2, given)), vehicle);
            QCOMPARE(
                awaitTask(m_service->loadActiveVehicleProfile(true, std::nullopt, GarminDeviceType::zumoXT2, given)),
                vehicle);
        });
        QCOMPARE(extractionFoldersLeft(), QStringList());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc file has to be included
// below, after the class definition, for its meta-object code to be compiled.
WL_TEST_MAIN(DeviceDataExtractionServiceTest)
#include "tst_DeviceDataExtractionService.moc"
