// Every write over MTP onto a navigator that is pulled as its file goes out, through the view
// model that starts it: the write's own message says that the navigator was disconnected
// (never that it refused the file), the window is told so that it drops the navigator, and
// nothing of the write is on the navigator.
#include "device/GarminDeviceServiceError.h"
#include "platform/Settings.h"
#include "screens/filemanager/FileManagerViewModel.h"
#include "screens/import/GPXImportWizardViewModel.h"
#include "screens/library/LibraryGPXToDeviceViewModel.h"
#include "screens/themes/ThemeListViewModel.h"
#include "screens/vehicles/LibraryVehiclesAreaViewModel.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/import/ImportFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace wl;
using wl::test::awaitTask;

namespace {

// In milliseconds. It bounds the wizard's wait for its finished signal; the other writes are
// awaited through awaitTask.
constexpr int timeout = 30000;

QByteArray fixture(const QString& name)
{
    return wl::test::readFile(wl::test::fixturePath(name));
}

// The deleter does nothing, so the fixture stays the owner and a view model can be given a shared
// pointer to its service. The pointer does not keep the service alive: each scenario declares the
// fixture before the view model, so that the view model is destroyed first.
std::shared_ptr<GarminDeviceService> unowned(GarminDeviceService* service)
{
    return std::shared_ptr<GarminDeviceService>(service, [](GarminDeviceService*) {});
}

// The navigator is pulled as the first upload of the write begins.
void pullOnFirstUpload(wl::test::SimulatedNavigator& navigator)
{
    // Each scenario calls this last, just before its write: connecting, listing and loading need a
    // navigator that is still attached.
    navigator.setFaults(QJsonObject { { "pullOnUpload", QJsonArray { "*" } } });
    navigator.write();
}

} // namespace

// Runs one table-driven test over five ways of writing to the navigator. Each static scenario
// builds its own fixture and view model, brings the write to its start, registers a failure
// listener, arms the pull and awaits the write, then returns an Outcome. The test picks the
// scenario by the row's word and holds all Outcomes to the same checks, so a new kind of write
// needs a scenario, a row and a branch in that choice. A scenario that cannot get as far as its
// write, or whose wait runs out, returns an empty Outcome, which fails the check on the message.
class NavigatorPulledWritesTest : public QObject {
    Q_OBJECT

    // What the write said, and the files below the navigator's storage once it had ended.
    struct Outcome {
        QString message;
        // Paths relative to the storage folder. The wizard reports just the files that were not
        // there before its import, the other scenarios all files.
        QStringList navigatorFiles;
        int windowTold = 0;
    };

    // A file GPX/a.gpx below the storage folder is listed as "GPX/a.gpx", which the test's checks
    // on the start of a path rely on. Folders that a scenario adds empty do not appear.
    static QStringList filesOf(const wl::test::SimulatedNavigator& navigator)
    {
        QStringList files;
        for (const QString& path : wl::test::DeviceServiceFixture::filesBelow(navigator.storagePath()))
            files.append(QDir(navigator.storagePath()).relativeFilePath(path));
        files.sort();
        return files;
    }

    // Counts the failure reports the window listens to.
    static int listen(GarminDeviceService& service, std::shared_ptr<int> count)
    {
        // The listener holds its own share of the count, so the number outlives the scenario's
        // local pointer where the listener is not removed. The returned key is what removes it.
        return service.serializer()->addFailureListener([count] { ++*count; });
    }

