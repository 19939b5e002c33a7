// The import wizard's file step, summary, progress and result through the running main
// window: a GPX file with two routes, a track and waypoints imported into a simulated zūmo
// XT2 over MTP, into the library and onto a mounted volume, the files the summary listed
// compared with what arrived; an upload that fails half-way and Retry; closing the main
// window while the wizard is open.
#include "app/GPXImportLauncher.h"
#include "app/MainWindowLoader.h"
#include "app/WindowManager.h"
#include "formats/trip/DeviceTime.h"
#include "formats/trip/ReferenceTripManager.h"
#include "formats/trip/TripFileParser.h"
#include "model/GPXImportSession.h"
#include "platform/AppFolders.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/import/GPXImportWizardViewModel.h"
#include "screens/trips/TripListModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/device/SqlFixture.h"
#include "tests/app/ImportWizardDriver.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWindow>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <memory>

using namespace wl;
using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;

namespace {

// Milliseconds, for waits that depend on loading a device, analysing the GPX file or a whole
// import. The plain QTRY macros keep Qt Test's own 5 seconds, which is for steps of the interface
// only.
constexpr int timeout = 30000;
// The reference data are stored and deleted under this id, and the last check of the prepare test
// compares it with the identity the session has read, so it must agree with the id in the
// GarminDevice.xml fixture.
const QString deviceId = QStringLiteral("3400000001");

QString textOf(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findItem(window, name);
    return item ? item->property("text").toString() : QStringLiteral("<none: %1>").arg(name);
}

// Asks for an item that is on show; textOf looks with findItem instead, so the two can differ for
// an item that exists but is hidden.
bool shown(QQuickWindow* window, const QString& name)
{
    return findShownItem(window, name) != nullptr;
}

// Gives paths relative to the folder, sorted because a directory iterator promises no order and
// the callers compare whole lists. Folders themselves are not listed, and a folder that does not
// exist gives an empty list.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // The trips lie below ".System", a hidden folder on Unix, and the iterator enters hidden
    // folders only with QDir::Hidden. Without it the trip files would be left out of the
    // comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Ready-made reference data with a single profile, for the tests that only need such data to be
// there. The prepare test does not use them; it has the app read its own from databases on the
// device.
ExtractedDeviceData storedData()
{
    ExtractedDeviceData data;
    data.avoidancesChangedTimeAtSave = 1081000000;
    data.insertProfile({ 5, 1005, QStringLiteral("Scout"), 0, QStringLiteral("00112233445566778899AABBCCDDEEFF"), 9, 2 });
    return data;
}

} // namespace

