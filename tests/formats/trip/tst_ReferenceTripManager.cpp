/*
 * Exercises the storage of device data against real files: each test works in its own temporary
 * directory, with a clock it can set. Test steps go through small helpers that build values, run a
 * coroutine to its end and return its result or its error kind. What was stored is then checked in
 * two ways, by loading it back through the manager and by reading the raw bytes or directory
 * entries, so a writer and reader that agree on a wrong format would still be caught. Some tests
 * also plant older, damaged or stray files by hand before calling the manager.
 */
#include "device/SQLiteDatabase.h"
#include "formats/trip/ReferenceTripError.h"
#include "formats/trip/ReferenceTripManager.h"
#include "platform/StrictJson.h"
#include "tests/device/SqlFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

using namespace wl;
using wl::test::readFile;
using wl::test::writeFile;

namespace {

// Only the id, hash and name vary; the rest is fixed. Two entries built from the same three values
// are therefore equal, which the comparisons of whole data sets rely on.
VehicleProfileEntry profile(quint32 id, quint32 hash, const QString& name)
{
    return VehicleProfileEntry{id, hash, name, 0, QStringLiteral("00010203-0405-0607-0809-0a0b0c0d0e0f"), 0, 2};
}

// Profiles go in through insertProfile() one by one, in the order given, so test data follows the
// same insertion rules as any other caller's.
ExtractedDeviceData data(quint32 time, std::initializer_list<VehicleProfileEntry> profiles)
{
    ExtractedDeviceData result;
    result.avoidancesChangedTimeAtSave = time;
    for (const auto& p : profiles)
        result.insertProfile(p);
    return result;
}

// The argument counts from the JSON reference date, so the number passed here is the same number
// that appears as extractedDate in reference.json: at(800000000) is written as 800000000.
QDateTime at(qint64 secondsSince2001)
{
    return json::referenceDate().addSecs(secondsSince2001);
}

// Takes the task by rvalue because a task is consumed by waiting for it. An exception from the
// coroutine comes out of this call, which is what errorOf() and the try blocks below depend on.
template <typename T>
T wait(QCoro::Task<T>&& task)
{
    return wl::test::awaitTask(std::move(task));
}

// Returns the kind of the ReferenceTripError that the task ends with. Any other exception passes
// through to the caller. If the task succeeds there is no kind to return, so qFatal() aborts the
// whole test program instead of failing just one test.
ReferenceTripError::Kind errorOf(QCoro::Task<>&& task)
{
    try {
        wait(std::move(task));
    } catch (const ReferenceTripError& error) {
        return error.kind();
    }
    qFatal("the operation was expected to fail");
}

} // namespace

// Qt Test runs the private slots as tests, except for the specially named initTestCase() and
// init() and the _data() function. The helpers sit in the plain private section so that they are
// not taken for tests.
class ReferenceTripManagerTest : public QObject {
    Q_OBJECT

private:
    // Declared before the manager so that it is destroyed after it: members go in reverse order,
    // and the directory is removed from disk when this object dies.
    std::unique_ptr<QTemporaryDir> m_support;
    // The manager's clock reads this member on each call, so assigning to it changes the time of
    // the next store without building a new manager.
    QDateTime m_now;
    std::unique_ptr<ReferenceTripManager> m_manager;

    // Dereferences the folder without a check, so the id must be one that deviceDirectory()
    // accepts. The file itself need not exist.
    QString deviceFile(const QString& deviceId, const QString& name) const { return QDir(*m_manager->deviceDirectory(deviceId)).filePath(name); }

