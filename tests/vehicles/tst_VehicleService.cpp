/*
 * Tests VehicleService on temporary folder trees that stand in for a device volume: the listing of
 * .srf entries in its vehicle folder, the active vehicle path kept in an SQLite settings database,
 * and the reduction of such a path to a file name. The tests that need a volume build one in a
 * QTemporaryDir and pass its root as a file URL. Where printed text matters, the task is awaited
 * inside a standard output capture, so result and output are checked together. Cases sit in the
 * rows of the _data slots, and the rules common to them in the test bodies.
 */
#include "device/DeviceFileLimits.h"
#include "platform/GuardedFileRead.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "vehicles/VehicleService.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace wl;

// Makes the optional usable as the type of a test data column, as fileNameFromVehiclePath_data
// needs.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Keeps the order of the items, so a comparison of names also checks how the listing is sorted.
QStringList namesOf(const QList<VehicleFileItem>& items)
{
    QStringList names;
    for (const VehicleFileItem& item : items)
        names.append(item.name);
    return names;
}

// Runs SQL on a new database file (creating its folders).
void makeDatabase(const QString& path, const QByteArray& sql)
{
    // The check macros return without a value on failure, hence the void return type. They leave
    // only this helper: the calling test goes on with its next statement.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message);
    // The text is copied before sqlite3_free releases it, and the result is checked only after the
    // close, because a failing check returns at once and would leave the database open.
    const QString error = message ? QString::fromUtf8(message) : QString();
    sqlite3_free(message);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(error));
}

} // namespace