    // Drives the wizard's model without its screens: the context describes the navigator by hand,
    // the session is filled by the fixture, and the message is read from the list of failed files
    // instead of a single error text.
    static Outcome importWizard()
    {
        wl::test::ImportFixture f;
        auto& navigator = f.device.navigator;
        navigator.addFolder(QStringLiteral(".System/Trips"));
        navigator.activate();
        f.storeDeviceData(GarminDeviceType::zumoXT2);
        QTemporaryDir folder;
        Settings settings(folder.filePath(QStringLiteral("settings.ini")));
        GPXImportWizardViewModel model(settings);
        model.setImportRunner(f.importRunner());
        WizardDeviceContext context;
        context.identity = GarminDeviceIdentity { wl::test::ImportFixture::kDeviceId, QStringLiteral("zumo"), {},
            GarminDeviceType::zumoXT2, {} };
        context.isSystemFolderAvailable = true;
        context.serial = wl::test::ImportFixture::kDeviceId;
        model.begin(context);
        wl::test::ImportFixture::fill(*model.session(), ImportDestination::device, true);
        // Taken before the import, so that files the navigator already held cannot trip the checks
        // on names and folders.
        const QStringList before = filesOf(navigator);
        auto told = std::make_shared<int>(0);
        // The executor's service is a copy of the fixture's: they share the serializer.
        const int key = listen(*f.device.service, told);
        pullOnFirstUpload(navigator);
        // Set up before the start, so that a signal sent during the call itself is recorded too.
        // The wait below is skipped in that case, since it would only react to a further signal.
        QSignalSpy finished(&model, &GPXImportWizardViewModel::importFinished);
        model.startImport();
        if (finished.isEmpty() && !finished.wait(timeout))
            return {};
        f.device.service->serializer()->removeFailureListener(key);
        // The file that failed comes first; the ones after it were never tried.
        const QVariantList failed = model.failedFiles();
        const QString error
            = failed.isEmpty() ? QString() : failed.first().toMap().value(QStringLiteral("error")).toString();
        QStringList after = filesOf(navigator);
        after.removeIf([&](const QString& file) { return before.contains(file); });
        return { error, after, *told };
    }

    // Connects first, then uploads one local file. Its name, Ride.gpx, is quoted in the message
    // the row expects and is also what the test looks for on the navigator.
    static Outcome fileManagerUpload()
    {
        wl::test::DeviceServiceFixture device;
        device.navigator.activate();
        FileManagerViewModel model;
        model.setDeviceAccess(
            unowned(device.service.get()), wl::test::simulatedNavigatorClients(device.navigator.root()));
        awaitTask(model.connectDevice(device.device()));
        const QString local = device.home() + QStringLiteral("/Downloads/outgoing/Ride.gpx");
        QDir().mkpath(QFileInfo(local).path());
        wl::test::writeFile(local, fixture(QStringLiteral("gpx/alps-ride~hand.gpx")));
        auto told = std::make_shared<int>(0);
        listen(*device.service, told);
        pullOnFirstUpload(device.navigator);
        awaitTask(model.upload({ local }));
        return { model.commandErrorText(), filesOf(device.navigator), *told };
    }

    // Copies a theme that is already on the navigator, so its content has to be read before the
    // pull. Unlike the other writes, this one reports its failure by throwing.
    static Outcome themeCopy()
    {
        wl::test::DeviceServiceFixture device;
        device.navigator.addFile(
            QStringLiteral("Themes/Map/Alpine.kmtf"), fixture(QStringLiteral("themes/canonical~hand.kmtf")));
        device.navigator.activate();
        ThemeListViewModel list;
        ThemeListViewModel::Services services;
        services.deviceService = unowned(device.service.get());
        services.settings = device.settings.get();
        services.downloadDirectory = device.downloadDirectory();
        list.setServices(services);
        list.updateSource(TripSource::mtp(QStringLiteral("zumo XT2")));
        awaitTask(list.loadThemes());
        std::optional<ThemeFileItem> alpine;
        for (const ThemeFileItem& item : list.items()) {
            if (item.name == QStringLiteral("Alpine"))
                alpine = item;
        }
        if (!alpine)
            return {};
        const std::optional<ThemeDocument> document = awaitTask(list.loadThemeContent(alpine, std::nullopt));
        if (!document)
            return {};
        auto told = std::make_shared<int>(0);
        listen(*device.service, told);
        pullOnFirstUpload(device.navigator);
        QString message;
        try {
            // The copy gets a new name because Alpine.kmtf is on the navigator anyway: only "Dusk"
            // in a file name shows that something of the copy arrived.
            awaitTask(list.copyTheme(
                *document, QStringLiteral("Alpine Dusk"), ThemeStorageLocation::internalStorage, std::nullopt));
            // Reached when the copy does not throw. The text cannot match the expected message, so
            // a copy that seems to succeed fails the test.
            message = QStringLiteral("copied");
        } catch (...) {
            // As the themes screen words it.
            message = errorDescription(std::current_exception());
        }
        return { message, filesOf(device.navigator), *told };
    }