    // Blocks until the store has finished, and lets its exception through. Without a database
    // argument no vehicle profile database is handed over, which is a different case from handing
    // over one that cannot be read.
    void store(const ExtractedDeviceData& d, const QString& id, const QString& name = QStringLiteral("zūmo XT2"),
               GarminDeviceType type = GarminDeviceType::zumoXT2, std::optional<QString> database = std::nullopt)
    {
        wait(m_manager->storeDeviceData(d, id, name, type, database));
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Runs before each test and before each data row, so no test sees folders left by another.
    void init()
    {
        m_support = std::make_unique<QTemporaryDir>();
        QVERIFY(m_support->isValid());
        // A fixed time makes the bytes of reference.json predictable; tests that depend on order
        // or replacement move it on.
        m_now = at(800000000);
        m_manager = std::make_unique<ReferenceTripManager>(m_support->path(), [this] { return m_now; });
    }

    void folderNames_data()
    {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("folder"); // empty: refused
        // Letters, digits and marks stay, and each other character becomes one underscore. In
        // "a:/b" both ':' and '/' are replaced, giving "a__b": runs are not merged.
        QTest::newRow("punctuation") << "AB-12:cd" << "AB_12_cd";
        QTest::newRow("separators") << "a:/b" << "a__b";
        QTest::newRow("digits only") << "3996281755" << "3996281755";
        QTest::newRow("blank and umlaut") << "Zümo XT" << "Zümo_XT";
        // An 'e' followed by a separate U+0301 must come out as the same two code points, with the
        // accent neither replaced nor composed into one letter.
        QTest::newRow("combining mark") << QString::fromUtf8("e\xcc\x81x") << QString::fromUtf8("e\xcc\x81x");
        QTest::newRow("roman numeral and arabic digit") << QString::fromUtf8("\xe2\x85\xab\xd9\xa3") << QString::fromUtf8("\xe2\x85\xab\xd9\xa3");
        // U+1F600 takes two UTF-16 units. Replacing unit by unit would give "__x"; the expected
        // "_x" requires going by code point.
        QTest::newRow("emoji is one character") << QString::fromUtf8("\xf0\x9f\x98\x80x") << "_x";
        QTest::newRow("backslash and dots") << "..\\x" << "___x";
        // From here on the ids hold no character worth keeping. They are refused instead of
        // becoming bare underscores, since "-/:" and any other three signs would otherwise share
        // the folder "___".
        QTest::newRow("empty") << "" << "";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("only punctuation") << "-/:" << "";
        QTest::newRow("blank") << " " << "";
    }
    void folderNames()
    {
        QFETCH(QString, deviceId);
        QFETCH(QString, folder);
        const auto directory = m_manager->deviceDirectory(deviceId);
        // Both functions have to refuse the same ids. The return also keeps the code below from
        // dereferencing an empty optional.
        if (folder.isEmpty()) {
            QVERIFY(!ReferenceTripManager::deviceFolderName(deviceId));
            QVERIFY(!directory);
            return;
        }
        QCOMPARE(ReferenceTripManager::deviceFolderName(deviceId), folder);
        QCOMPARE(*directory, QDir(m_support->path()).filePath(QStringLiteral("ReferenceTrips/") + folder));
    }

    void storeWritesBothFilesAndLoadReadsThemBack()
    {
        // The type passed below is XT3 while the display name says XT2, so the check of
        // sourceDeviceType proves that it comes from the type and not from the name.
        const auto stored = data(1081234567, {profile(7, 0xABCDEF01, QStringLiteral("Seven")), profile(3, 3, QStringLiteral("Three"))});
        store(stored, QStringLiteral("AB-12:cd"), QStringLiteral("zūmo XT2"), GarminDeviceType::zumoXT3);

        const QString folder = *m_manager->deviceDirectory(QStringLiteral("AB-12:cd"));
        QVERIFY(folder.endsWith(QStringLiteral("/ReferenceTrips/AB_12_cd")));
        // Hidden entries are included so that a leftover temporary file would show up as an extra
        // name.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{QStringLiteral("device_data.json"), QStringLiteral("reference.json")}));
        // Compared byte for byte: compact JSON with sorted keys, the name as plain UTF-8, the
        // original id rather than the folder name, and a whole number of seconds without a
        // fraction.
        QCOMPARE(readFile(deviceFile(QStringLiteral("AB-12:cd"), QStringLiteral("reference.json"))),
                 QByteArray(R"({"deviceDisplayName":"zūmo XT2","deviceId":"AB-12:cd","extractedDate":800000000,"sourceDeviceType":"zumo_xt3"})"));
        const QJsonObject written = json::parseObject(readFile(deviceFile(QStringLiteral("AB-12:cd"), QStringLiteral("device_data.json"))));
        QCOMPARE(written.value(QStringLiteral("avoidancesChangedTimeAtSave")).toInteger(), 1081234567);
        QCOMPARE(written.value(QStringLiteral("vehicleProfiles")).toArray().size(), 2);

        QCOMPARE(wait(m_manager->loadDeviceData(QStringLiteral("AB-12:cd"))), stored);
        // Ids that differ only in punctuation share the folder.
        QCOMPARE(wait(m_manager->loadDeviceData(QStringLiteral("AB_12/cd"))), stored);
    }

    void storingAgainReplacesTheData()
    {
        store(data(1, {profile(1, 1, QStringLiteral("Old"))}), QStringLiteral("3996281755"), QStringLiteral("Old name"));
        m_now = at(800000100);
        // Holds only profile 2. If a store merged with what was there, profile 1 would still be
        // present and the comparison below would fail.
        const auto fresh = data(2, {profile(2, 2, QStringLiteral("New"))});
        store(fresh, QStringLiteral("3996281755"), QStringLiteral("New name"));

        QCOMPARE(QDir(m_manager->baseDirectory()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("3996281755")});
        QCOMPARE(wait(m_manager->loadDeviceData(QStringLiteral("3996281755"))), fresh);
        const auto devices = m_manager->listStoredDevices();
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices[0], (StoredDeviceInfo{QStringLiteral("3996281755"), QStringLiteral("New name"), at(800000100), GarminDeviceType::zumoXT2}));
    }

