// The import of a GPI file: onto a simulated zumo XT2 over MTP (its same-named file replaced
// only through the checked replacement), onto a mounted volume, and into a library folder
// unchanged or as a package under a free name; every failure as "Transfer failed: " and
// the reason.
#include "device/GarminVolumeFileService.h"
#include "formats/gpi/GPIFileParser.h"
#include "formats/poi/POIPackageStore.h"
#include "screens/poi/ImportPOIFileViewModel.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/formats/gpi/GPIBytes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace wl;
using wl::test::awaitTask;
using wl::test::DeviceServiceFixture;

// Drives the view model through whole imports: init() builds a simulated navigator, a temporary
// folder and a model wired to both, a test picks a file and awaits transfer(), and the checks then
// compare the result text with the bytes that reached the destination. Where a file lands depends
// on the target passed to transfer() and on whether a volume or library folder was set on the
// model beforehand. The checks also look for what must not be left behind, such as staged copies
// in the download folder, hidden files beside the result, or a library reload after a device
// import.
class ImportPOIFileViewModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceServiceFixture> device;
    // Holds the Downloads, LibraryPOI/Alps and Volume folders the tests make. It is new for each
    // test and data row, so names taken in one are free again in the next.
    std::unique_ptr<QTemporaryDir> work;
    // Works with a service pointer that belongs to the fixture in device, so it must be destroyed
    // before the fixture.
    std::unique_ptr<ImportPOIFileViewModel> model;
    // The bytes picked() writes and most checks expect back. Loaded once for the whole run and not
    // reset by init(), so a test that assigns it also changes the picked file of the tests that
    // run after it.
    QByteArray gpi;
    // Counts the calls of the library reload handler; init() sets it back to zero before each
    // test.
    int reloads = 0;

    QString workPath(const QString& relative) const { return work->filePath(relative); }
    QString library() const { return workPath(QStringLiteral("LibraryPOI/Alps")); }

    // The picked file, somewhere outside the library.
    QUrl picked(const QString& name = QStringLiteral("Alps Cafés.gpi"))
    {
        // The file is written anew at each call from the current value of gpi, so a test that
        // wants other bytes has to assign gpi before it calls picked().
        const QString path = workPath(QStringLiteral("Downloads/") + name);
        QDir().mkpath(QFileInfo(path).path());
        wl::test::writeFile(path, gpi);
        return QUrl::fromLocalFile(path);
    }

    // A static function with a pointer parameter, not a coroutine lambda with captures: a
    // coroutine copies its parameters into its own frame, while a lambda's captures live in the
    // lambda object and could be gone when the body resumes.
    static QCoro::Task<> countReload(int* counter)
    {
        ++*counter;
        co_return;
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        gpi = wl::test::readFile(wl::test::fixturePath(QStringLiteral("gpi/one-waypoint~hand.gpi")));
        // Without real content here the byte comparisons of the tests would prove nothing, as an
        // empty result would match an empty source.
        QVERIFY(gpi.size() > 20);
    }

    void init()
    {
        device = std::make_unique<DeviceServiceFixture>();
        // The folder is in place before activate(). Tests that later change the storages, the
        // faults or the vendor id call activate() again after the change.
        device->navigator.addFolder(QStringLiteral("POI"));
        device->navigator.activate();
        work = std::make_unique<QTemporaryDir>();
        ImportPOIFileViewModel::Services services;
        // The fixture owns this service and the model merely borrows it. The empty deleter keeps
        // the shared pointer from deleting it, which would otherwise happen a second time when the
        // fixture goes.
        services.deviceService
            = std::shared_ptr<GarminDeviceService>(device->service.get(), [](GarminDeviceService*) {});
        services.volumeService = std::make_shared<GarminVolumeFileService>();
        services.packageStore = &POIPackageStore::shared();
        // The fixture's own folder, so that the tests can look into it for staged copies left
        // after an import.
        services.downloadDirectory = device->downloadDirectory();
        model = std::make_unique<ImportPOIFileViewModel>(services);
        reloads = 0;
        model->setLibraryReload([this] { return countReload(&reloads); });
    }

    void cleanup()
    {
        // The order matters: the model borrows the fixture's service, so it goes first and the
        // fixture last.
        model.reset();
        work.reset();
        device.reset();
    }

    void ontoTheNavigatorOverMTP()
    {
        // A file of the same name is there: it is replaced through the checked replacement.
        device->navigator.addFile(QStringLiteral("POI/Alps Cafés.gpi"), "old bytes");
        model->setPickedFile(picked());
        QCOMPARE(model->sheetTitle(model->pickedFile()), QStringLiteral("Import \"Alps Cafés.gpi\""));
        // The package format is passed here but does not shape a device import: the bytes compared
        // below are those of the GPI file itself.
        awaitTask(model->transfer(model->pickedFile(), ImportPOIFileTarget::device, POIStorageLocation::internalStorage,
            ImportPOIFileLibraryFormat::package));
        QCOMPARE(model->transferResultText(), QStringLiteral("POI file saved to device."));
        QVERIFY(model->succeeded());
        QVERIFY(!model->isTransferring());
        const QByteArray written = device->deviceFile(QStringLiteral("POI/Alps Cafés.gpi"));
        QCOMPARE(written, gpi);
        // Parsing what arrived shows that it is still a readable GPI file with its one waypoint.
        QCOMPARE(GPIFileParser::parseWaypoints(written, POISymbolBitmapCache::Scope {}).waypoints.size(), 1);
        // An exact list, so a backup or a temporary name left beside the new file would fail the
        // test as well.
        QCOMPARE(device->deviceFolder(QStringLiteral("POI")), QStringList { QStringLiteral("Alps Cafés.gpi") });
        // The copy staged on the computer has to be gone once the upload has succeeded.
        QVERIFY(!QFile::exists(QDir(device->downloadDirectory()).filePath(QStringLiteral("Alps Cafés.gpi"))));
        // An import to the device does not alter the library, so no reload is asked for.
        QCOMPARE(reloads, 0);
    }

    // The navigator refuses the new file. Whether the old one can go back or not, no half
    // file is left there and the text says what happened; the old one is never lost.
    void aFailedUploadLeavesNoHalfFileAndSaysWhy_data()
    {
        QTest::addColumn<bool>("storageFull");
        QTest::newRow("no room for the new file: the old one comes back") << true;
        QTest::newRow("every upload of the name refused: the old one kept here") << false;
    }

    void aFailedUploadLeavesNoHalfFileAndSaysWhy()
    {
        QFETCH(bool, storageFull);
        const QByteArray old = "old GPI bytes, kept whole";
        device->navigator.addFile(QStringLiteral("POI/Alps Cafés.gpi"), old);
        if (storageFull) {
            // The last argument is derived from the old file: 25 bytes plus 10 gives 35. The row
            // relies on that being enough to put the old file back but too little for the new one.
            device->navigator.description()[QStringLiteral("storages")]
                = QJsonArray { wl::test::SimulatedNavigator::storage(wl::test::SimulatedNavigator::kStorage,
                    QStringLiteral("Internal Storage"), QStringLiteral("internal"), 32000000000ULL,
                    quint64(old.size() + 10)) };
        } else {
            // The refusal goes by file name, so it also hits the attempt to put the old file back,
            // which has the same name. That is why this row expects the old file on the computer
            // instead.
            device->navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "Alps Cafés.gpi" } } });
        }
        // init() has already activated the navigator, so this is done again after its storages or
        // faults were changed.
        device->navigator.activate();
        awaitTask(model->transfer(picked(), ImportPOIFileTarget::device, POIStorageLocation::internalStorage,
            ImportPOIFileLibraryFormat::package));
        const QString text = model->transferResultText();
        QVERIFY2(text.startsWith(QStringLiteral("Transfer failed: ")), qPrintable(text));
        QVERIFY(!model->succeeded());
        // A failed upload must clear away its staged copy just as a successful one does.
        QVERIFY(!QFile::exists(QDir(device->downloadDirectory()).filePath(QStringLiteral("Alps Cafés.gpi"))));
        if (storageFull) {
            QCOMPARE(device->deviceFile(QStringLiteral("POI/Alps Cafés.gpi")), old);
        } else {
            // The folder is empty: the half-written file was removed, and the old one could not be
            // uploaded again.
            QCOMPARE(device->deviceFolder(QStringLiteral("POI")), QStringList());
            // The text names where the old file is kept, and it is there whole.
            const qsizetype at = text.indexOf(QStringLiteral("backup saved at: "));
            // Greater than zero, not just found: the text begins with "Transfer failed: ", so the
            // phrase can't stand at the start.
            QVERIFY2(at > 0, qPrintable(text));
            // 17 is the length of "backup saved at: ". Cutting at ". Error" and not at the first
            // full stop keeps folder names with dots whole: "backup saved at: /tmp/a.b. Error 5"
            // gives "/tmp/a.b".
            const QString folder = text.mid(at + 17).section(QStringLiteral(". Error"), 0, 0);
            QCOMPARE(wl::test::readFile(folder + QStringLiteral("/Alps Cafés.gpi")), old);
        }
    }

    void withoutANavigatorNothingIsSent()
    {
        // Without a navigator at all: the device service's own words.
        device->navigator.description()[QStringLiteral("vendorId")] = 1234;
        device->navigator.activate();
        awaitTask(model->transfer(picked(), ImportPOIFileTarget::device, POIStorageLocation::internalStorage,
            ImportPOIFileLibraryFormat::package));
        QCOMPARE(model->transferResultText(), QStringLiteral("Transfer failed: No Garmin device found"));
        QVERIFY(!QFile::exists(QDir(device->downloadDirectory()).filePath(QStringLiteral("Alps Cafés.gpi"))));
    }

    void ontoAMountedVolume_data()
    {
        QTest::addColumn<POIStorageLocation>("storage");
        QTest::addColumn<QString>("folder");
        QTest::newRow("internal") << POIStorageLocation::internalStorage << "POI";
        QTest::newRow("SD card, folders made") << POIStorageLocation::sdCard << "Garmin/POI";
    }

    void ontoAMountedVolume()
    {
        QFETCH(POIStorageLocation, storage);
        QFETCH(QString, folder);
        const QString volume = workPath(QStringLiteral("Volume"));
        QDir().mkpath(volume);
        // A plain file whose name begins like the folder's. It must not be mistaken for the POI
        // folder.
        wl::test::writeFile(volume + QStringLiteral("/POI-note.txt"), "x");
        // The internal row meets an existing folder in lower case with an old file to replace. The
        // SD card row starts without Garmin or POI, so the import has to make both levels.
        if (storage == POIStorageLocation::internalStorage) {
            QDir().mkpath(volume + QStringLiteral("/poi"));
            wl::test::writeFile(volume + QStringLiteral("/poi/Alps Cafés.gpi"), "old");
            folder = QStringLiteral("poi"); // found without regard to case
        }
        // With a volume set, the same device target writes to the mounted folder; the last check
        // of this test shows that nothing went over MTP.
        model->setVolumeURL(QUrl::fromLocalFile(volume));
        awaitTask(model->transfer(picked(), ImportPOIFileTarget::device, storage, ImportPOIFileLibraryFormat::package));
        QCOMPARE(model->transferResultText(), QStringLiteral("POI file saved to device."));
        QCOMPARE(wl::test::readFile(volume + QLatin1Char('/') + folder + QStringLiteral("/Alps Cafés.gpi")), gpi);
        // Hidden files are listed too, so a temporary file under a dotted name would be noticed.
        QCOMPARE(QDir(volume + QLatin1Char('/') + folder).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("Alps Cafés.gpi") });
        // The navigator over MTP was not touched.
        QCOMPARE(device->deviceFolder(QStringLiteral("POI")), QStringList());
    }

    void intoTheLibraryAsIs()
    {
        QDir().mkpath(library());
        // A file of the same name is already there. Imported unchanged, the new file replaces it,
        // whereas a package import moves on to a free name.
        wl::test::writeFile(library() + QStringLiteral("/Alps Cafés.gpi"), "older");
        model->setLibraryDirectory(library());
        awaitTask(model->transfer(picked(), ImportPOIFileTarget::library, POIStorageLocation::internalStorage,
            ImportPOIFileLibraryFormat::asIs));
        QCOMPARE(model->transferResultText(), QStringLiteral("POI file saved to Library."));
        QCOMPARE(wl::test::readFile(library() + QStringLiteral("/Alps Cafés.gpi")), gpi);
        QCOMPARE(QDir(library()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("Alps Cafés.gpi") });
        // One successful import into the library asks for exactly one reload.
        QCOMPARE(reloads, 1);
    }

    // The package's name is made from the file's as every name from a rider's text is: a name
    // that takes all the bytes a name may is cut, with room for the next free variant.
    void intoTheLibraryAsAPackageUnderAFreeName_data()
    {
        QTest::addColumn<QString>("base"); // of the picked file
        QTest::addColumn<QString>("package");
        QTest::newRow("short name") << QStringLiteral("Alps") << QStringLiteral("Alps");
        // 251 letters and ".gpi" make 255 bytes. Cut to 234 letters, the package name takes 240
        // bytes with ".wlpoi" and 242 with " 2.wlpoi", so both variants fit.
        QTest::newRow("255 bytes") << QString(251, u'a') << QString(234, u'a');
    }
    void intoTheLibraryAsAPackageUnderAFreeName()
    {
        QFETCH(QString, base);
        QFETCH(QString, package);
        // The folder was removed meanwhile: it is made again.
        model->setLibraryDirectory(library());
        const QUrl file = picked(base + QStringLiteral(".gpi"));
        // The same file goes in twice: the first round takes the plain name, the second finds it
        // in use and gets " 2".
        for (int i = 0; i < 2; ++i) {
            awaitTask(model->transfer(
                file, ImportPOIFileTarget::library, POIStorageLocation::internalStorage, ImportPOIFileLibraryFormat::package));
            QCOMPARE(model->transferResultText(), QStringLiteral("POI file converted and saved to Library."));
            QVERIFY(model->isComplete());
        }
        // Packages are folders, hence the filter on directories. The list is sorted by name, and a
        // space sorts before a full stop, so the " 2" variant comes first.
        QCOMPARE(QDir(library()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            (QStringList { package + QStringLiteral(" 2.wlpoi"), package + QStringLiteral(".wlpoi") }));
        const POIPackage loaded
            = awaitTask(POIPackageStore::shared().load(QUrl::fromLocalFile(library() + u'/' + package + QStringLiteral(".wlpoi"))));
        QCOMPARE(loaded.waypoints.size(), 1);
        // Each of the two imports asked for its own reload.
        QCOMPARE(reloads, 2);
    }

    // As a package, a file that cannot go in whole is not told as a plain success: the text
    // says what did not go in and why, and the outcome is not complete. The package holds
    // every point that could be read.
    void intoTheLibraryAsAPackageTellsWhatDidNotGoIn_data()
    {
        using namespace wl::test::gpi;
        // Each row gives the bytes to import, the number of points the package must hold
        // afterwards, and the one line the text must add about what was left out.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("told");
        QTest::newRow("texts in several languages, one point with an address")
            << wl::test::readFile(wl::test::fixturePath(QStringLiteral("gpi/multi-language~hand.gpi"))) << 2
            << QStringLiteral("A package cannot hold the addresses of 1 point; they were left out.");
        // The point itself can be read and goes in, so one point is expected; what is reported is
        // the loss of its phone number.
        QTest::newRow("a phone number") << file(group(waypoint(1, 1, "A", record(12, u16(1) + pstring("+41 1"))))) << 1
                                        << QStringLiteral(
                                               "A package cannot hold the contact data of 1 point; they were "
                                               "left out.");
        // The first record ends after two coordinates and a 16-bit number, so it has no name to
        // read. It still counts in the total: the text speaks of 2 points while the package holds
        // the single point "One".
        QTest::newRow("a point too short to read")
            << file(group(record(2, coordinate(1) + coordinate(2) + u16(1)) + waypoint(10, 20, "One"))) << 1
            << QStringLiteral("Not every point went in: 1 of the file\u2019s 2 points could be read; 1 could not, as "
                              "its record is too short to hold a position and a name.");
    }

    void intoTheLibraryAsAPackageTellsWhatDidNotGoIn()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, points);
        QFETCH(QString, told);
        // Must come before picked(), which writes whatever gpi holds at that moment.
        gpi = file;
        model->setLibraryDirectory(library());
        // The captured output is not checked here; capturing keeps what the import prints out of
        // the test's own output.
        wl::test::captureStandardOutput([&] {
            awaitTask(model->transfer(picked(QStringLiteral("Alps.gpi")), ImportPOIFileTarget::library,
                POIStorageLocation::internalStorage, ImportPOIFileLibraryFormat::package));
        });
        QCOMPARE(model->transferResultText(),
            QStringLiteral("POI file converted and saved to Library, but not everything went in:\n") + told);
        // The two answers differ on purpose: succeeded() says that a package was saved,
        // isComplete() that nothing was left out of it.
        QVERIFY(model->succeeded());
        QVERIFY(!model->isComplete());
        const POIPackage package
            = awaitTask(POIPackageStore::shared().load(QUrl::fromLocalFile(library() + QStringLiteral("/Alps.wlpoi"))));
        QCOMPARE(package.waypoints.size(), points);
    }

    void withoutALibraryNothingIsWritten()
    {
        // No library folder was set on the model, and init() sets none, so the import has to fail
        // before it writes or reloads.
        awaitTask(model->transfer(picked(), ImportPOIFileTarget::library, POIStorageLocation::internalStorage,
            ImportPOIFileLibraryFormat::asIs));
        QCOMPARE(model->transferResultText(), QStringLiteral("Transfer failed: Library is not available."));
        QVERIFY(!model->isTransferring());
        QCOMPARE(reloads, 0);
    }

    void pickAndDismissReturnToIdle()
    {
        // Fails for want of a library folder, which is enough here: a failure counts as a result
        // just as a success does.
        awaitTask(model->transfer(picked(), ImportPOIFileTarget::library, POIStorageLocation::internalStorage,
            ImportPOIFileLibraryFormat::asIs));
        QVERIFY(model->hasResult());
        model->setPickedFile(picked());
        QVERIFY(model->hasPickedFile());
        QVERIFY(!model->hasResult()); // a new pick starts from idle
        // Drops the picked file as well as any result, so the sheet can be opened afresh.
        model->dismiss();
        QVERIFY(!model->hasPickedFile());
        QVERIFY(!model->hasResult());
    }
};

QTEST_MAIN(ImportPOIFileViewModelTest)
#include "tst_ImportPOIFileViewModel.moc"