// Each test opens a main window of its own, and most of them follow one path: make and attach a
// navigator, press the import button, walk to the summary, import, then compare the summary's rows
// with the files on disk. The home folder is shared by all the tests, so settings and stored data
// carry over from one to the next.
class GPXImportWizardStepsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Made anew by openWindow and deleted in cleanup. The window, trips, launcher and window
    // manager below are plain pointers obtained through this engine, so they must not be used once
    // it is gone.
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    TripListViewModel* m_trips = nullptr;
    GPXImportLauncher* m_launcher = nullptr;
    WindowManager* m_windows = nullptr;
    // The navigator outlives the window: the app still writes its operation log while it goes.
    std::unique_ptr<test::SimulatedNavigator> m_navigator;

    // The reference stays good until cleanup resets the pointer or another call replaces the
    // navigator, so a test calls this once, at its start.
    test::SimulatedNavigator& newNavigator()
    {
        m_navigator = std::make_unique<test::SimulatedNavigator>();
        return *m_navigator;
    }

    // The members are set before the result is judged, so a false return can leave some of them
    // null; callers check it before they use any.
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

    static QByteArray deviceXML()
    {
        return test::readFile(test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml")));
    }

    // Waits until the data are stored, so it must run before the import button is pressed: with
    // the data in place the wizard opens directly, and without them the launcher shows the sheet
    // that prepares the device.
    static void storeReferenceData()
    {
        test::awaitTask(ReferenceTripManager::shared().storeDeviceData(
            storedData(), deviceId, QStringLiteral("zūmo XT2"), GarminDeviceType::zumoXT2, std::nullopt));
    }

    // The order matters: the device file and the trips folder are in place before the navigator is
    // activated, and the reference data are stored before the main window loads it. The trips
    // folder is left empty, so trips found later come from the import.
    void attachNavigator(test::SimulatedNavigator& navigator)
    {
        navigator.addFile("Garmin/GarminDevice.xml", deviceXML());
        navigator.addFolder(".System/Trips");
        navigator.activate();
        storeReferenceData();
        QVERIFY(test::loadOverMTP(m_window, m_trips, timeout));
        QCOMPARE(m_trips->activeSourceKind(), QStringLiteral("mtp"));
    }

    // Returns null if the wizard is not presented or its window is not exposed in time. Waiting
    // for exposure matters because the callers go on to click in it and take screenshots.
    QQuickWindow* pressGPXImport()
    {
        // The spy is set up before the click, so a signal sent during the click itself is counted
        // too.
        QSignalSpy presented(m_launcher, &GPXImportLauncher::wizardPresented);
        click(m_window, findShownItem(m_window, QStringLiteral("gpxImportButton")));
        // wait() only notices signals that come after it is called. If the wizard was already
        // presented during the click, waiting would run into the timeout, so the count is looked
        // at first.
        if (presented.isEmpty() && !presented.wait(timeout))
            return nullptr;
        QQuickWindow* wizard = m_windows->window(gpxImportWizardWindowId);
        if (!wizard || !QTest::qWaitForWindowExposed(wizard))
            return nullptr;
        return wizard;
    }

    // The file chosen in the window's open panel, its checklist, then on to the summary with
    // the routes as trips too and the waypoints as a POI file as well (chosen through the
    // step models: the data step's screens are not part of this window yet).
    void walkToTheSummary(QQuickWindow* wizard, bool screenshots, bool toLibrary = false)
    {
        GPXImportWizardViewModel* model = m_launcher->wizard();
        // The destination of the last run is remembered: chosen anew.
        click(wizard, findShownItem(wizard, toLibrary ? "destination_library" : "destination_device"));
        QTRY_COMPARE(model->destination(), toLibrary ? QStringLiteral("library") : QStringLiteral("device"));
        QVERIFY(shown(wizard, "fileSelectionDisplay"));
        QCOMPARE(textOf(wizard, "chooseFileButton"), QStringLiteral("Select GPX File…"));
        // The fixture is copied under a plain name with a space in it, which is the name the
        // wizard must show after the file is chosen.
        const QString file = m_home.filePath(QStringLiteral("Alps Ride.gpx"));
        test::writeFile(file, test::readFile(test::fixturePath(QStringLiteral("gpx/alps-ride~hand.gpx"))));
        auto* chooser = wizard->findChild<DialogFileChooser*>(QStringLiteral("wizardFileChooser"));
        QVERIFY(chooser);
        click(wizard, findShownItem(wizard, "chooseFileButton"));
        // The chooser must be waiting for an answer before accept() is called in place of a user
        // picking a file in the panel.
        QTRY_VERIFY(chooser->isWaiting());
        chooser->accept(QUrl::fromLocalFile(file));
        // The button becomes enabled only when the chosen file has been analysed, hence the long
        // timeout. The checks below read the analysis result and rely on this wait.
        QTRY_VERIFY_WITH_TIMEOUT(findItem(wizard, "wizardNextButton")->isEnabled(), timeout);
        QVERIFY(shown(wizard, "analysedDisplay"));
        QCOMPARE(textOf(wizard, "sourceFileName"), QStringLiteral("Alps Ride.gpx"));
        // One checklist line per hint, in order.
        const auto& hints = model->session()->analysisResult()->hints;
        QVERIFY(!hints.isEmpty());
        // The titles are compared by index, so a hint that is missing, extra at the front or out
        // of order fails here.
        for (qsizetype i = 0; i < hints.size(); ++i)
            QCOMPARE(textOf(wizard, QStringLiteral("checklistTitle_%1").arg(i)), hints.at(i).key.displayText());
        // The navigator's reference data are stored: no warning.
        QVERIFY(!shown(wizard, "referenceTripWarning"));
        if (screenshots)
            test::saveScreenshot(wizard, QStringLiteral("import-wizard-file-checklist"));

        click(wizard, findShownItem(wizard, "wizardNextButton"));
        QTRY_VERIFY(shown(wizard, "wizardDataAndPreparationStepView"));
        click(wizard, findShownItem(wizard, "wizardNextButton"));
        QTRY_VERIFY(shown(wizard, "wizardSummaryStepView"));

        GPXImportSession& session = *model->session();
        // The configurations are copied, changed and handed back through the setters; changing the
        // copy alone would leave the session as it was.
        GPXRouteImportConfig routes = *session.routeConfiguration();
        QCOMPARE(routes.routes.size(), 2);
        // Two routes as trips, together with the GPX file and the POI file, make the four files
        // that the device tests expect in the summary.
        for (GPXImportRoute& route : routes.routes)
            route.exportAsTripFile = true;
        session.setRouteConfiguration(routes);
        GPXWaypointImportConfig waypoints = *session.waypointConfiguration();
        waypoints.exportAsPOI = true;
        session.setWaypointConfiguration(waypoints);
        QVERIFY(!session.trackConfiguration()->tracks.isEmpty());

        // A typed name is one safe file name.
        QQuickItem* name = findShownItem(wizard, "importNameField");
        QVERIFY(name);
        click(wizard, name);
        // Selects the name already in the field, so the typed characters replace it instead of
        // being added to it.
        QTest::keyClick(wizard, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : QStringLiteral("Alps/Days"))
            QTest::keyClick(wizard, c.toLatin1());
        // The field keeps the slash as typed. It is dropped only in the file names, which the
        // summary lists as "AlpsDays.gpx" and "AlpsDays.gpi".
        QTRY_COMPARE(name->property("text").toString(), QStringLiteral("Alps/Days"));
    }

    // The rows of "Files to be created", each as "storage / folder / … / name".
    QStringList listedFiles(QQuickWindow* wizard)
    {
        // The rows are numbered from 0 without gaps, so the first number with no item ends the
        // list. With no rows at all the result is empty.
        QStringList rows;
        for (int i = 0; findItem(wizard, QStringLiteral("outputFilePath_%1").arg(i)); ++i)
            rows.append(textOf(wizard, QStringLiteral("outputFilePath_%1").arg(i)));
        return rows;
    }

    // The rows as paths below the given roots; trip numbers come from the clock when the
    // trips are made, so trips count by folder.
    static QStringList asPaths(const QStringList& rows, bool keepTripNames)
    {
        QStringList paths;
        for (const QString& row : rows) {
            QStringList parts = row.split(QStringLiteral(" / "));
            if (!keepTripNames && parts.last().endsWith(QStringLiteral(".trip")))
                parts.last() = QStringLiteral("*.trip");
            paths.append(parts.join(u'/'));
        }
        paths.sort();
        return paths;
    }

    // Returns null only if no result appears in time. A partial or failed import shows a result as
    // well, so callers check importResultKind themselves.
    QQuickWindow* importAndWait(QQuickWindow* wizard, bool screenshots)
    {
        click(wizard, findShownItem(wizard, "wizardImportButton"));
        // The progress page may be gone before it is seen, so missing it within two seconds only
        // skips the screenshot and does not fail the test.
        if (screenshots && QTest::qWaitFor([&] { return shown(wizard, "wizardImportProgressView"); }, 2000))
            test::saveScreenshot(wizard, QStringLiteral("import-wizard-progress"));
        if (!QTest::qWaitFor([&] { return shown(wizard, "wizardImportResultView"); }, timeout))
            return nullptr;
        return wizard;
    }

    // The counterpart of asPaths for files found on disk: the folder is kept up to its last slash
    // and the name becomes "*.trip". Two trips in one folder stay two equal entries, so the
    // comparison still counts them. Sorting again is needed because the new names may belong
    // elsewhere in the order.
    static QStringList withTripsByPattern(QStringList files)
    {
        for (QString& file : files)
            if (file.endsWith(QStringLiteral(".trip")))
                file = file.left(file.lastIndexOf(u'/') + 1) + QStringLiteral("*.trip");
        files.sort();
        return files;
    }

private slots:
    // Runs once, before the first test and so before any window is opened, since the windows are
    // to use the temporary home.
    void initTestCase()
    {
        wl::test::failOnWarnings();
        wl::test::useWindowHome(m_home);
    }

    void cleanup()
    {
        // Runs after each test, also after one that failed with the wizard still open, so the
        // wizard is closed here before its engine goes.
        if (m_windows && m_windows->window(gpxImportWizardWindowId))
            m_windows->window(gpxImportWizardWindowId)->close();
        // The wizard makes the controls of its pages ahead, between frames: the engine goes
        // once they are made, also after a test that ended meanwhile.
        const bool made = !m_engine || test::finishMaking(*m_engine);
        delete m_engine;
        m_engine = nullptr;
        m_window = nullptr;
        m_navigator.reset();
        // Checked last because a failing QVERIFY returns at once: placed any earlier, it would
        // leave the engine and the navigator to the next test.
        QVERIFY(made);
    }

    // The full run: the names promised in the summary, the progress, the result, the files on the
    // navigator and the trips in the main window are checked against one another.
    void importsIntoTheNavigatorOverMTP()
    {
        test::SimulatedNavigator& navigator = newNavigator();
        // Slow enough uploads for the progress to be seen.
        navigator.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "upload", 150 } } } });
        QVERIFY(openWindow());
        attachNavigator(navigator);
        QQuickWindow* wizard = pressGPXImport();
        QVERIFY(wizard);
        test::saveScreenshot(wizard, QStringLiteral("import-wizard-file-select"));
        walkToTheSummary(wizard, true);
        if (QTest::currentTestFailed())
            return;
        GPXImportWizardViewModel* model = m_launcher->wizard();
        QCOMPARE(model->destination(), QStringLiteral("device"));

        // The exact second used for the trip names cannot be known, so the clock is read on both
        // sides of the listing and any value from the first reading to the second is accepted.
        const quint32 clockBefore = currentDeviceTimestamp();
        const QStringList listed = listedFiles(wizard);
        const quint32 clockAfter = currentDeviceTimestamp();
        QCOMPARE(listed.size(), 4);
        QVERIFY2(listed.contains(QStringLiteral("Internal Storage / GPX / AlpsDays.gpx")), qPrintable(listed.join('\n')));
        QVERIFY(listed.contains(QStringLiteral("Internal Storage / POI / AlpsDays.gpi")));
        // Trip files are named as they will be made: the navigator's clock, in seconds since its
        // epoch, plus the trip's position among the trips; the note says the number is the clock's.
        static const QRegularExpression tripName(QStringLiteral("^Internal Storage / \\.System / Trips / ([0-9]+)\\.trip$"));
        int position = 0;
        for (const QString& entry : listed) {
            const QRegularExpressionMatch match = tripName.match(entry);
            if (!match.hasMatch())
                continue;
            // Takes the trip's position off again to get the clock value. Names ending in 5000 and
            // 5001 at positions 0 and 1 both give 5000. The position advances only for rows that
            // are trips, because the others are skipped above.
            const quint32 clock = match.captured(1).toUInt() - quint32(position++);
            QVERIFY2(clock >= clockBefore && clock <= clockAfter, qPrintable(entry));
        }
        // Two matches show that the check in the loop really ran for both trips; with no trip rows
        // the loop would pass without testing anything.
        QCOMPARE(position, 2);
        QVERIFY(shown(wizard, "outputFilesNote"));
        QCOMPARE(textOf(wizard, "outputFilesNote"), QStringLiteral("A trip file's number comes from the clock when it is written."));
        test::saveScreenshot(wizard, QStringLiteral("import-wizard-summary"));
        // No trips are shown before the import, so the two expected at the end can only come from
        // it.
        QCOMPARE(m_trips->trips()->rowCount(), 0);

        QVERIFY(importAndWait(wizard, true));
        QCOMPARE(model->importResultKind(), QStringLiteral("success"));
        QCOMPARE(textOf(wizard, "importResultTitle"), QStringLiteral("Import complete"));
        QCOMPARE(textOf(wizard, "transferredFilesTitle"), QStringLiteral("Transferred files"));
        QCOMPARE(model->transferredFiles().size(), listed.size());
        test::saveScreenshot(wizard, QStringLiteral("import-wizard-result"));

        // The navigator holds exactly what the summary listed, where it said.
        QStringList onNavigator;
        // GarminDevice.xml was put there by the test and is left out. The rest gets the storage
        // name in front, as the summary's rows have it.
        for (const QString& file : filesBelow(navigator.storagePath()))
            if (!file.startsWith(QStringLiteral("Garmin/")))
                onNavigator.append(QStringLiteral("Internal Storage/") + file);
        QCOMPARE(withTripsByPattern(onNavigator), asPaths(listed, false));
        // The trips read back, one per route.
        const QString trips = navigator.storagePath() + QStringLiteral("/.System/Trips");
        const QStringList tripFiles = QDir(trips).entryList({ QStringLiteral("*.trip") }, QDir::Files);
        QCOMPARE(tripFiles.size(), 2);
        for (const QString& trip : tripFiles) {
            // Parsing the file shows that a readable trip was written, not merely a file with the
            // right ending. Its name must start with the name the fixture's routes share.
            const ParsedTripFile parsed = TripFileParser::parseSummary(test::readFile(trips + u'/' + trip), trip);
            QVERIFY2(parsed.name.startsWith(QStringLiteral("Pass Day")), qPrintable(parsed.name));
        }
        QVERIFY(test::readFile(navigator.storagePath() + QStringLiteral("/GPX/AlpsDays.gpx")).contains("<rte>"));
        QVERIFY(test::readFile(navigator.storagePath() + QStringLiteral("/POI/AlpsDays.gpi")).size() > 0);
        // The main window's trips show what was written, without "Refresh Device".
        QTRY_COMPARE_WITH_TIMEOUT(m_trips->trips()->rowCount(), 2, timeout);

        click(wizard, findShownItem(wizard, "doneButton"));
        QTRY_VERIFY(!wizard->isVisible());
    }

    // A navigator is attached although the files go to the library, so that the test can show at
    // the end that it received none of them.
    void importsIntoTheLibrary()
    {
        test::SimulatedNavigator& navigator = newNavigator();
        QVERIFY(openWindow());
        attachNavigator(navigator);
        QQuickWindow* wizard = pressGPXImport();
        QVERIFY(wizard);
        walkToTheSummary(wizard, false, true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(shown(wizard, "libraryGPXFolderRow"));
        QCOMPARE(textOf(wizard, "libraryGPXFolderText"), QStringLiteral("GPX Files"));
        // Two rows, although walkToTheSummary asked for the routes as trips too: with the library
        // as destination no trip files are listed.
        QCOMPARE(listedFiles(wizard),
            QStringList({ "Library / GPX Files / AlpsDays.gpx", "Library / POI / AlpsDays.gpi" }));
        test::saveScreenshot(wizard, QStringLiteral("import-wizard-summary-library"));
        const QString support = AppFolders::applicationSupport();
        // Taken before the import and checked to be empty afterwards, so that the exact lists
        // compared there cannot contain files left by an earlier test. The folders made next do
        // not count, as only files are listed.
        const QStringList before = filesBelow(support + QStringLiteral("/LibraryGPX"))
            + filesBelow(support + QStringLiteral("/LibraryPOI"));
        // The picker is to offer these folders, so they must exist before its sheet is opened.
        QVERIFY(QDir().mkpath(support + QStringLiteral("/LibraryGPX/Alps")));
        QVERIFY(QDir().mkpath(support + QStringLiteral("/LibraryPOI/Rides")));

        // The GPX files go into a folder picked in the sheet.
        click(wizard, findShownItem(wizard, "chooseGPXFolderButton"));
        QTRY_VERIFY(findShownItem(wizard, "pickerFolder_Alps"));
        test::saveScreenshot(wizard, QStringLiteral("import-wizard-summary-folder-picker"));
        click(wizard, findShownItem(wizard, "pickerFolder_Alps"));
        // "Alps" has no folders inside, so the empty note shows that the picker has moved into it.
        // Pressing Select before that could still choose the root.
        QTRY_VERIFY(findShownItem(wizard, "pickerEmpty"));
        click(wizard, findShownItem(wizard, "pickerSelect"));
        QTRY_VERIFY(!findShownItem(wizard, "libraryFolderPickerSheet"));
        QTRY_COMPARE(textOf(wizard, "libraryGPXFolderText"), QStringLiteral("GPX Files / Alps"));
        // Browsing elsewhere and cancelling changes nothing.
        click(wizard, findShownItem(wizard, "choosePOIFolderButton"));
        QTRY_VERIFY(findShownItem(wizard, "pickerFolder_Rides"));
        click(wizard, findShownItem(wizard, "pickerFolder_Rides"));
        QTRY_VERIFY(findShownItem(wizard, "pickerEmpty"));
        click(wizard, findShownItem(wizard, "pickerCancel"));
        QTRY_VERIFY(!findShownItem(wizard, "libraryFolderPickerSheet"));
        QCOMPARE(textOf(wizard, "libraryPOIFolderText"), QStringLiteral("POI"));
        // No target folder stands for the root of the library's POI files, which is why the text
        // beside it is just "POI".
        QVERIFY(!m_launcher->wizard()->session()->libraryPOITargetFolder());
        // The sheet opens again at the session's choice, the root.
        click(wizard, findShownItem(wizard, "choosePOIFolderButton"));
        QTRY_VERIFY(findShownItem(wizard, "pickerFolder_Rides"));
        // Selecting without opening a folder chooses the root, and the session must still hold no
        // target folder rather than an empty path.
        click(wizard, findShownItem(wizard, "pickerSelect"));
        QTRY_VERIFY(!findShownItem(wizard, "libraryFolderPickerSheet"));
        QVERIFY(!m_launcher->wizard()->session()->libraryPOITargetFolder());
        const QStringList listed = listedFiles(wizard);
        QCOMPARE(listed, QStringList({ "Library / GPX Files / Alps / AlpsDays.gpx", "Library / POI / AlpsDays.gpi" }));

        QVERIFY(importAndWait(wizard, false));
        QCOMPARE(m_launcher->wizard()->importResultKind(), QStringLiteral("success"));
        QCOMPARE(textOf(wizard, "transferredFilesTitle"), QStringLiteral("Written to Library"));
        QCOMPARE(filesBelow(support + QStringLiteral("/LibraryGPX")), QStringList({ "Alps/AlpsDays.gpx" }));
        QCOMPARE(filesBelow(support + QStringLiteral("/LibraryPOI")), QStringList({ "AlpsDays.gpi" }));
        QVERIFY(before.isEmpty());
        // Nothing of it went to the navigator.
        QVERIFY(!QFileInfo::exists(navigator.storagePath() + QStringLiteral("/GPX")));
        click(wizard, findShownItem(wizard, "doneButton"));
        QTRY_VERIFY(!wizard->isVisible());
        // The home folder is shared, so the library folders are removed again for the tests that
        // follow.
        QDir(support + QStringLiteral("/LibraryGPX")).removeRecursively();
        QDir(support + QStringLiteral("/LibraryPOI")).removeRecursively();
    }

    // The same import with an ordinary folder in the navigator's layout instead of a simulated
    // device. The device file, trips folder and reference data are in place before the volume is
    // loaded.
    void importsOntoAMountedVolume()
    {
        QTemporaryDir volume;
        QVERIFY(QDir().mkpath(volume.filePath(QStringLiteral("Garmin"))));
        test::writeFile(volume.filePath(QStringLiteral("Garmin/GarminDevice.xml")), deviceXML());
        QVERIFY(QDir().mkpath(volume.filePath(QStringLiteral(".System/Trips"))));
        storeReferenceData();
        QVERIFY(openWindow());
        // The count is read before loading, so the wait below ends only when this load has been
        // handled and not because of a change counted earlier.
        const int handled = test::handledSourceChanges(m_window);
        m_trips->loadVolume(QUrl::fromLocalFile(volume.path()));
        QTRY_VERIFY_WITH_TIMEOUT(test::handledSourceChanges(m_window) > handled, timeout);
        QQuickWindow* wizard = pressGPXImport();
        QVERIFY(wizard);
        walkToTheSummary(wizard, false);
        if (QTest::currentTestFailed())
            return;
        const QStringList listed = listedFiles(wizard);
        QCOMPARE(listed.size(), 4);

        QVERIFY(importAndWait(wizard, false));
        // Written with QVERIFY2 so that a failure prints the import's own error text, which a
        // comparison of the two kinds would not show.
        QVERIFY2(m_launcher->wizard()->importResultKind() == QStringLiteral("success"),
            qPrintable(m_launcher->wizard()->importResultError()));
        QStringList onVolume;
        for (const QString& file : filesBelow(volume.path()))
            if (!file.startsWith(QStringLiteral("Garmin/")))
                onVolume.append(QStringLiteral("Internal Storage/") + file);
        // The summary names the storage of a mounted volume "Internal Storage" as well, so the
        // same prefix and comparison serve as over MTP.
        QCOMPARE(withTripsByPattern(onVolume), asPaths(listed, false));
        QTRY_COMPARE_WITH_TIMEOUT(m_trips->trips()->rowCount(), 2, timeout);
        click(wizard, findShownItem(wizard, "doneButton"));
        QTRY_VERIFY(!wizard->isVisible());
    }

    // The navigator refuses the POI file while the window runs: the result names it, and
    // Retry, once the navigator takes it again, sends it and nothing else.
    void anUploadFailingHalfWayIsRetried()
    {
        test::SimulatedNavigator& navigator = newNavigator();
        QVERIFY(openWindow());
        attachNavigator(navigator);
        QQuickWindow* wizard = pressGPXImport();
        QVERIFY(wizard);
        walkToTheSummary(wizard, false);
        if (QTest::currentTestFailed())
            return;
        GPXImportWizardViewModel* model = m_launcher->wizard();

        // Set only now, after the navigator was loaded and the summary reached, so nothing but the
        // import meets the fault. The pattern matches the POI file alone, which leaves three of
        // the four files to succeed.
        navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "*.gpi" } } });
        navigator.write();
        QVERIFY(importAndWait(wizard, false));
        QCOMPARE(model->importResultKind(), QStringLiteral("partialSuccess"));
        QCOMPARE(textOf(wizard, "importResultTitle"), QStringLiteral("Import partially completed"));
        QCOMPARE(textOf(wizard, "failedFilesDisclosure"), QStringLiteral("▸ Failed files (1)"));
        click(wizard, findShownItem(wizard, "failedFilesDisclosure"));
        QTRY_COMPARE(textOf(wizard, "failedFileName_0"), QStringLiteral("AlpsDays.gpi"));
        QVERIFY(!textOf(wizard, "failedFileError_0").isEmpty());
        QCOMPARE(model->transferredFiles().size(), 3);
        QVERIFY(shown(wizard, "retryImportButton"));
        test::saveScreenshot(wizard, QStringLiteral("import-wizard-result-partial"));
        QVERIFY(!QFileInfo::exists(navigator.storagePath() + QStringLiteral("/POI/AlpsDays.gpi")));

        // An empty object takes the fault away again, and write() passes the change on to the
        // running navigator.
        navigator.setFaults(QJsonObject {});
        navigator.write();
        // Without the log of the first run, the operations read below are those of the retry only.
        QFile::remove(navigator.root() + QStringLiteral("/operations.log"));
        click(wizard, findShownItem(wizard, "retryImportButton"));
        // The result page of the first run may still be on show when this wait begins, so the page
        // alone proves nothing; the kind must have changed from partialSuccess to success too.
        QTRY_VERIFY_WITH_TIMEOUT(
            shown(wizard, "wizardImportResultView") && model->importResultKind() == QStringLiteral("success"), timeout);
        QStringList uploaded;
        for (const QJsonObject& entry : navigator.operations(QStringLiteral("upload")))
            uploaded.append(entry.value(QStringLiteral("name")).toString());
        QCOMPARE(uploaded, QStringList({ "AlpsDays.gpi" }));
        // Still two: trips sent a second time would have got new numbers from the clock and
        // appeared as additional files.
        QCOMPARE(QDir(navigator.storagePath() + QStringLiteral("/.System/Trips")).entryList(QDir::Files).size(), 2);
        // The result covers both runs: three files from the first and one from the retry.
        QCOMPARE(model->transferredFiles().size(), 4);
        QVERIFY(QFileInfo::exists(navigator.storagePath() + QStringLiteral("/POI/AlpsDays.gpi")));
        click(wizard, findShownItem(wizard, "doneButton"));
        QTRY_VERIFY(!wizard->isVisible());
    }

    // A navigator without its reference data, over MTP or on a mounted volume: "Prepare
    // Device for Import" reads them from that navigator, and the wizard opens for it.
    void preparesTheNavigatorFromTheSheet_data()
    {
        QTest::addColumn<bool>("overMTP");
        QTest::newRow("MTP") << true;
        QTest::newRow("volume") << false;
    }

    // The two rows differ only in how files are put in place and how the device is loaded. The
    // simulated navigator is made for both but activated only for MTP.
    void preparesTheNavigatorFromTheSheet()
    {
        QFETCH(bool, overMTP);
        test::SimulatedNavigator& navigator = newNavigator();
        QTemporaryDir volume;
        const QString root = overMTP ? navigator.storagePath() : volume.path();
        const QString sqlite = root + QStringLiteral("/.System/SQlite");
        QVERIFY(QDir().mkpath(sqlite));
        // The two databases hold the same kinds of data that storedData gives the other tests
        // ready-made: when the avoidances changed, and a vehicle profile.
        test::buildDatabase(sqlite + QStringLiteral("/settings.db"),
            QStringLiteral("CREATE TABLE data_number (context TEXT, name TEXT, value INTEGER);"
                           "INSERT INTO data_number VALUES ('None', 'AvoidancesChanged', 1081234567);"));
        // The active vehicle refers to the one profile by its id, 3; the two inserts must keep
        // agreeing.
        test::buildDatabase(sqlite + QStringLiteral("/vehicle_profile.db"),
            QStringLiteral("CREATE TABLE vehicle_profile (vehicle_id INTEGER, truck_type INTEGER, name TEXT, "
                           "guid_data BLOB, vehicle_type INTEGER, transport_mode INTEGER, "
                           "adventurous_route_mode INTEGER);"
                           "CREATE TABLE active_vehicle (vehicle_id INTEGER);"
                           "INSERT INTO vehicle_profile VALUES (3, 1, 'Tiger', x'00112233445566778899AABBCCDDEEFF', "
                           "1, 2, 3);"
                           "INSERT INTO active_vehicle VALUES (3);"));
        // Paths are relative to the storage root in both cases. On a volume the parent folders are
        // made first, because writing a file does not create them.
        const auto put = [&](const QString& relativePath, const QByteArray& bytes) {
            if (overMTP) {
                navigator.addFile(relativePath, bytes);
                return;
            }
            QDir().mkpath(QFileInfo(volume.filePath(relativePath)).path());
            test::writeFile(volume.filePath(relativePath), bytes);
        };
        put(QStringLiteral(".System/Trips/Ride.trip"),
            test::readFile(test::fixturePath(QStringLiteral("trip/xt2-two-points~hand.trip"))));
        put(QStringLiteral("Garmin/GarminDevice.xml"), deviceXML());
        if (overMTP)
            navigator.activate();
        // Earlier tests stored reference data for this same device id. They are removed so that
        // the sheet appears; otherwise the wizard would open at once. The path is kept to check
        // below that the data were written again.
        const std::optional<QString> folder = ReferenceTripManager::shared().deviceDirectory(deviceId);
        QVERIFY(folder);
        QDir(*folder).removeRecursively();

        QVERIFY(openWindow());
        if (overMTP) {
            QVERIFY(test::loadOverMTP(m_window, m_trips, timeout));
        } else {
            const int handled = test::handledSourceChanges(m_window);
            m_trips->loadVolume(QUrl::fromLocalFile(volume.path()));
            QTRY_VERIFY_WITH_TIMEOUT(test::handledSourceChanges(m_window) > handled, timeout);
        }
        // Clicked directly and not through pressGPXImport, which waits for the wizard: here the
        // sheet has to come first.
        click(m_window, findShownItem(m_window, QStringLiteral("gpxImportButton")));
        QTRY_VERIFY_WITH_TIMEOUT(m_launcher->showAcquireReferenceSheet(), timeout);
        QQuickItem* extract = nullptr;
        // The assignment inside the macro is evaluated again at each try, so the pointer holds the
        // button as soon as it is shown.
        QTRY_VERIFY((extract = findShownItem(m_window, QStringLiteral("extractDeviceDataButton"))));
        QSignalSpy presented(m_launcher, &GPXImportLauncher::wizardPresented);
        click(m_window, extract);
        QQuickItem* proceed = nullptr;
        // If the button to continue never comes, the failure prints the error message shown in the
        // sheet.
        QTRY_VERIFY2_WITH_TIMEOUT((proceed = findShownItem(m_window, QStringLiteral("continueToImportButton"))),
            qPrintable(test::shownText(m_window, QStringLiteral("extractionErrorMessage"))), timeout);
        QCOMPARE(test::shownText(m_window, QStringLiteral("extractionSuccessTitle")),
            QStringLiteral("Device Data Extracted"));
        QVERIFY(QFileInfo::exists(*folder + QStringLiteral("/device_data.json")));
        // Nothing was written to the navigator.
        QCOMPARE(navigator.operations(QStringLiteral("upload")).size(), 0);
        if (overMTP)
            test::saveScreenshot(m_window, QStringLiteral("import-prepare-device-done"));

        click(m_window, proceed);
        QTRY_VERIFY_WITH_TIMEOUT(!presented.isEmpty(), timeout);
        QQuickWindow* wizard = m_windows->window(gpxImportWizardWindowId);
        QVERIFY(wizard && QTest::qWaitForWindowExposed(wizard));
        // The wizard must have opened for the device just prepared, and the warning about missing
        // reference data must be gone.
        QCOMPARE(m_launcher->wizard()->session()->deviceIdentity()->deviceId, deviceId);
        QVERIFY(!m_launcher->wizard()->showsReferenceTripWarning());
        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }

    // Closing the main window while the wizard is open ends the application: the wizard
    // closes with it and its run is cancelled.
    void closingTheMainWindowClosesTheWizard()
    {
        // No navigator is attached: the wizard opens without a device too, and only the closing
        // matters here.
        QVERIFY(openWindow());
        QQuickWindow* wizard = pressGPXImport();
        QVERIFY(wizard);
        // Holding the session keeps it alive after the wizard lets go of it. Otherwise a new
        // session could be given the same address, and the comparison at the end could not tell
        // the two apart.
        const std::shared_ptr<GPXImportSession> run = m_launcher->wizard()->session();
        const QString leftover = m_home.filePath(QStringLiteral("wizard-temporary.gpx"));
        test::writeFile(leftover, "<gpx/>");
        // Registers a file with the session as one of its temporary files. That it is gone after
        // closing shows that the run was cleaned up and not just hidden.
        run->setTemporaryFileURLs({ QUrl::fromLocalFile(leftover) });
        m_window->close();
        QTRY_VERIFY(!wizard->isVisible());
        QVERIFY(!m_window->isVisible());
        QVERIFY(!QFile::exists(leftover));
        // The wizard has put another session, or none, in place of the cancelled one.
        QVERIFY(m_launcher->wizard()->session() != run);
        // No window is left to keep the application running.
        for (QWindow* window : QGuiApplication::topLevelWindows())
            QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
    }
};

// The class is declared in a source file and not in a header, so the moc file has to be included
// at the end for its meta-object code to be built.
QTEST_MAIN(GPXImportWizardStepsTest)
#include "tst_GPXImportWizardSteps.moc"