    void refusedIdsNeverTouchTheBaseFolder()
    {
        // Gives the base folder something to lose: if a refused id resolved to the base folder
        // itself, the delete in the loop would wipe this device too.
        store(data(1, {}), QStringLiteral("keep"));
        for (const QString& id : {QString(), QStringLiteral("--"), QStringLiteral("/")}) {
            // The same refused id has a different result per operation: storing reports an invalid
            // id, deleting finishes silently, adding a profile reports that nothing was found, and
            // the database path is empty.
            QCOMPARE(errorOf(m_manager->storeDeviceData(data(2, {}), id, QStringLiteral("x"), GarminDeviceType::zumoXT, std::nullopt)),
                     ReferenceTripError::Kind::invalidDeviceId);
            wait(m_manager->deleteDeviceData(id));
            QCOMPARE(errorOf(m_manager->addVehicleProfile(profile(1, 1, QStringLiteral("x")), id)), ReferenceTripError::Kind::notFound);
            QVERIFY(!m_manager->vehicleProfileDatabasePath(id));
        }
        // Still the 1 stored at the start, not the 2 that the loop tried to store.
        QCOMPARE(wait(m_manager->loadDeviceData(QStringLiteral("keep"))).avoidancesChangedTimeAtSave, 1u);
        QCOMPARE(QDir(m_manager->baseDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("keep")});
    }

    void neverPreparedNavigator()
    {
        try {
            wait(m_manager->loadDeviceData(QStringLiteral("3996281755")));
            QFAIL("loading data that was never stored must fail");
        } catch (const ReferenceTripError& error) {
            QCOMPARE(error.kind(), ReferenceTripError::Kind::notFound);
            QCOMPARE(error.description(), QStringLiteral("No device data found for device: 3996281755. Connect the device and extract data once "
                                                         "via Settings or the import sheet."));
        }
        QCOMPARE(errorOf(m_manager->deleteVehicleProfile(1, QStringLiteral("3996281755"))), ReferenceTripError::Kind::notFound);
        // Failed loads and deletes must not create the base folder as a side effect. Listing then
        // has to cope with its absence and return nothing.
        QVERIFY(!QFileInfo::exists(m_manager->baseDirectory()));
        QVERIFY(m_manager->listStoredDevices().isEmpty());
    }

    void addAndDeleteProfiles()
    {
        const QString id = QStringLiteral("dev");
        store(data(9, {profile(3, 30, QStringLiteral("Three"))}), id);
        // Id 3 is already stored with hash 30. Adding it again replaces that entry, so one profile
        // with hash 31 remains, not two.
        wait(m_manager->addVehicleProfile(profile(3, 31, QStringLiteral("Three again")), id));
        wait(m_manager->addVehicleProfile(profile(8, 80, QStringLiteral("Eight")), id));
        QCOMPARE(wait(m_manager->loadDeviceData(id)),
                 data(9, {profile(3, 31, QStringLiteral("Three again")), profile(8, 80, QStringLiteral("Eight"))}));

        wait(m_manager->deleteVehicleProfile(3, id));
        // No profile has id 42; deleting it is not an error and changes nothing.
        wait(m_manager->deleteVehicleProfile(42, id));
        wait(m_manager->deleteVehicleProfile(8, id));
        // Removing the last profile leaves an empty array, not a missing key, and the time of 9
        // survives all the profile edits.
        QCOMPARE(readFile(deviceFile(id, QStringLiteral("device_data.json"))), QByteArray(R"({"avoidancesChangedTimeAtSave":9,"vehicleProfiles":[]})"));
    }

