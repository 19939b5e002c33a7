// The GPX import wizard's window, opened from the running main window's sidebar with a
// simulated navigator attached: its step header, bottom bar and destination, the walk from
// the file to the import, the navigator going away during the run, and the window closed
// during a running import.
#include "app/GPXImportLauncher.h"
#include "app/MainWindowLoader.h"
#include "app/WindowManager.h"
#include "formats/trip/ReferenceTripManager.h"
#include "model/GPXImportSession.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/import/GPXImportWizardViewModel.h"
#include "screens/import/ImportWizardIcons.h"
#include "screens/trips/TripListViewModel.h"
#include "symbols/IconSet.h"
#include "tests/app/ImportWizardDriver.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUuid>
#include <QtQuickTest/quicktest.h>

#include <QCoro/QCoroTimer>

#include <array>
#include <chrono>

using namespace wl;
using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;

namespace {

// An import that leaves a file in a temporary folder of its run (as the executor does while
// it generates) and goes on until it is cancelled.
struct EndlessImport {
    QString folder;
    std::optional<CancellationToken> cancellation;
    bool returned = false;

    static QCoro::Task<WizardImportResult> run(EndlessImport* self, std::shared_ptr<GPXImportSession> session,
        WizardImportExecutor::ProgressSink progress, CancellationToken cancellation)
    {
        self->cancellation = cancellation;
        QDir().mkpath(self->folder);
        const QString file = self->folder + QStringLiteral("/Ride.gpx");
        test::writeFile(file, "<gpx/>");
        session->setTemporaryFileURLs({ QUrl::fromLocalFile(file), QUrl::fromLocalFile(self->folder) });
        progress(WizardImportProgress { WizardImportProgress::Generating { QStringLiteral("Ride.gpx") } });
        while (!cancellation.isCancelled())
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        self->returned = true;
        co_return WizardImportResult::cancelled({});
    }

    GPXImportWizardViewModel::ImportRunner runner()
    {
        return [this](std::shared_ptr<GPXImportSession> s, std::optional<QUrl>, bool,
                   WizardImportExecutor::ProgressSink p, CancellationToken c, std::optional<QString>) {
            return run(this, std::move(s), std::move(p), std::move(c));
        };
    }
};

// An import whose delivery is cancelled during its first file: it ends, once released,
// with that file written and the second not.
struct CutShortImport {
    bool release = false;
    std::optional<CancellationToken> cancellation;

    static QCoro::Task<WizardImportResult> run(
        CutShortImport* self, WizardImportExecutor::ProgressSink progress, CancellationToken cancellation)
    {
        self->cancellation = cancellation;
        progress(WizardImportProgress { WizardImportProgress::Transferring { QStringLiteral("Ride.gpx"), 1, 2 } });
        while (!self->release)
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return WizardImportResult { WizardImportResult::Cancelled {
            { QStringLiteral("GPX Files / Ride.gpx") }, { QStringLiteral("Ride.gpi") } } };
    }

    GPXImportWizardViewModel::ImportRunner runner()
    {
        return [this](std::shared_ptr<GPXImportSession>, std::optional<QUrl>, bool,
                   WizardImportExecutor::ProgressSink p, CancellationToken c, std::optional<QString>) {
            return run(this, std::move(p), std::move(c));
        };
    }
};

QCoro::Task<WizardImportResult> endWith(WizardImportResult result)
{
    co_return result;
}

QString textOf(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findItem(window, name);
    return item ? item->property("text").toString() : QStringLiteral("<none: %1>").arg(name);
}

bool shown(QQuickWindow* window, const QString& name)
{
    return findShownItem(window, name) != nullptr;
}

} // namespace

class GPXImportWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    TripListViewModel* m_trips = nullptr;
    GPXImportLauncher* m_launcher = nullptr;
    WindowManager* m_windows = nullptr;

    bool openWindow()
    {
        m_engine = new QQmlApplicationEngine(this);
        const test::ImportMainWindow main = test::openImportMainWindow(*m_engine);
        m_window = main.window;
        m_trips = main.trips;
        m_launcher = main.launcher;
        m_windows = main.windows;
        return bool(main);
    }

    void attachNavigator(test::SimulatedNavigator& navigator, bool withDeviceData)
    {
        navigator.addFile("Garmin/GarminDevice.xml",
            test::readFile(test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
        navigator.activate();
        const std::optional<QString> folder
            = ReferenceTripManager::shared().deviceDirectory(QStringLiteral("3400000001"));
        QVERIFY(folder);
        if (withDeviceData) {
            QVERIFY(QDir().mkpath(*folder));
            test::writeFile(*folder + QStringLiteral("/device_data.json"), "{}");
        } else {
            QDir(*folder).removeRecursively();
        }
    }

    void loadNavigator()
    {
        QVERIFY(test::loadOverMTP(m_window, m_trips));
        QCOMPARE(m_trips->activeSourceKind(), QStringLiteral("mtp"));
    }

    QQuickWindow* pressGPXImport()
    {
        QSignalSpy presented(m_launcher, &GPXImportLauncher::wizardPresented);
        click(m_window, findShownItem(m_window, QStringLiteral("gpxImportButton")));
        if (presented.isEmpty() && !presented.wait(20000))
            return nullptr;
        QQuickWindow* wizard = m_windows->window(gpxImportWizardWindowId);
        if (!wizard || !QTest::qWaitForWindowExposed(wizard))
            return nullptr;
        return wizard;
    }

    // Chooses a GPX file of one route in the open wizard and goes on to the summary step, where
    // Import is offered. False when a step did not come.
    bool walkToTheSummary(QQuickWindow* wizard)
    {
        const QString file = m_home.filePath(QStringLiteral("Alps Ride.gpx"));
        test::writeFile(file, test::readFile(test::fixturePath(QStringLiteral("gpx/alps-ride~hand.gpx"))));
        if (!test::chooseWizardFile(wizard, file))
            return false;
        auto next = [wizard] { return findItem(wizard, "wizardNextButton")->isEnabled(); };
        if (!QTest::qWaitFor(next, 20000))
            return false;
        click(wizard, findShownItem(wizard, "wizardNextButton"));
        if (!QTest::qWaitFor([wizard] { return shown(wizard, "wizardDataAndPreparationStepView"); }, 20000)
            || !QTest::qWaitFor(next, 5000))
            return false;
        click(wizard, findShownItem(wizard, "wizardNextButton"));
        return QTest::qWaitFor([wizard] { return shown(wizard, "wizardSummaryStepView"); }, 5000)
            && QTest::qWaitFor([wizard] { return findItem(wizard, "wizardImportButton")->isEnabled(); }, 5000);
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        wl::test::useWindowHome(m_home);
    }

    void cleanup()
    {
        // The wizard makes the controls of its pages ahead, between frames: the engine goes
        // once they are made, also after a test that ended meanwhile.
        const bool made = !m_engine || test::finishMaking(*m_engine);
        delete m_engine;
        m_engine = nullptr;
        m_window = nullptr;
        QVERIFY(made);
    }

    void everyIconOfTheWindowExists()
    {
        for (const QString& name : ImportWizardIcons::iconNames())
            QVERIFY2(IconSet::iconURL(name), qPrintable(name));
    }

    void walksFromTheSidebarToTheImportAndClosesDuringIt()
    {
        test::SimulatedNavigator navigator;
        attachNavigator(navigator, true);
        QVERIFY(openWindow());
        loadNavigator();

        QQuickWindow* wizard = pressGPXImport();
        QVERIFY(wizard);
        QCOMPARE(wizard->title(), QStringLiteral("GPX Import"));
        // Opened at its default size, but never narrower than its content asks.
        QCOMPARE(wizard->width(), 1060);
        QCOMPARE(wizard->height(), 680);
        QCOMPARE(wizard->minimumWidth(), 1060);

        // Header: the three steps, the first one current.
        QCOMPARE(textOf(wizard, "wizardStepTitle_0"), QStringLiteral("File & Check"));
        QCOMPARE(textOf(wizard, "wizardStepTitle_1"), QStringLiteral("Data & Preparation"));
        QCOMPARE(textOf(wizard, "wizardStepTitle_2"), QStringLiteral("Summary & Execution"));
        QVERIFY(findItem(wizard, "wizardStepTitle_0")->property("isCurrent").toBool());
        // Bottom bar: Cancel, the navigator's model, Next not yet usable, no Back.
        QVERIFY(shown(wizard, "wizardCancelButton"));
        QCOMPARE(textOf(wizard, "wizardDeviceModel"), QStringLiteral("zūmo XT2"));
        QVERIFY(shown(wizard, "wizardDeviceModel"));
        QVERIFY(!shown(wizard, "wizardBackButton"));
        QVERIFY(shown(wizard, "wizardNextButton"));
        QVERIFY(!findItem(wizard, "wizardNextButton")->isEnabled());
        // Destination: the navigator is there, so both are offered; nothing remembered: Device.
        QVERIFY(shown(wizard, "destinationPicker"));
        QVERIFY(findItem(wizard, "destinationPicker")->isEnabled());
        QVERIFY(findItem(wizard, "destination_device")->property("checked").toBool());
        test::saveScreenshot(wizard, QStringLiteral("import-wizard-file"));

        // The file, chosen in the window's open panel.
        GPXImportWizardViewModel* model = m_launcher->wizard();
        QVERIFY(model->session()->isDeviceConnected());
        QCOMPARE(model->deviceSerial(), m_trips->acceptedDeviceSerial());
        const QString file = m_home.filePath(QStringLiteral("Alps Ride.gpx"));
        test::writeFile(file, test::readFile(test::fixturePath(QStringLiteral("gpx/alps-ride~hand.gpx"))));
        auto* chooser = wizard->findChild<DialogFileChooser*>(QStringLiteral("wizardFileChooser"));
        QVERIFY(chooser);
        click(wizard, findShownItem(wizard, "chooseFileButton"));
        QTRY_VERIFY(chooser->isWaiting());
        chooser->accept(QUrl::fromLocalFile(file));
        QTRY_VERIFY_WITH_TIMEOUT(findItem(wizard, "wizardNextButton")->isEnabled(), 20000);
        QCOMPARE(textOf(wizard, "sourceFileName"), QStringLiteral("Alps Ride.gpx"));
        QVERIFY(shown(wizard, "checklistTitle_0"));
        test::saveScreenshot(wizard, QStringLiteral("import-wizard-file-checked"));

        click(wizard, findShownItem(wizard, "wizardNextButton"));
        QTRY_VERIFY(shown(wizard, "wizardDataAndPreparationStepView"));
        QVERIFY(shown(wizard, "wizardBackButton"));
        QVERIFY(findItem(wizard, "wizardStep_0")->isVisible());
        QTest::keyClick(wizard, Qt::Key_Return); // the default button: Next
        QTRY_VERIFY(shown(wizard, "wizardSummaryStepView"));
        QVERIFY(shown(wizard, "wizardImportButton"));
        QVERIFY(!shown(wizard, "wizardNextButton"));
        QVERIFY(model->session()->routeConfiguration());

        // Library chosen in the toolbar.
        click(wizard, findShownItem(wizard, "destination_library"));
        QTRY_COMPARE(model->session()->importDestination(), ImportDestination::library);
        QTRY_VERIFY(shown(wizard, "libraryGPXFolderRow"));
        test::saveScreenshot(wizard, QStringLiteral("import-wizard-summary"));

        EndlessImport import;
        import.folder = m_home.filePath(QStringLiteral("tmp/") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        model->setImportRunner(import.runner());
        click(wizard, findShownItem(wizard, "wizardImportButton"));
        QTRY_VERIFY(shown(wizard, "wizardImportProgressView"));
        QVERIFY(model->isImporting());
        QTRY_COMPARE(textOf(wizard, "importProgressText"), QStringLiteral("Generating Ride.gpx…"));
        QVERIFY(QFile::exists(import.folder + QStringLiteral("/Ride.gpx")));
        // While it runs: only Cancel; no picker, no navigation; Return starts nothing more.
        QVERIFY(shown(wizard, "wizardCancelButton"));
        QVERIFY(!shown(wizard, "wizardImportButton"));
        QVERIFY(!shown(wizard, "wizardBackButton"));
        QVERIFY(!shown(wizard, "destinationPicker"));
        const CancellationToken running = *import.cancellation;
        QTest::keyClick(wizard, Qt::Key_Return);
        QCOMPARE(import.cancellation->isCancelled(), false);
        test::saveScreenshot(wizard, QStringLiteral("import-wizard-importing"));

        // The sidebar's button while the window is open only brings it to the front.
        QVERIFY(pressGPXImport() == wizard);
        QVERIFY(model->isImporting());
        QCOMPARE(model->currentStep(), WizardStep::summaryAndExecution);

        // The window's close button: the import is cancelled and its files are gone.
        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
        QVERIFY(running.isCancelled());
        QVERIFY(!QFile::exists(import.folder + QStringLiteral("/Ride.gpx")));
        QVERIFY(!QFileInfo::exists(import.folder));
        QTRY_VERIFY(import.returned);

        // Opened again: a fresh run at the first step, nothing of the last one.
        QVERIFY(pressGPXImport() == wizard);
        QCOMPARE(model->currentStep(), WizardStep::fileAndCheck);
        QVERIFY(!model->isImporting());
        QVERIFY(!model->hasImportResult());
        QVERIFY(shown(wizard, "wizardStep1View"));
        QVERIFY(!shown(wizard, "sourceFileName"));
        QVERIFY(!findItem(wizard, "wizardNextButton")->isEnabled());
        QTRY_VERIFY(findItem(wizard, "destination_library")->property("checked").toBool()); // remembered

        // Cancel ends the run too.
        click(wizard, findShownItem(wizard, "wizardCancelButton"));
        QTRY_VERIFY(!wizard->isVisible());
    }

    // The navigator of the run goes away: the destination becomes the library and the banner
    // says so.
    void aLostNavigatorTurnsTheDestinationToTheLibrary()
    {
        test::SimulatedNavigator navigator;
        attachNavigator(navigator, true);
        QVERIFY(openWindow());
        loadNavigator();
        QQuickWindow* wizard = pressGPXImport();
        QVERIFY(wizard);
        GPXImportWizardViewModel* model = m_launcher->wizard();
        click(wizard, findShownItem(wizard, "destination_device"));
        QTRY_COMPARE(model->destination(), QStringLiteral("device"));
        QVERIFY(!shown(wizard, "deviceDisconnectedNotice"));

        m_trips->disconnect();
        QTRY_VERIFY(shown(wizard, "deviceDisconnectedNotice"));
        QTRY_COMPARE(findItem(wizard, "deviceDisconnectedNotice")->opacity(), 1.0);
        QCOMPARE(textOf(wizard, "deviceDisconnectedNoticeText"),
            QStringLiteral("Device disconnected. Destination switched to Library."));
        QCOMPARE(model->destination(), QStringLiteral("library"));
        // The bottom bar no longer names the navigator that left.
        QTRY_VERIFY(!shown(wizard, "wizardDeviceModel"));
        QTRY_VERIFY(findItem(wizard, "destination_library")->property("checked").toBool());
        QVERIFY(!findItem(wizard, "destinationPicker")->isEnabled());
        test::saveScreenshot(wizard, QStringLiteral("import-wizard-disconnected"));

        // Read once, the notice gives way when the rider goes on: it covers no step's marker.
        const QString file = m_home.filePath(QStringLiteral("Lost Ride.gpx"));
        test::writeFile(file, test::readFile(test::fixturePath(QStringLiteral("gpx/alps-ride~hand.gpx"))));
        auto* chooser = wizard->findChild<DialogFileChooser*>(QStringLiteral("wizardFileChooser"));
        QVERIFY(chooser);
        click(wizard, findShownItem(wizard, "chooseFileButton"));
        QTRY_VERIFY(chooser->isWaiting());
        chooser->accept(QUrl::fromLocalFile(file));
        QTRY_VERIFY_WITH_TIMEOUT(findItem(wizard, "wizardNextButton")->isEnabled(), 20000);
        click(wizard, findShownItem(wizard, "wizardNextButton"));
        QTRY_VERIFY(shown(wizard, "wizardDataAndPreparationStepView"));
        QTRY_VERIFY(!shown(wizard, "deviceDisconnectedNotice"));
        QVERIFY(!model->deviceDisconnectedNotice());
        QCOMPARE(model->destination(), QStringLiteral("library"));
        test::saveScreenshot(wizard, QStringLiteral("import-wizard-disconnected-step2"));
        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }

    // Without a source the wizard opens at once, for the library only.
    void withoutSourceTheLibraryIsTheOnlyDestination()
    {
        QVERIFY(openWindow());
        QQuickWindow* wizard = pressGPXImport();
        QVERIFY(wizard);
        QVERIFY(!findItem(wizard, "destinationPicker")->isEnabled());
        QVERIFY(findItem(wizard, "destination_library")->property("checked").toBool());
        QVERIFY(!shown(wizard, "wizardDeviceModel"));
        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }

    // The wizard's own Cancel during an import stops it but keeps the window, which says it
    // is cancelling and then what was written and what was not.
    void theWizardsCancelDuringAnImportSaysWhatArrived()
    {
        QVERIFY(openWindow());
        QQuickWindow* wizard = pressGPXImport();
        QVERIFY(wizard);
        GPXImportWizardViewModel* model = m_launcher->wizard();
        CutShortImport import;
        model->setImportRunner(import.runner());
        model->startImport();
        QTRY_VERIFY(import.cancellation);
        QVERIFY(!model->isCancelling());

        click(wizard, findShownItem(wizard, "wizardCancelButton"));
        QTRY_VERIFY(model->isCancelling());
        QVERIFY(import.cancellation->isCancelled());
        QVERIFY(wizard->isVisible());
        QVERIFY(!findItem(wizard, "wizardCancelButton")->isEnabled());

        import.release = true;
        QTRY_VERIFY(model->hasImportResult());
        QVERIFY(wizard->isVisible());
        QCOMPARE(model->importResultTitle(), QStringLiteral("Import cancelled"));
        QCOMPARE(model->transferredFiles(), QStringList { QStringLiteral("GPX Files / Ride.gpx") });
        QCOMPARE(model->notWrittenFiles(), QStringList { QStringLiteral("Ride.gpi") });
        // Once it has ended, Cancel ends the run.
        click(wizard, findShownItem(wizard, "wizardCancelButton"));
        QTRY_VERIFY(!wizard->isVisible());
    }

    // Every result screen ends the run with its own buttons, "Done", or "Cancel" beside
    // "Retry" after a failure; the navigation has gone from the bottom bar, its "Cancel" stays.
    void theResultScreensEndWithTheirOwnButtons_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("closingButton");
        QTest::newRow("success") << 0 << "Import complete" << "doneButton";
        QTest::newRow("partial success") << 1 << "Import partially completed" << "doneButton";
        QTest::newRow("cancelled") << 2 << "Import cancelled" << "doneButton";
        QTest::newRow("failure") << 3 << "Import failed" << "resultCancelButton";
    }
    void theResultScreensEndWithTheirOwnButtons()
    {
        QFETCH(int, outcome);
        QFETCH(QString, title);
        QFETCH(QString, closingButton);
        const std::array<WizardImportResult, 4> results { WizardImportResult::success({ QStringLiteral("Ride.gpx") }),
            WizardImportResult::partialSuccess(
                { QStringLiteral("Ride.gpx") }, { { QStringLiteral("Ride.gpi"), QStringLiteral("Refused.") } }),
            WizardImportResult::cancelled({}), WizardImportResult::failure(QStringLiteral("Refused.")) };
        QVERIFY(openWindow());
        QQuickWindow* wizard = pressGPXImport();
        QVERIFY(wizard);
        GPXImportWizardViewModel* model = m_launcher->wizard();
        model->setImportRunner([result = results.at(size_t(outcome))](std::shared_ptr<GPXImportSession>,
                                   std::optional<QUrl>, bool, WizardImportExecutor::ProgressSink, CancellationToken,
                                   std::optional<QString>) { return endWith(result); });
        QVERIFY(walkToTheSummary(wizard));
        QVERIFY(shown(wizard, "wizardCancelButton"));
        click(wizard, findShownItem(wizard, "wizardImportButton"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(wizard, "wizardImportResultView"), 20000);
        QCOMPARE(textOf(wizard, "importResultTitle"), title);
        // The result's own buttons close the window: no second "Cancel" in the bottom bar.
        QVERIFY(!shown(wizard, "wizardCancelButton"));
        QVERIFY(!shown(wizard, "wizardNextButton"));
        QVERIFY(!shown(wizard, "wizardBackButton"));
        QCOMPARE(shown(wizard, "doneButton"), closingButton == QStringLiteral("doneButton"));
        QCOMPARE(shown(wizard, "resultCancelButton"), closingButton == QStringLiteral("resultCancelButton"));
        test::saveScreenshot(
            wizard, QStringLiteral("import-wizard-result-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        click(wizard, findShownItem(wizard, closingButton));
        QTRY_VERIFY(!wizard->isVisible());
    }

    // A second "GPX Import" while the navigator is being prepared for the first: the run
    // that opens is the rider's, never reset by the second press.
    void aSecondPressWhileTheNavigatorIsPreparedKeepsTheRun()
    {
        test::SimulatedNavigator navigator;
        attachNavigator(navigator, true);
        QVERIFY(openWindow());
        loadNavigator();
        navigator.setFaults(QJsonObject { { QStringLiteral("delayMilliseconds"),
            QJsonObject { { QStringLiteral("scan"), 300 }, { QStringLiteral("download"), 300 } } } });
        navigator.write();

        QSignalSpy presented(m_launcher, &GPXImportLauncher::wizardPresented);
        QElapsedTimer clock;
        clock.start();
        click(m_window, findShownItem(m_window, QStringLiteral("gpxImportButton")));
        click(m_window, findShownItem(m_window, QStringLiteral("gpxImportButton")));
        QVERIFY(presented.wait(20000));
        const qint64 took = clock.elapsed();
        QQuickWindow* wizard = m_windows->window(gpxImportWizardWindowId);
        QVERIFY(wizard && QTest::qWaitForWindowExposed(wizard));
        const std::shared_ptr<GPXImportSession> run = m_launcher->wizard()->session();
        run->setSourceFileURL(QUrl::fromLocalFile(m_home.filePath(QStringLiteral("Ride.gpx"))));
        // Long enough for a second preparation to have ended.
        QTest::qWait(int(took) * 2 + 500);
        QCOMPARE(presented.size(), 1);
        QVERIFY(m_launcher->wizard()->session() == run);
        QVERIFY(run->sourceFileURL());
        navigator.setFaults(QJsonObject {});
        navigator.write();
        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }

    // A navigator that cannot be identified opens the wizard without an identity, never
    // with the one of a navigator identified before.
    void aFailedIdentificationLeavesNoEarlierNavigator()
    {
        QTemporaryDir known;
        QTemporaryDir unknown;
        QVERIFY(QDir().mkpath(known.filePath(QStringLiteral("Garmin"))));
        test::writeFile(known.filePath(QStringLiteral("Garmin/GarminDevice.xml")),
            test::readFile(test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
        for (QTemporaryDir* volume : { &known, &unknown })
            QVERIFY(QDir().mkpath(volume->filePath(QStringLiteral(".System/Trips"))));
        const std::optional<QString> folder
            = ReferenceTripManager::shared().deviceDirectory(QStringLiteral("3400000001"));
        QVERIFY(folder && QDir().mkpath(*folder));
        test::writeFile(*folder + QStringLiteral("/device_data.json"), "{}");
        QVERIFY(openWindow());

        int handled = test::handledSourceChanges(m_window);
        m_trips->loadVolume(QUrl::fromLocalFile(known.path()));
        QTRY_VERIFY_WITH_TIMEOUT(test::handledSourceChanges(m_window) > handled, 20000);
        QQuickWindow* wizard = pressGPXImport();
        QVERIFY(wizard);
        GPXImportWizardViewModel* model = m_launcher->wizard();
        QVERIFY(model->session()->deviceIdentity());
        QCOMPARE(model->deviceModelName(), QStringLiteral("zūmo XT2"));
        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());

        handled = test::handledSourceChanges(m_window);
        m_trips->loadVolume(QUrl::fromLocalFile(unknown.path()));
        QTRY_VERIFY_WITH_TIMEOUT(test::handledSourceChanges(m_window) > handled, 20000);
        wizard = pressGPXImport();
        QVERIFY(wizard);
        QVERIFY(!model->session()->deviceIdentity());
        QVERIFY(!model->session()->deviceCapabilities());
        QCOMPARE(model->deviceModelName(), QString());
        QVERIFY(!shown(wizard, "wizardDeviceModel"));
        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }

    // The wizard on a mounted navigator that goes away just before Import: the result says why,
    // the sidebar drops the navigator as it drops a pulled one (no warning about its folders),
    // and the result says that Retry writes into the library before it does.
    void aVolumeGoneBeforeImportLeavesLikeAPulledNavigator()
    {
        QTemporaryDir home;
        const QString volume = home.filePath(QStringLiteral("ZUMO"));
        QVERIFY(QDir().mkpath(volume + QStringLiteral("/Garmin")));
        test::writeFile(volume + QStringLiteral("/Garmin/GarminDevice.xml"),
            test::readFile(test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
        QVERIFY(QDir().mkpath(volume + QStringLiteral("/.System/Trips")));
        QVERIFY(QDir().mkpath(volume + QStringLiteral("/GPX")));
        const std::optional<QString> folder
            = ReferenceTripManager::shared().deviceDirectory(QStringLiteral("3400000001"));
        QVERIFY(folder && QDir().mkpath(*folder));
        test::writeFile(*folder + QStringLiteral("/device_data.json"), "{}");
        QVERIFY(openWindow());
        const int handled = test::handledSourceChanges(m_window);
        m_trips->loadVolume(QUrl::fromLocalFile(volume));
        QTRY_VERIFY_WITH_TIMEOUT(test::handledSourceChanges(m_window) > handled && !m_trips->isLoading(), 20000);
        const QString name = m_trips->activeSourceName();

        QQuickWindow* wizard = pressGPXImport();
        QVERIFY(wizard);
        GPXImportWizardViewModel* model = m_launcher->wizard();
        click(wizard, findShownItem(wizard, "destination_device"));
        QTRY_COMPARE(model->destination(), QStringLiteral("device"));
        QVERIFY(walkToTheSummary(wizard));
        QCOMPARE(model->destination(), QStringLiteral("device"));

        // Gone without a word to the window (a volume unmounted lazily sends nothing to the
        // watch on its folder), and Import pressed.
        QVERIFY(QQuickTest::qWaitForPolish(wizard));
        const QPoint import = test::centreOf(findShownItem(wizard, "wizardImportButton"));
        QVERIFY(test::silenceVolumeWatch(m_trips));
        QVERIFY(QDir(volume).removeRecursively());
        QTest::mouseClick(wizard, Qt::LeftButton, {}, import);
        QTRY_VERIFY_WITH_TIMEOUT(shown(wizard, "wizardImportResultView") && model->hasImportResult(), 20000);
        QCOMPARE(textOf(wizard, "importResultTitle"), QStringLiteral("Import failed"));
        QVERIFY(shown(wizard, "importResultNote"));
        QVERIFY(!QFileInfo::exists(volume));

        // The main window: the navigator is said to be gone and its source dropped, with no
        // word about a missing folder.
        QTRY_VERIFY_WITH_TIMEOUT(m_trips->showDisconnectAlert(), 10000);
        QCOMPARE(m_trips->disconnectedDeviceName(), name);
        QVERIFY(!m_trips->hasActiveSource());
        QTRY_VERIFY(!shown(m_window, "loadedSourceFace"));
        QVERIFY(!shown(m_window, "sourceErrorRow"));
        QVERIFY(!shown(m_window, "extendedFeaturesButton"));

        // Retry goes to the library now, and says so first.
        QTRY_COMPARE(model->destination(), QStringLiteral("library"));
        QTRY_VERIFY(shown(wizard, "retryNote"));
        QCOMPARE(textOf(wizard, "retryNote"),
            QStringLiteral("The navigator is no longer connected: Retry writes the files into the library."));
        QVERIFY(shown(wizard, "retryImportButton"));
        test::saveScreenshot(wizard, QStringLiteral("import-wizard-retry-into-library"));
        click(wizard, findShownItem(wizard, "retryImportButton"));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(wizard, "importResultTitle"), QStringLiteral("Import complete"), 20000);
        QCOMPARE(model->transferredFilesTitle(), QStringLiteral("Written to Library"));
        QVERIFY(!shown(wizard, "retryNote"));
        click(wizard, findShownItem(wizard, "doneButton"));
        QTRY_VERIFY(!wizard->isVisible());
    }

    // A navigator without its device data gets the preparation sheet instead of the wizard.
    void aNavigatorWithoutItsDataIsPreparedFirst()
    {
        test::SimulatedNavigator navigator;
        attachNavigator(navigator, false);
        QVERIFY(openWindow());
        loadNavigator();
        click(m_window, findShownItem(m_window, QStringLiteral("gpxImportButton")));
        QTRY_VERIFY_WITH_TIMEOUT(m_launcher->showAcquireReferenceSheet(), 20000);
        auto* sheet = m_window->findChild<QObject*>(QStringLiteral("acquireReferenceView"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QVERIFY(!m_windows->window(gpxImportWizardWindowId) || !m_windows->window(gpxImportWizardWindowId)->isVisible());
        test::saveScreenshot(m_window, QStringLiteral("import-prepare-device"));
    }
};

QTEST_MAIN(GPXImportWindowTest)
#include "tst_GPXImportWindow.moc"
