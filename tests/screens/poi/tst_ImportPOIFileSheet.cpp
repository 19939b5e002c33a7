// "Import POI file" with its sheet in a window: a GPI file picked in the open panel goes
// onto a simulated zumo XT2 and, as a package, into a library folder; without a navigator
// the sheet starts on the library and the navigator cannot be chosen.
#include "device/GarminVolumeFileService.h"
#include "formats/poi/POIPackageStore.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/poi/ImportPOIFileViewModel.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace wl;
using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;

// Each test plays a user: init() builds a fresh simulated navigator and view model, openWindow()
// puts the import button in a real QML window, and pick() takes a file through the chooser until
// the sheet is open. From there the tests click items found by object name, then check both what
// the sheet says and which files ended up on the navigator or in the library.
class ImportPOIFileSheetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::DeviceServiceFixture> device;
    // Lives as long as the test object and is not renewed by cleanup(), so files written by one
    // test are still there in the next. The tests therefore use different file names.
    QTemporaryDir work;
    std::unique_ptr<ImportPOIFileViewModel> model;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    // This and chooser are borrowed from the QML tree. They go stale when cleanup() drops root and
    // are valid again only after the next openWindow().
    QQuickWindow* window = nullptr;
    DialogFileChooser* chooser = nullptr;

    // No test creates this folder itself, so a file found in it also shows that the folder was
    // made along the way.
    QString library() const { return work.filePath(QStringLiteral("LibraryPOI/Alps")); }

    // The flag only tells the button whether a navigator may be chosen; the simulated one from
    // init() is active either way. The default target is 'device' in both cases, so passing false
    // tests the fallback to the library.
    void openWindow(bool deviceAvailable)
    {
        // Required properties must have their values when the object is created, so the model and
        // the flag go in as initial properties. The successes counter makes the button's signal
        // readable from C++.
        window = wl::test::openQmlWindow(engine, root,
            "import QtQuick\nimport QtQuick.Controls\nimport Wanderloom.Common\nimport Wanderloom.Poi\n"
            "ApplicationWindow { width: 640; height: 480; visible: true\n"
            "  required property ImportPOIFileViewModel importModel\n"
            "  required property bool deviceAvailable\n"
            "  property int successes: 0\n"
            "  DialogFileChooser { id: chooser; objectName: 'chooser' }\n"
            "  ImportPOIFileButton { x: 16; y: 16; width: 240; viewModel: importModel\n"
            "    fileChooser: chooser; defaultTarget: 'device'; isDeviceAvailable: deviceAvailable\n"
            "    onSucceeded: successes++ } }",
            { { QStringLiteral("importModel"), QVariant::fromValue<QObject*>(model.get()) },
                { QStringLiteral("deviceAvailable"), deviceAvailable } });
        QVERIFY(window);
        chooser = root->findChild<DialogFileChooser*>(QStringLiteral("chooser"));
        QVERIFY(chooser);
    }

    // Goes the way a user would: the click makes the chooser wait for an answer, and accept()
    // stands in for the choice in the panel. Returning only once the sheet reports itself opened
    // lets callers click in it straight away.
    void pick(const QString& path)
    {
        click(window, findShownItem(window, QStringLiteral("importPOIFileButton")));
        QTRY_VERIFY(chooser->isWaiting());
        chooser->accept(QUrl::fromLocalFile(path));
        QTRY_VERIFY(root->findChild<QObject*>(QStringLiteral("importPOIFileSheet"))->property("opened").toBool());
    }

    // A missing item gives an empty string, so callers can poll for a text whose item does not
    // exist yet.
    QString text(const QString& name) const
    {
        QQuickItem* item = findItem(window, name);
        return item ? item->property("text").toString() : QString();
    }