    void olderFormIsRewrittenInTheCurrentForm()
    {
        const QString id = QStringLiteral("legacy");
        // Creates the folder and reference.json, so that only the data file has to be swapped for
        // the older form.
        store(data(0, {}), id);
        writeFile(deviceFile(id, QStringLiteral("device_data.json")), R"({"avoidancesChangedTimeAtSave":77,"vehicleProfileHash":5,"vehicleId":2})");
        // The older form has one id and hash at the top level. They load as a single profile with
        // id 2 and hash 5, and the fields the old form lacks get defaults, such as the name
        // "Motorcycle".
        QCOMPARE(wait(m_manager->loadDeviceData(id)), data(77, {VehicleProfileEntry{2, 5, QStringLiteral("Motorcycle"), 0, QString(), 0, 2}}));
        wait(m_manager->addVehicleProfile(profile(4, 40, QStringLiteral("Four")), id));
        const QJsonObject rewritten = json::parseObject(readFile(deviceFile(id, QStringLiteral("device_data.json"))));
        QVERIFY(!rewritten.contains(QStringLiteral("vehicleProfileHash")));
        // Two entries: the one converted from the older form and the one just added. A rewrite
        // that ignored the old keys would leave one.
        QCOMPARE(rewritten.value(QStringLiteral("vehicleProfiles")).toArray().size(), 2);
    }

    void damagedDataIsNotOverwritten()
    {
        const QString id = QStringLiteral("damaged");
        store(data(0, {}), id);
        // Valid JSON, but the profile has nothing except its id. It must count as unreadable;
        // treating it as empty data would let the next change overwrite the file.
        const QByteArray damaged = R"({"avoidancesChangedTimeAtSave":1,"vehicleProfiles":[{"vehicleId":3}]})";
        writeFile(deviceFile(id, QStringLiteral("device_data.json")), damaged);
        QCOMPARE(errorOf(m_manager->addVehicleProfile(profile(4, 40, QStringLiteral("Four")), id)), ReferenceTripError::Kind::unreadableData);
        QCOMPARE(errorOf(m_manager->deleteVehicleProfile(3, id)), ReferenceTripError::Kind::unreadableData);
        QCOMPARE(readFile(deviceFile(id, QStringLiteral("device_data.json"))), damaged);
    }

    void concurrentProfileChangesAreAllKept()
    {
        const QString id = QStringLiteral("busy");
        store(data(0, {}), id);
        // All the tasks are created before the first is awaited, so the changes can overlap. If
        // two of them started from the same list, the later write would drop the other's profile.
        // The ids 0 to 15 are distinct, so exactly 16 must remain.
        std::vector<QCoro::Task<>> tasks;
        for (quint32 i = 0; i < 16; ++i)
            tasks.push_back(m_manager->addVehicleProfile(profile(i, i, QStringLiteral("P%1").arg(i)), id));
        for (auto& task : tasks)
            wait(std::move(task));
        QCOMPARE(wait(m_manager->loadDeviceData(id)).vehicleProfiles.size(), std::size_t(16));
    }