    // The Vehicle folder is added empty, so a file listed below it would count as a trace of the
    // write.
    static Outcome vehicleSave()
    {
        wl::test::DeviceServiceFixture device;
        device.navigator.addFolder(QStringLiteral("Vehicle"));
        device.navigator.activate();
        QTemporaryDir library;
        wl::test::writeFile(library.filePath(QStringLiteral("Bike.srf")),
            fixture(QStringLiteral("vehicles/two-strips-small~hand.srf")));
        LibraryVehiclesAreaViewModel model(library.path());
        model.setDeviceService(unowned(device.service.get()), device.downloadDirectory());
        awaitTask(model.refreshListing());
        model.openFile(QStringLiteral("Bike.srf"));
        auto told = std::make_shared<int>(0);
        listen(*device.service, told);
        pullOnFirstUpload(device.navigator);
        awaitTask(model.uploadToDevice(std::nullopt));
        return { model.uploadMessage(), filesOf(device.navigator), *told };
    }

    // The GPX folder is added empty and the source is named alps.gpx, so here the check on "GPX/"
    // is the one that would catch an arrived file, not the one on "Ride".
    static Outcome librarySaveOnDevice()
    {
        wl::test::DeviceServiceFixture device;
        device.navigator.addFolder(QStringLiteral("GPX"));
        device.navigator.activate();
        QTemporaryDir library;
        ReferenceTripManager referenceTrips(library.filePath(QStringLiteral("support")));
        TripFileNamer namer([] { return quint32(1000); });
        LibraryGPXToDeviceViewModel model;
        // The reference trips and the namer are handed over as plain pointers; both are declared
        // before the model and so outlive it.
        model.setServices({ unowned(device.service.get()), &referenceTrips, &namer, device.settings.get(),
            device.downloadDirectory() });
        const QString gpx = library.filePath(QStringLiteral("alps.gpx"));
        wl::test::writeFile(gpx, fixture(QStringLiteral("gpx/alps-ride~hand.gpx")));
        auto told = std::make_shared<int>(0);
        listen(*device.service, told);
        pullOnFirstUpload(device.navigator);
        awaitTask(model.transfer(gpx, LibraryGPXTransferOptions {}, std::nullopt, std::nullopt, false, std::nullopt));
        return { model.transferResult(), filesOf(device.navigator), *told };
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void aNavigatorPulledDuringAWriteIsSaidToBeDisconnected_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("lead"); // how the write's own message starts
        // No lead: the text is the failed file's own error, with nothing put before it. The theme
        // row has none either, as its scenario words the exception directly.
        QTest::newRow("import wizard") << QStringLiteral("wizard") << QString();
        QTest::newRow("File Manager upload")
            << QStringLiteral("fileManager") << QStringLiteral("Upload failed for Ride.gpx: ");
        QTest::newRow("theme copy") << QStringLiteral("theme") << QString();
        QTest::newRow("vehicle save") << QStringLiteral("vehicle") << QStringLiteral("Save failed: ");
        QTest::newRow("library Save on Device") << QStringLiteral("libraryGPX") << QStringLiteral("Transfer failed: ");
    }

    void aNavigatorPulledDuringAWriteIsSaidToBeDisconnected()
    {
        QFETCH(QString, write);
        QFETCH(QString, lead);
        // The last branch takes any word not matched before it, so a new row without its own
        // branch would run the library GPX transfer.
        const Outcome outcome = write == QStringLiteral("wizard") ? importWizard()
            : write == QStringLiteral("fileManager")              ? fileManagerUpload()
            : write == QStringLiteral("theme")                    ? themeCopy()
            : write == QStringLiteral("vehicle")                  ? vehicleSave()
                                                                  : librarySaveOnDevice();
        // For the File Manager row this asks for "Upload failed for Ride.gpx: The navigator was
        // disconnected."; more text may follow.
        QVERIFY2(outcome.message.startsWith(lead + QStringLiteral("The navigator was disconnected.")),
            qPrintable(outcome.message));
        QVERIFY2(!outcome.message.contains(QStringLiteral("refused"))
                && !outcome.message.contains(QStringLiteral("did not take")),
            qPrintable(outcome.message));
        // At least one report is required, not exactly one.
        QVERIFY(outcome.windowTold > 0);
        // Nothing of the write arrived.
        for (const QString& file : outcome.navigatorFiles)
            QVERIFY2(!file.contains(QStringLiteral("Ride")) && !file.contains(QStringLiteral("Dusk"))
                    && !file.startsWith(QStringLiteral("Vehicle/")) && !file.startsWith(QStringLiteral("GPX/")),
                qPrintable(outcome.navigatorFiles.join(QLatin1Char(','))));
    }
};

WL_TEST_GUI_MAIN(NavigatorPulledWritesTest)
#include "tst_NavigatorPulledWrites.moc"