private slots:
    // The file chooser remembers its folder in the user's settings; Qt fixes where they are
    // on first use, so they go to a folder that outlives each test's own home.
    void initTestCase()
    {
        wl::test::failOnWarnings();
        wl::test::useOfflineWindowSettings();
    }

    void init()
    {
        device = std::make_unique<test::DeviceServiceFixture>();
        device->navigator.addFolder(QStringLiteral("POI"));
        device->navigator.activate();
        ImportPOIFileViewModel::Services services;
        // The fixture owns the service, so the shared pointer gets a deleter that does nothing;
        // the default one would delete the service a second time.
        services.deviceService
            = std::shared_ptr<GarminDeviceService>(device->service.get(), [](GarminDeviceService*) {});
        services.volumeService = std::make_shared<GarminVolumeFileService>();
        services.packageStore = &POIPackageStore::shared();
        services.downloadDirectory = device->downloadDirectory();
        model = std::make_unique<ImportPOIFileViewModel>(services);
        model->setLibraryDirectory(library());
    }

    void cleanup()
    {
        // The order matters: the QML objects go before their engine, and both before the model
        // they are bound to. The device goes last, because the model's pointer does not keep the
        // service alive.
        root.reset();
        engine.reset();
        model.reset();
        device.reset();
    }

    void importsOntoTheNavigatorAndIntoTheLibrary()
    {
        // The space and the accented letter take the name through the title, the device path and
        // the library path.
        const QString file = work.filePath(QStringLiteral("Downloads/Alps Cafés.gpi"));
        QDir().mkpath(QFileInfo(file).path());
        const QByteArray gpi = test::readFile(test::fixturePath(QStringLiteral("gpi/one-waypoint~hand.gpi")));
        test::writeFile(file, gpi);
        openWindow(true);

        pick(file);
        QCOMPARE(text(QStringLiteral("importSheetTitle")), QStringLiteral("Import \"Alps Cafés.gpi\""));
        QVERIFY(findItem(window, QStringLiteral("importTarget_device"))->property("selected").toBool());
        QVERIFY(findShownItem(window, QStringLiteral("importStorageControl")));
        QVERIFY(!findShownItem(window, QStringLiteral("importFormatRow")));
        QVERIFY(!findShownItem(window, QStringLiteral("importPackageNotice")));
        QVERIFY(!findItem(window, QStringLiteral("storage_sdCard"))->isEnabled());
        test::verifyClearOfItsPopupEdges(findShownItem(window, QStringLiteral("importStorageControl")));
        test::saveScreenshot(window, QStringLiteral("import-poi-file-sheet"));
        click(window, findShownItem(window, QStringLiteral("importStartButton")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("importDoneButton")), 20000);
        QCOMPARE(text(QStringLiteral("importResultText")), QStringLiteral("POI file saved to device."));
        // The navigator must get the picked file byte for byte, with no conversion.
        QCOMPARE(device->deviceFile(QStringLiteral("POI/Alps Cafés.gpi")), gpi);
        test::saveScreenshot(window, QStringLiteral("import-poi-file-done"));
        click(window, findShownItem(window, QStringLiteral("importDoneButton")));
        QTRY_COMPARE(root->property("successes").toInt(), 1);
        // Waits until the model has let go of the first file, so that the second pick starts from
        // a closed sheet.
        QTRY_VERIFY(!model->hasPickedFile());

        // Again, into the library as a package: each sheet starts afresh.
        pick(file);
        QVERIFY(!findShownItem(window, QStringLiteral("importResultText")));
        click(window, findShownItem(window, QStringLiteral("importTarget_library")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("importFormatRow")));
        QVERIFY(findItem(window, QStringLiteral("importFormat_package"))->property("checked").toBool());
        // As the Convert sheet does, the sheet tells what a package cannot take from the file.
        QVERIFY(findShownItem(window, QStringLiteral("importPackageNotice")));
        QCOMPARE(text(QStringLiteral("importPackageNotice")), ImportPOIFileViewModel::packageLimitsNotice());
        test::saveScreenshot(window, QStringLiteral("import-poi-file-sheet-package"));
        click(window, findShownItem(window, QStringLiteral("importStartButton")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("importDoneButton")), 20000);
        QCOMPARE(text(QStringLiteral("importResultText")), QStringLiteral("POI file converted and saved to Library."));
        // Loading the result through the store proves that it is a readable package, not just a
        // file with the right name. The base name stays and the ending changes from .gpi to
        // .wlpoi.
        const POIPackage package = test::awaitTask(
            POIPackageStore::shared().load(QUrl::fromLocalFile(library() + QStringLiteral("/Alps Cafés.wlpoi"))));
        QCOMPARE(package.waypoints.size(), 1);
        // "Cancel" after a success closes without the success action.
        click(window, findShownItem(window, QStringLiteral("importCancelButton")));
        QTRY_VERIFY(!model->hasPickedFile());
        // Still 1 from the first import, although this one succeeded too: only the Done button
        // counts.
        QCOMPARE(root->property("successes").toInt(), 1);
    }

    // A picked entry that is no file (a FIFO hung the import, a link to /dev/zero grew without
    // end) is refused at once into the library as a package, with the reason; the sheet
    // answers a click meanwhile, and nothing is left in the library.
    void entriesThatAreNoFilesAreRefusedIntoTheLibrary_data() { test::addHostileEntryRows(); }
    void entriesThatAreNoFilesAreRefusedIntoTheLibrary()
    {
        QFETCH(test::HostileEntry, entry);
        const QTemporaryDir downloads;
        const QString file = downloads.filePath(QStringLiteral("Hostile.gpi"));
        WL_MAKE_HOSTILE_ENTRY(entry, file);
        // Null for entries that need no watching, hence the check for it at the end.
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, file);
        openWindow(false);
        pick(file);
        QVERIFY(findItem(window, QStringLiteral("importTarget_library"))->property("selected").toBool());
        // The sheet answers: the format follows a click.
        click(window, findShownItem(window, QStringLiteral("importFormat_asIs")));
        QTRY_VERIFY(findItem(window, QStringLiteral("importFormat_asIs"))->property("checked").toBool());
        // Back to the package format, since that is the import whose refusal is tested here.
        click(window, findShownItem(window, QStringLiteral("importFormat_package")));
        QTRY_VERIFY(findItem(window, QStringLiteral("importFormat_package"))->property("checked").toBool());
        click(window, findShownItem(window, QStringLiteral("importStartButton")));
        QTRY_VERIFY(text(QStringLiteral("importResultText")).contains(test::hostileEntryReason(entry)));
        QVERIFY2(text(QStringLiteral("importResultText")).contains(QStringLiteral("Hostile.gpi")),
            qPrintable(text(QStringLiteral("importResultText"))));
        QVERIFY(!QFileInfo::exists(library() + QStringLiteral("/Hostile.wlpoi")));
        // Opening a FIFO for reading normally blocks until a writer appears, so the refusal has to
        // come before the file is opened.
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    void withoutANavigatorOnlyTheLibrary()
    {
        const QString file = work.filePath(QStringLiteral("Downloads/Passes.gpi"));
        QDir().mkpath(QFileInfo(file).path());
        test::writeFile(file, test::readFile(test::fixturePath(QStringLiteral("gpi/one-waypoint~hand.gpi"))));
        openWindow(false);
        pick(file);
        QVERIFY(findItem(window, QStringLiteral("importTarget_library"))->property("selected").toBool());
        QVERIFY(!findItem(window, QStringLiteral("importTarget_device"))->isEnabled());
        // The package format is preselected for the library; without this click the result would
        // be Passes.wlpoi instead of an unchanged Passes.gpi.
        click(window, findShownItem(window, QStringLiteral("importFormat_asIs")));
        click(window, findShownItem(window, QStringLiteral("importStartButton")));
        QTRY_COMPARE(text(QStringLiteral("importResultText")), QStringLiteral("POI file saved to Library."));
        QVERIFY(QFile::exists(library() + QStringLiteral("/Passes.gpi")));
        // The simulated navigator is running with an empty POI folder, so this would catch a copy
        // sent there despite the library target.
        QCOMPARE(device->deviceFolder(QStringLiteral("POI")), QStringList());
    }
};

// Supplies the application object that windows need and runs init() and cleanup() around each test
// and each data row.
QTEST_MAIN(ImportPOIFileSheetTest)
#include "tst_ImportPOIFileSheet.moc"