    void vehicleProfileDatabaseComesWithItsWriteAheadLog()
    {
        QTemporaryDir extraction;
        const QString source = QDir(extraction.path()).filePath(QStringLiteral("vehicle_profile.db"));
        wl::test::buildDatabase(source, QStringLiteral("CREATE TABLE vehicle_profile (vehicle_id INTEGER); INSERT INTO vehicle_profile VALUES (1), (2);"),
                                true);
        // Makes sure the source really has a non-empty log; otherwise the checks on the copied log
        // would prove nothing.
        QVERIFY(QFileInfo(source + QStringLiteral("-wal")).size() > 0);
        const QString id = QStringLiteral("wal");
        QVERIFY(!m_manager->vehicleProfileDatabasePath(id));
        store(data(0, {}), id, QStringLiteral("n"), GarminDeviceType::zumoXT2, source);

        const auto copy = m_manager->vehicleProfileDatabasePath(id);
        QVERIFY(copy);
        QCOMPARE(*copy, deviceFile(id, QStringLiteral("vehicle_profile.db")));
        // The bytes are compared before the query below opens the copy, because SQLite may change
        // or remove the log once the database is opened.
        QCOMPARE(readFile(*copy + QStringLiteral("-wal")), readFile(source + QStringLiteral("-wal")));
        // Both rows must be visible through the copy. Rows that exist only in the log would be
        // missing if the main file alone had been copied.
        QCOMPARE(SQLiteDatabase(*copy).query(QStringLiteral("SELECT count(*) FROM vehicle_profile"))[0][0], SQLiteValue::fromInteger(2));

        // A later database without a log replaces both; the old log must not be replayed into it.
        QTemporaryDir later;
        const QString plain = QDir(later.path()).filePath(QStringLiteral("vehicle_profile.db"));
        wl::test::buildDatabase(plain, QStringLiteral("CREATE TABLE vehicle_profile (vehicle_id INTEGER); INSERT INTO vehicle_profile VALUES (9);"));
        store(data(0, {}), id, QStringLiteral("n"), GarminDeviceType::zumoXT2, plain);
        QVERIFY(!QFileInfo::exists(*copy + QStringLiteral("-wal")));
        QCOMPARE(readFile(*copy), readFile(plain));
        QCOMPARE(SQLiteDatabase(*copy).query(QStringLiteral("SELECT vehicle_id FROM vehicle_profile"))[0][0], SQLiteValue::fromInteger(9));

        // Storing without a database keeps the copy; a database that cannot be read removes
        // it rather than leave an older one beside newer data, and the store still succeeds.
        store(data(1, {}), id);
        QVERIFY(m_manager->vehicleProfileDatabasePath(id));
        store(data(2, {}), id, QStringLiteral("n"), GarminDeviceType::zumoXT2, QDir(later.path()).filePath(QStringLiteral("missing.db")));
        QVERIFY(!m_manager->vehicleProfileDatabasePath(id));
        QCOMPARE(wait(m_manager->loadDeviceData(id)).avoidancesChangedTimeAtSave, 2u);
        // Besides the database, its side files must be gone too; hidden files are listed so that
        // none escapes the check.
        QCOMPARE(QDir(*m_manager->deviceDirectory(id)).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("device_data.json"), QStringLiteral("reference.json")}));
    }

    void listing()
    {
        const QDir base(m_manager->baseDirectory());
        m_now = at(1000);
        store(data(0, {}), QStringLiteral("older"), QStringLiteral("Older"));
        m_now = at(3000);
        store(data(0, {}), QStringLiteral("newest"), QStringLiteral("Newest"), GarminDeviceType::zumoXT3);

        // A null byte array means that no reference.json is written at all, whereas other content
        // is written as it is, valid or not. The QVERIFY returns only from the lambda, not from
        // the test.
        auto folderWith = [&](const QString& name, const QByteArray& reference, bool withData) {
            QVERIFY(base.mkpath(name));
            if (!reference.isNull())
                writeFile(base.filePath(name + QStringLiteral("/reference.json")), reference);
            if (withData)
                writeFile(base.filePath(name + QStringLiteral("/device_data.json")), R"({"avoidancesChangedTimeAtSave":0})");
        };
        // Uses the older key acquiredDate and a fractional time, which lies between the 1000 and
        // 3000 of the two stored devices.
        const QByteArray legacy = R"({"deviceId":"L-1","deviceDisplayName":"Legacy","acquiredDate":2000.5,"sourceDeviceType":"zumo_xt"})";
        folderWith(QStringLiteral("L_1"), legacy, true);
        // This and the next four entries each lack one thing a listed device needs: the data file,
        // the reference, readable JSON, a known model, or a folder of its own.
        folderWith(QStringLiteral("legacy_without_data"), legacy, false);
        folderWith(QStringLiteral("no_reference"), QByteArray(), true);
        folderWith(QStringLiteral("garbage"), "not json", true);
        folderWith(QStringLiteral("unknown_model"), R"({"deviceId":"u","deviceDisplayName":"U","extractedDate":1,"sourceDeviceType":"zumo_396"})", true);
        writeFile(base.filePath(QStringLiteral("stray.json")), legacy);

        const auto devices = m_manager->listStoredDevices();
        // Seven folders and one loose file exist, but only "newest", "L_1" and "older" are
        // complete. They come newest first: 3000, 2000.5, 1000.
        QCOMPARE(devices.size(), 3);
        QCOMPARE(devices[0].deviceId, QStringLiteral("newest"));
        QCOMPARE(devices[0].sourceDeviceType, GarminDeviceType::zumoXT3);
        // The half second must not be rounded away: 2000.5 seconds are 2000500 milliseconds. The
        // id is the "L-1" from the file, not the folder name "L_1".
        QCOMPARE(devices[1], (StoredDeviceInfo{QStringLiteral("L-1"), QStringLiteral("Legacy"), json::referenceDate().addMSecs(2000500), GarminDeviceType::zumoXT}));
        QCOMPARE(devices[2].deviceId, QStringLiteral("older"));
    }

    void listingOfAFileInPlaceOfTheBaseFolder()
    {
        QVERIFY(QDir(m_support->path()).mkpath(QStringLiteral(".")));
        // The base path now exists but is a file, so a check for mere existence would not be
        // enough; listing must still give an empty result.
        writeFile(m_manager->baseDirectory(), "not a folder");
        QVERIFY(m_manager->listStoredDevices().isEmpty());
    }

    void deleteDeviceData()
    {
        QTemporaryDir extraction;
        const QString source = QDir(extraction.path()).filePath(QStringLiteral("vehicle_profile.db"));
        wl::test::buildDatabase(source, QStringLiteral("CREATE TABLE t (x);"));
        store(data(0, {}), QStringLiteral("gone"), QStringLiteral("n"), GarminDeviceType::zumoXT2, source);
        store(data(0, {}), QStringLiteral("stays"));
        wait(m_manager->deleteDeviceData(QStringLiteral("gone")));
        QVERIFY(!QFileInfo::exists(*m_manager->deviceDirectory(QStringLiteral("gone"))));
        // The store has to copy the database, not move it, and deleting the device must affect
        // only that copy.
        QVERIFY(QFileInfo::exists(source));
        QCOMPARE(m_manager->listStoredDevices().size(), 1);
        // Nothing stored: nothing to do, no error.
        wait(m_manager->deleteDeviceData(QStringLiteral("gone")));
        wait(m_manager->deleteDeviceData(QStringLiteral("never")));
    }

    void deletingALinkedFolderKeepsItsTarget()
    {
        QTemporaryDir elsewhere;
        writeFile(QDir(elsewhere.path()).filePath(QStringLiteral("precious.txt")), "keep me");
        // Nothing has been stored in this test, so the base folder does not exist yet and the link
        // could not be created without it.
        QVERIFY(QDir().mkpath(m_manager->baseDirectory()));
        QVERIFY(QFile::link(elsewhere.path(), *m_manager->deviceDirectory(QStringLiteral("linked"))));
        wait(m_manager->deleteDeviceData(QStringLiteral("linked")));
        // Asks about the link itself, because QFileInfo::exists() follows links and would also say
        // no for a link whose target had been deleted.
        QVERIFY(!QFileInfo(*m_manager->deviceDirectory(QStringLiteral("linked"))).isSymLink());
        // A recursive delete that followed the link would have emptied the folder it points to.
        QCOMPARE(readFile(QDir(elsewhere.path()).filePath(QStringLiteral("precious.txt"))), QByteArray("keep me"));
    }

    void logLines()
    {
        // The line shows the id as given, "AB-12", not the folder name "AB_12", and the name in
        // UTF-8, where the u with macron is the bytes C5 AB.
        QCOMPARE(wl::test::captureStandardOutput([&] { store(data(0, {}), QStringLiteral("AB-12"), QStringLiteral("zūmo XT")); }),
                 QByteArray("[ReferenceTripManager] Stored device data for: z\xc5\xabmo XT (AB-12)\n"));
        QCOMPARE(wl::test::captureStandardOutput([&] { wait(m_manager->deleteDeviceData(QStringLiteral("AB-12"))); }),
                 QByteArray("[ReferenceTripManager] Deleted device data for: AB-12\n"));
        // The folder is already gone, so this delete does nothing and must not claim otherwise in
        // the log.
        QCOMPARE(wl::test::captureStandardOutput([&] { wait(m_manager->deleteDeviceData(QStringLiteral("AB-12"))); }), QByteArray());
    }

    void extractionErrorTexts()
    {
        // These errors are built directly, since no operation in the tests above raises them.
        QCOMPARE(ReferenceTripError::extractionFailed(QStringLiteral("timeout")).description(), QStringLiteral("Failed to extract device data: timeout"));
        QCOMPARE(ReferenceTripError::noStorage().description(), QStringLiteral("Device has no storage available."));
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so its generated .moc has to be included
// after the class definition; without it the test's meta-object code would be missing at link
// time.
WL_TEST_MAIN(ReferenceTripManagerTest)
#include "tst_ReferenceTripManager.moc"