// Qt Test finds the private slots through the meta-object: initTestCase runs once before the
// tests, and a slot ending in _data supplies the rows for the slot of the same name without that
// ending.
class TestVehicleService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Entries ending in "/" are made as folders; every entry lies in <root>/<folder>.
    void listing_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        // Plain text order would put Bike10 before bike2; the expected order compares 2 with 10 as
        // numbers and ignores the case of the first letter. The names keep their own case and lose
        // the extension.
        QTest::newRow("numbers by value, any extension case")
            << "Vehicle" << QStringList { "Bike10.srf", "bike2.SRF", "Bike1.srf", "notes.txt" }
            << QStringList { "Bike1", "bike2", "Bike10" };
        // Three of the six entries count: the dot file and the folder are listed like any other
        // match. "srf" has no dot, ".srf" has no name before the extension, and "x.srf.bak" ends
        // in something else.
        QTest::newRow("hidden twin, folder so named")
            << "Vehicle" << QStringList { "Bike1.srf", "._Bike1.srf", "Old.srf/", "srf", ".srf", "x.srf.bak" }
            << QStringList { "._Bike1", "Bike1", "Old" };
        QTest::newRow("folder name in other case") << "vehicle" << QStringList { "Car.srf" } << QStringList { "Car" };
        QTest::newRow("empty folder") << "Vehicle" << QStringList {} << QStringList {};
        // The folder name has to match as a whole, apart from case: "Vehicles" merely begins with
        // the right word.
        QTest::newRow("files elsewhere") << "Vehicles" << QStringList { "Car.srf" } << QStringList {};
    }

    void listing()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, entries);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir(folder));
        const QDir dir(root.filePath(folder));
        for (const QString& entry : entries) {
            // "Old.srf/" becomes the folder "Old.srf"; the slash only marks the kind of entry.
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(dir.mkdir(entry.chopped(1)));
            else
                test::writeFile(dir.filePath(entry), entry.toUtf8());
        }
        VehicleService service;
        QList<VehicleFileItem> items;
        const QByteArray output = test::captureStandardOutput(
            [&] { items = test::awaitTask(service.listVehicleFiles(QUrl::fromLocalFile(root.path()))); });
        QTEST(namesOf(items), "expected");
        QCOMPARE(output, QByteArray());
        for (const VehicleFileItem& item : items) {
            // A listing leaves the active mark and the MTP data unset, but gives each item a file
            // URL. The path check also holds the URL to the folder's real spelling, such as
            // "vehicle".
            QVERIFY(!item.isActive);
            QVERIFY(!item.mtpMetadata);
            QVERIFY(item.fileURL);
            QCOMPARE(QFileInfo(item.fileURL->toLocalFile()).path(), dir.path());
            // The added dot ties the name to the whole part before the extension: "Bike1." fits
            // Bike1.srf but not Bike10.srf.
            QVERIFY(item.fileURL->fileName().startsWith(item.name + '.'));
        }
    }

    void noVehicleFolder_data()
    {
        QTest::addColumn<bool>("plainFile");
        // Both cases count as a volume without vehicles: an empty list and no printed text, just
        // as for an empty folder.
        QTest::newRow("missing") << false;
        QTest::newRow("a file named Vehicle") << true;
    }

    void noVehicleFolder()
    {
        QFETCH(bool, plainFile);
        QTemporaryDir root;
        if (plainFile)
            test::writeFile(root.filePath("Vehicle"), "x");
        VehicleService service;
        QList<VehicleFileItem> items;
        const QByteArray output = test::captureStandardOutput(
            [&] { items = test::awaitTask(service.listVehicleFiles(QUrl::fromLocalFile(root.path()))); });
        QVERIFY(items.isEmpty());
        QCOMPARE(output, QByteArray());
    }

    void freshIdsAtEachListing()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("Vehicle"));
        test::writeFile(root.filePath("Vehicle/Car.srf"), "x");
        VehicleService service;
        const QUrl url = QUrl::fromLocalFile(root.path());
        const auto first = test::awaitTask(service.listVehicleFiles(url));
        const auto second = test::awaitTask(service.listVehicleFiles(url));
        // Equal names show that both listings found the same file, so the differing ids below come
        // from the listing itself. An id therefore can't be used to find an item again in a later
        // listing.
        QCOMPARE(namesOf(first), namesOf(second));
        QVERIFY(!first[0].id.isNull());
        QVERIFY(first[0].id != second[0].id);
    }

    void activeVehiclePath_data()
    {
        QTest::addColumn<QString>("databasePath"); // below the volume root; empty: none
        QTest::addColumn<QByteArray>("sql"); // empty: a file that is not a database
        QTest::addColumn<QString>("expected"); // "nil" for none
        // Empty text or text ending in a newline is the exact output expected; other text is only
        // the start of a single printed line.
        QTest::addColumn<QByteArray>("output");
        // The value column has no type on purpose: SQLite then stores 42 as an integer. A TEXT
        // column would turn it into '42', and the integer row would test a text value.
        const QByteArray table = "CREATE TABLE data_string (name TEXT, value);";
        QTest::newRow("text value") << ".System/SQLite/Settings.db"
                                    << table
                + "INSERT INTO data_string VALUES ('Other', 'x'), "
                  "('VehiclePath', 'Vehicle/Touring.SRF');"
                                    << "Vehicle/Touring.SRF" << QByteArray();
        QTest::newRow("folders in other case")
            << ".system/sqlite/settings.db" << table + "INSERT INTO data_string VALUES ('VehiclePath', 'a/b.srf');"
            << "a/b.srf" << QByteArray();
        // Only a text value names a vehicle; a number is not converted to "42", and it prints
        // nothing.
        QTest::newRow("integer value") << ".System/SQLite/Settings.db"
                                       << table + "INSERT INTO data_string VALUES ('VehiclePath', 42);"
                                       << "nil" << QByteArray();
        QTest::newRow("null value") << ".System/SQLite/Settings.db"
                                    << table + "INSERT INTO data_string VALUES ('VehiclePath', NULL);"
                                    << "nil" << QByteArray();
        // A missing row or database is an ordinary state and stays silent, whereas a missing table
        // or an unreadable file prints a reason.
        QTest::newRow("no row") << ".System/SQLite/Settings.db" << table << "nil" << QByteArray();
        QTest::newRow("no database") << "" << QByteArray() << "nil" << QByteArray();
        QTest::newRow("no table") << ".System/SQLite/Settings.db" << QByteArray("CREATE TABLE other (a);") << "nil"
                                  << QByteArray("[VehicleService] Failed to read Settings.db: Failed to prepare SQL "
                                                "statement: no such table: data_string\n");
        QTest::newRow("not a database") << ".System/SQLite/Settings.db" << QByteArray() << "nil"
                                        << QByteArray("[VehicleService] Failed to read Settings.db: ");
    }

    void activeVehiclePath()
    {
        QFETCH(QString, databasePath);
        QFETCH(QByteArray, sql);
        QFETCH(QByteArray, output);
        QTemporaryDir root;
        if (!databasePath.isEmpty()) {
            const QString path = root.filePath(databasePath);
            if (sql.isEmpty()) {
                QVERIFY(QDir().mkpath(QFileInfo(path).path()));
                // 33 characters repeated 200 times give 6,600 bytes, well beyond the 100-byte
                // header of an SQLite file, so the content and not a short length makes it
                // unreadable.
                test::writeFile(path, QByteArray("this is not a database, only text").repeated(200));
            } else {
                makeDatabase(path, sql);
            }
        }
        VehicleService service;
        std::optional<QString> value;
        const QByteArray printed = test::captureStandardOutput(
            [&] { value = test::awaitTask(service.readActiveVehiclePath(QUrl::fromLocalFile(root.path()))); });
        // An absent value is compared as the text "nil", which lets the expected column be a plain
        // string.
        QTEST(value.value_or(QStringLiteral("nil")), "expected");
        if (output.isEmpty() || output.endsWith('\n'))
            QCOMPARE(printed, output);
        else
            QVERIFY2(printed.startsWith(output) && printed.endsWith('\n') && printed.count('\n') == 1, printed);
    }

    // The volume's Settings.db that leads out of the volume by a link, or that is larger than
    // any navigator database, names no active vehicle: it is refused with the reason, not
    // read from where the link leads nor copied whole with its log.
    void activeVehiclePathOnlyFromTheVolumeWithinTheLimit_data()
    {
        QTest::addColumn<bool>("leadsOut");
        QTest::addColumn<QString>("reason");
        // The reason stays empty here because it depends on the temporary root, which exists only
        // once the test body runs.
        QTest::newRow("link leading out of the volume") << true << QString();
        QTest::newRow("3 GB with its log") << false << fileTooLargeReason(deviceFileLimits::databaseSize);
    }
    void activeVehiclePathOnlyFromTheVolumeWithinTheLimit()
    {
        QFETCH(bool, leadsOut);
        QFETCH(QString, reason);
        QTemporaryDir root;
        QTemporaryDir outside;
        const QString path = root.filePath(QStringLiteral(".System/SQLite/Settings.db"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (leadsOut) {
            const QString elsewhere = outside.filePath(QStringLiteral("Settings.db"));
            // The linked database is valid and holds a path, so following the link would give
            // "x.srf"; an absent value shows that the link was not followed.
            makeDatabase(elsewhere,
                "CREATE TABLE data_string (name TEXT, value); INSERT INTO data_string VALUES ('VehiclePath', "
                "'x.srf');");
            QVERIFY(QFile::link(elsewhere, path));
            reason = linkLeadsOutReason(root.path());
        } else {
            // 3 << 30 is 3,221,225,472, more than a 32-bit int can hold, hence the qint64.
            test::makeSparseFile(path, qint64(3) << 30, "SQLite format 3");
            // SQLite looks for its write-ahead log under the database's name with "-wal" added.
            test::writeFile(path + QStringLiteral("-wal"), "log");
        }
        VehicleService service;
        std::optional<QString> value;
        const QByteArray printed = test::captureStandardOutput(
            [&] { value = test::awaitTask(service.readActiveVehiclePath(QUrl::fromLocalFile(root.path()))); });
        QCOMPARE(value, std::nullopt);
        QVERIFY2(
            printed.startsWith("[VehicleService] Failed to read Settings.db: ") && printed.contains(reason.toUtf8()),
            printed.constData());
    }

    void fileNameFromVehiclePath_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("path") << std::optional<QString>("a/b/Adventure_Bike.SRF")
                              << std::optional<QString>("adventure_bike.srf");
        QTest::newRow("folder and name") << std::optional<QString>("Vehicle/Touring.SRF")
                                         << std::optional<QString>("touring.srf");
        QTest::newRow("bare name") << std::optional<QString>("Car.srf") << std::optional<QString>("car.srf");
        // Slashes at the end are dropped before the last part is taken, so this gives "quad.srf"
        // and not an empty name.
        QTest::newRow("ends in a slash") << std::optional<QString>("/Vehicle/Quad.srf//")
                                         << std::optional<QString>("quad.srf");
        // With no name left the result is absent, not an empty string; an empty or absent input
        // ends the same way.
        QTest::newRow("only slashes") << std::optional<QString>("///") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>("") << std::optional<QString>();
        QTest::newRow("none") << std::optional<QString>() << std::optional<QString>();
    }

    void fileNameFromVehiclePath()
    {
        QFETCH(std::optional<QString>, value);
        QTEST(VehicleService::fileNameFromVehiclePath(value), "expected");
    }
};

// The .moc file is included below because the Q_OBJECT class is declared in a .cpp file.
WL_TEST_MAIN(TestVehicleService)
#include "tst_VehicleService.moc"
