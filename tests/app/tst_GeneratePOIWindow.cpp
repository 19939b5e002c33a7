// The "Generate POI File" window opened from the running main window with a simulated zumo
// XT2 attached over MTP: a GPX file chosen, two rows and a bulk option edited, the file
// generated onto the navigator and into the library (read back), the window closed during
// a generation, an upload refused by the navigator, and the POI lists refreshed only where
// their source is still the one written to.
#include "app/AppState.h"
#include "app/AreaSwitcher.h"
#include "app/GeneratePOILauncher.h"
#include "app/MainWindowAreas.h"
#include "app/WindowManager.h"
#include "formats/gpi/GPIFileParser.h"
#include "formats/poi/POIPackageStore.h"
#include "model/GeneratePOISession.h"
#include "platform/AppFolders.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/librarypoi/LibraryPOIAreaController.h"
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"
#include "screens/librarypoi/POIAreaController.h"
#include "screens/librarypoi/POIListViewModel.h"
#include "screens/poi/GeneratePOIWindowController.h"
#include "screens/poi/GeneratePOIWindowViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "symbols/IconSet.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/screens/poi/GatedSpeech.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <QCoro/QCoroSignal>

using namespace wl;
using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::shownText;

using wl::test::SpeechGate;

namespace {

// QCoro starts a task as soon as it is called, so the count goes up at the call itself, awaited or
// not. The counter is a bare pointer and must outlive whoever holds the hook.
QCoro::Task<> countCall(int* counter)
{
    ++*counter;
    co_return;
}

QString textOf(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findItem(window, name);
    return item ? item->property("text").toString() : QStringLiteral("<none: %1>").arg(name);
}

// A dialog of the window (a popup, not an item of it).
QObject* popup(QQuickWindow* window, const QString& name)
{
    // Stands in for a popup that is not found, so callers can read properties without a null
    // check. Its unknown properties convert to false: an absent popup reads as neither opened nor
    // visible.
    static QObject none;
    QObject* found = window->findChild<QObject*>(name);
    return found ? found : &none;
}

// True only for an item that findShownItem returns; its negation therefore covers both an item
// that is hidden and one that was never created.
bool shown(QQuickWindow* window, const QString& name)
{
    return findShownItem(window, name) != nullptr;
}

// Gives four entries, which the tests address by position: 0 Hut, 1 Pass, 2 Lake, 3 the route
// point R1. Hut has a symbol the navigator knows, Pass has none and Lake has one it does not know.
// Changing the order or the number of points breaks the indexes and the counts below.
const char* rideGPX = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                      "<wpt lat=\"47.25\" lon=\"11.5\"><name>Hut</name><sym>Anchor</sym></wpt>\n"
                      "<wpt lat=\"47.5\" lon=\"11.75\"><name>Pass</name></wpt>\n"
                      "<wpt lat=\"46.75\" lon=\"10.5\"><name>Lake</name><sym>Biergarten</sym></wpt>\n"
                      "<rte><name>Loop</name><rtept lat=\"47\" lon=\"11\"><name>R1</name></rtept></rte>\n"
                      "</gpx>\n";

} // namespace

// Each test that needs a window opens its own main window and navigator, and cleanup() takes both
// down again. The two temporary folders serve the whole run, so library packages written by one
// test are still there in the next; the tests write to different paths to stay apart.
class GeneratePOIWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Becomes TMPDIR in initTestCase(), so that temporaryFiles() sees what this run leaves behind
    // and nothing of other programs.
    QTemporaryDir m_tmp;
    // Deleted in cleanup(). The window and the pointers below it are only borrowed from it:
    // openMainWindowWithNavigator() looks them up anew for each test, and they are not to be used
    // once the engine is gone.
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    TripListViewModel* m_trips = nullptr;
    GeneratePOILauncher* m_launcher = nullptr;
    WindowManager* m_windows = nullptr;
    // Has to live longer than the engine, whose window may still be talking to it while it is torn
    // down.
    std::unique_ptr<test::SimulatedNavigator> m_navigator;

    QString gpxFile() const { return m_home.filePath(QStringLiteral("rides/Alps Ride.gpx")); }

    // The navigator gets its POI folder and its device description before it is activated, and is
    // active before the main window opens, so the window meets a complete device. The last check
    // makes sure that the trips really came over MTP and not from some other source.
    void openMainWindowWithNavigator()
    {
        m_navigator = std::make_unique<test::SimulatedNavigator>();
        m_navigator->addFolder(QStringLiteral("POI"));
        m_navigator->addFile(QStringLiteral("Garmin/GarminDevice.xml"),
            test::readFile(test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
        m_navigator->activate();
        m_engine = new QQmlApplicationEngine(this);
        m_window = wl::test::openMainWindow(*m_engine);
        QVERIFY(m_window);
        m_trips = m_window->findChild<TripListViewModel*>(QStringLiteral("tripListViewModel"));
        m_launcher = m_window->findChild<GeneratePOILauncher*>(QStringLiteral("generatePOILauncher"));
        m_windows = m_window->findChild<WindowManager*>(QStringLiteral("windowManager"));
        QVERIFY(m_trips && m_launcher && m_windows);
        QVERIFY(test::loadOverMTP(m_window, m_trips));
        QCOMPARE(m_trips->activeSourceKind(), QStringLiteral("mtp"));
    }

    // The main window's entry: its QML function, as a button of the POI lists calls it.
    QQuickWindow* openFromMainWindow(const QString& target, const QStringList& folder = {})
    {
        // The spy is set up before the call, since the signal may already come while the QML
        // function runs.
        QSignalSpy presented(m_launcher, &GeneratePOILauncher::windowPresented);
        QObject* content = m_window->findChild<QObject*>(QStringLiteral("contentView"));
        // Failures are returned as null and not checked here: QVERIFY leaves with a plain return,
        // which a function with a result cannot use. The callers verify the window, which also
        // ends their test.
        if (!content)
            return nullptr;
        // Arguments of a QML function without types are QVariants, so the string and the folder
        // list are both wrapped. An empty folder list stands for the root of the library's POI
        // area.
        QMetaObject::invokeMethod(content, "openGeneratePOIWindow", Q_ARG(QVariant, target),
            Q_ARG(QVariant, QVariant::fromValue(folder)));
        // wait() only notices a new emission; if the signal has already come it would run into its
        // timeout, hence the look at isEmpty() first.
        if (presented.isEmpty() && !presented.wait(5000))
            return nullptr;
        QQuickWindow* window = m_windows->window(generatePOIWindowId);
        return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }

    // "Select GPX File…" and the window's open panel.
    void chooseGPX(QQuickWindow* window)
    {
        auto* chooser = window->findChild<DialogFileChooser*>(QStringLiteral("generatePOIFileChooser"));
        QVERIFY(chooser);
        click(window, findShownItem(window, QStringLiteral("selectGPXFileButton")));
        // The answer may only be given once the click has got through to the chooser and it is
        // waiting for one.
        QTRY_VERIFY(chooser->isWaiting());
        chooser->accept(QUrl::fromLocalFile(gpxFile()));
        // The file is read after the panel has closed, so the rows appear some time later; the
        // entry area is the sign that loading is over.
        QTRY_VERIFY_WITH_TIMEOUT(shown(window, QStringLiteral("entryArea")), 10000);
        QCOMPARE(textOf(window, QStringLiteral("sourceFileName")), QStringLiteral("Alps Ride.gpx"));
    }

    // The field is clicked and must have the focus before any key is sent, or the keys would go
    // elsewhere. Selecting all first makes the typed text replace the old value: "250" must not
    // end up appended to the distance already there.
    void typeInto(QQuickWindow* window, const QString& name, const QString& text)
    {
        QQuickItem* field = findShownItem(window, name);
        QVERIFY2(field, qPrintable(name));
        click(window, field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keySequence(window, QKeySequence::SelectAll);
        test::typeText(window, text);
    }

    // The lists' reloads, counted; the library area shows its root folder.
    void countRefreshes(int* deviceReloads, int* libraryReloads)
    {
        // The three hooks are the reload of the navigator's list, the folder the library area is
        // showing, and the reload of the library's list. The middle one decides whether a package
        // written to the library concerns the list on view. The counters are locals of the test,
        // so the hooks are good only while it runs.
        m_launcher->setRefreshHooks(POIListRefreshHooks { [deviceReloads] { return countCall(deviceReloads); },
            [] { return QStringList(); }, [libraryReloads] { return countCall(libraryReloads); } });
    }

    // Asked of the view model each time and not kept, because opening the window again begins a
    // fresh session.
    GeneratePOISession* session() const { return m_launcher->viewModel()->session(); }
    // The index counts all entries of the session, including those the table hides, so it can
    // differ from the table's row. It must be in range, as at() does not tolerate anything else.
    const GeneratePOIEntry& entry(int i) const { return session()->entries().at(i); }

    // Lists the files, hidden ones too, at any depth below the "Wanderloom-*" folders. A folder
    // that is left behind empty does not count.
    QStringList temporaryFiles() const
    {
        QStringList files;
        for (const QString& folder : QDir(m_tmp.path()).entryList({ QStringLiteral("Wanderloom-*") }, QDir::Dirs)) {
            QDirIterator it(QDir(m_tmp.path()).filePath(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                files.append(it.next());
        }
        return files;
    }

private slots:
    void initTestCase()
    {
        // The home, TMPDIR and the GPX file are set up before the first window opens, so no part
        // of the application gets to see the real folders of the user.
        wl::test::failOnWarnings();
        wl::test::useWindowHome(m_home);
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        QDir().mkpath(QFileInfo(gpxFile()).path());
        test::writeFile(gpxFile(), rideGPX);
    }

    void cleanup()
    {
        // Qt Test calls this after every test, failed ones included. The engine goes first and the
        // navigator after it. A test that opened no window leaves both null, which is harmless
        // here.
        delete m_engine;
        m_engine = nullptr;
        m_window = nullptr;
        m_navigator.reset();
    }

    void everyIconOfTheWindowExists()
    {
        // The list is kept by hand: an icon newly used in the window has to be added. The name
        // serves as the failure message, which tells at once which icon is missing.
        for (const char* name : { "doc.text", "xmark.circle.fill", "mappin.circle", "tv", "sdcard", "externaldrive",
                 "books.vertical", "square.and.arrow.down", "photo", "waveform", "exclamationmark.triangle.fill" })
            QVERIFY2(IconSet::iconURL(QString::fromLatin1(name)), name);
    }

    // Generates twice from one main window, first onto the navigator and then into a library
    // folder. The counters and the signal spy run on through both, so the second half looks at the
    // second emission and at totals.
    void generatesOntoTheNavigatorAndIntoTheLibrary()
    {
        openMainWindowWithNavigator();
        int deviceReloads = 0;
        int libraryReloads = 0;
        countRefreshes(&deviceReloads, &libraryReloads);

        QQuickWindow* window = openFromMainWindow(QStringLiteral("device"));
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Generate POI File"));
        QCOMPARE(window->width(), 1320);
        QCOMPARE(window->height(), 720);
        QCOMPARE(window->minimumWidth(), 1060);
        QCOMPARE(window->minimumHeight(), 680);
        // Nothing chosen yet: the source row's two parts, no options, the empty state.
        QVERIFY(shown(window, QStringLiteral("selectGPXFileButton")));
        QCOMPARE(textOf(window, QStringLiteral("dropHint")), QStringLiteral("or drag a .gpx file here"));
        QVERIFY(!shown(window, QStringLiteral("optionsGrid")));
        QVERIFY(shown(window, QStringLiteral("emptyState")));
        // Without a file there is nothing to write, so the button is present but disabled.
        QVERIFY(!findItem(window, QStringLiteral("generateButton"))->isEnabled());
        test::saveScreenshot(window, QStringLiteral("generate-poi-empty"));

        chooseGPX(window);
        QVERIFY(shown(window, QStringLiteral("optionsGrid")));
        // The target given at opening is already chosen; nobody has clicked the picker.
        QVERIFY(findItem(window, QStringLiteral("target_device"))->property("checked").toBool());
        QCOMPARE(textOf(window, QStringLiteral("targetCaption")), QStringLiteral("Writes a .gpi file to the device."));
        QVERIFY(shown(window, QStringLiteral("pointsRow"))); // waypoints and a route point
        // Three rows for four entries: the route point is held by the session but is not among the
        // rows shown at first.
        QCOMPARE(m_launcher->controller()->table()->rowCount(), 3);
        test::saveScreenshot(window, QStringLiteral("generate-poi-loaded"));
        QCOMPARE(textOf(window, QStringLiteral("entryColumnTitle_1")), QStringLiteral("Name"));
        // Rows are created a little after the entry area is shown, so the first look into one has
        // to wait. Positions have five decimals: 47.25 becomes "47.25000".
        QTRY_COMPARE(textOf(window, QStringLiteral("position_0")), QStringLiteral("47.25000, 11.50000"));
        QCOMPARE(textOf(window, QStringLiteral("symbolLabel_0")), QStringLiteral("Anchor"));
        // The lake's symbol is none of the navigator's: the window says what it became.
        QCOMPARE(textOf(window, QStringLiteral("symbolLabel_2")), QStringLiteral("Flag, Blue"));
        QVERIFY(shown(window, QStringLiteral("unknownSymbolsNotice")));
        QCOMPARE(textOf(window, QStringLiteral("unknownSymbolsNoticeText")),
            QStringLiteral("Symbol \"Biergarten\" became \"Flag, Blue\": the navigator does not know it."));
        QQuickItem* notice = findShownItem(window, QStringLiteral("unknownSymbolsNoticeText"));
        // The implicit width is what the text needs on a single line. If it is no larger than the
        // real width, the notice is neither cut off nor wrapped.
        QVERIFY(notice->implicitWidth() <= notice->width());

        // Two rows: a new name, and an alert switched on; then one distance for all.
        typeInto(window, QStringLiteral("nameField_1"), QStringLiteral("Summit"));
        // Renames Pass, the second waypoint. The edit is checked in the session, which is what
        // gets written, and not only in the field.
        QTRY_COMPARE(entry(1).name, QStringLiteral("Summit"));
        click(window, findShownItem(window, QStringLiteral("alertCheck_2")));
        QTRY_VERIFY(entry(2).proximityAlertEnabled);
        // The click on Lake's check box must leave the other row as it was.
        QVERIFY(!entry(1).proximityAlertEnabled);
        click(window, findShownItem(window, QStringLiteral("bulkEditButton")));
        QTRY_VERIFY(shown(window, QStringLiteral("changeDistanceItem")));
        click(window, findShownItem(window, QStringLiteral("changeDistanceItem")));
        // "opened" turns true only when the opening transition has ended, so the field is in its
        // final place when it is clicked.
        QTRY_VERIFY(popup(window, QStringLiteral("distanceAlert"))->property("opened").toBool());
        typeInto(window, QStringLiteral("alertTextField"), QStringLiteral("250"));
        test::saveScreenshot(window, QStringLiteral("generate-poi-distance"));
        click(window, findShownItem(window, QStringLiteral("alertButton_Apply")));
        // The bulk change reaches the rows on view only: Hut and Lake go to 250, while R1 at index
        // 3 keeps its 500.
        QTRY_COMPARE(entry(0).proximityAlertDistanceMeters, 250);
        QCOMPARE(entry(2).proximityAlertDistanceMeters, 250);
        QCOMPARE(entry(3).proximityAlertDistanceMeters, 500); // the hidden route point
        // "visible" stays true until the closing transition is over. Waiting for it to turn false
        // keeps the fading dialog from catching the next clicks.
        QTRY_VERIFY(!popup(window, QStringLiteral("distanceAlert"))->property("visible").toBool());
        test::saveScreenshot(window, QStringLiteral("generate-poi-rows"));

        // Generate: the window closes, the file is on the navigator, the lists are refreshed.
        QSignalSpy refreshed(m_launcher, &GeneratePOILauncher::refreshFinished);
        QVERIFY(findItem(window, QStringLiteral("generateButton"))->isEnabled());
        // The spy above must exist before this click, since the refresh may finish before or after
        // the window is seen to close.
        click(window, findShownItem(window, QStringLiteral("generateButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
        // The simulated storage is a folder on disk, so the result is looked up there directly.
        // The file takes the name of its source: "Alps Ride.gpx" gives "Alps Ride.gpi".
        const QString written = m_navigator->storagePath() + QStringLiteral("/POI/Alps Ride.gpi");
        QVERIFY(QFile::exists(written));
        const QList<ParsedPOIWaypoint> points
            = GPIFileParser::parseWaypoints(test::readFile(written), POISymbolBitmapCache::Scope {}).waypoints;
        // R1 was hidden and is not written, which leaves three of the four entries.
        QCOMPARE(points.size(), 3);
        QStringList names;
        for (const ParsedPOIWaypoint& point : points)
            names.append(point.name);
        // Sorted because the order of points inside the file is not what is tested here.
        names.sort();
        QCOMPARE(names, (QStringList { QStringLiteral("Hut"), QStringLiteral("Lake"), QStringLiteral("Summit") }));
        for (const ParsedPOIWaypoint& point : points) {
            // Lake is the one point whose alert was switched on, so its distance of 250 must be
            // found in the file.
            if (point.name == u"Lake")
                QCOMPARE(point.proximityDistanceMeters, std::optional<quint16>(250));
        }
        QTRY_COMPARE(refreshed.size(), 1);
        // The signal's first value tells whether the navigator's list was reloaded, the second
        // whether the library's was. Both hold here: the navigator is still attached and the
        // library area shows the root.
        QCOMPARE(refreshed.at(0).at(0).toBool(), true);
        QCOMPARE(refreshed.at(0).at(1).toBool(), true);
        QCOMPARE(deviceReloads, 1);

        // Into the library, in a folder of the POI area: a package, read back.
        window = openFromMainWindow(QStringLiteral("library"), { QStringLiteral("Alps") });
        QVERIFY(window);
        QVERIFY(shown(window, QStringLiteral("selectGPXFileButton"))); // a fresh session
        chooseGPX(window);
        // The target and the folder passed at opening reach the new session: the folder list with
        // "Alps" is shown as "POI / Alps" and can be reset.
        QTRY_VERIFY(findItem(window, QStringLiteral("target_library"))->property("checked").toBool());
        QCOMPARE(textOf(window, QStringLiteral("libraryFolderButton")), QStringLiteral("POI / Alps"));
        QVERIFY(shown(window, QStringLiteral("resetLibraryFolderButton")));
        test::saveScreenshot(window, QStringLiteral("generate-poi-library"));
        click(window, findShownItem(window, QStringLiteral("generateButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
        const QString package = AppFolders::applicationSupport() + QStringLiteral("/LibraryPOI/Alps/Alps Ride.wlpoi");
        // A library package is a folder, not a single file, so mere existence would prove too
        // little.
        QVERIFY(QFileInfo(package).isDir());
        // Loading is a coroutine; awaitTask() waits for it and hands back the plain result.
        const POIPackage read = test::awaitTask(POIPackageStore::shared().load(QUrl::fromLocalFile(package)));
        QCOMPARE(read.waypoints.size(), 3);
        // The library area showed its root, not the folder written to: it is left alone.
        QTRY_COMPARE(refreshed.size(), 2);
        // The navigator's list is reloaded even though this package went into the library, as its
        // source has not changed.
        QCOMPARE(refreshed.at(1).at(0).toBool(), true);
        QCOMPARE(refreshed.at(1).at(1).toBool(), false);
        // Still 1: that reload came from the first generation, and this one added none.
        QCOMPARE(libraryReloads, 1);
    }

    // Closed during a generation: nothing is written, the sounds are gone.
    void closingDuringAGenerationLeavesNoTemporaryFiles()
    {
        openMainWindowWithNavigator();
        // Holds the speech back until open() is called, which keeps the generation running for as
        // long as the test needs to look at it and close the window.
        SpeechGate gate;
        QStringList made;
        m_launcher->viewModel()->setSpeechRenderer([&gate, &made](QString) { return wl::test::gatedSpeech(&gate, &made); });
        QQuickWindow* window = openFromMainWindow(QStringLiteral("device"));
        QVERIFY(window);
        chooseGPX(window);
        // Speech is offered for tour guides, so the file type has to be changed before the check
        // box appears.
        click(window, findShownItem(window, QStringLiteral("fileType_tourGuide")));
        QTRY_VERIFY(shown(window, QStringLiteral("autoGenerateTTSCheck")));
        click(window, findShownItem(window, QStringLiteral("autoGenerateTTSCheck")));
        QTRY_VERIFY(session()->autoGenerateTTS());
        QTRY_COMPARE(textOf(window, QStringLiteral("entryColumnTitle_5")), QStringLiteral("Image"));
        click(window, findShownItem(window, QStringLiteral("generateButton")));
        QTRY_VERIFY(session()->isGenerating());
        QTRY_VERIFY(shown(window, QStringLiteral("progressLine")));
        QVERIFY(!findItem(window, QStringLiteral("generateButton"))->isEnabled());
        // Cancel is disabled as well during a generation, so closing the window itself is the way
        // out that is tested.
        QVERIFY(!findItem(window, QStringLiteral("cancelButton"))->isEnabled());
        // One speech has begun and is stuck at the gate; the next rows wait behind it.
        QCOMPARE(made.size(), 1);
        test::saveScreenshot(window, QStringLiteral("generate-poi-generating"));

        window->close();
        QTRY_VERIFY(!window->isVisible());
        // Checked without waiting: when the window has gone, the generation must already have been
        // given up.
        QVERIFY(!session()->isGenerating());
        // Opened only after the window has closed, so that the held speech finishes with nobody
        // left to use its sound. Its file has to be removed even then, which may take a moment.
        gate.open();
        QTRY_COMPARE(temporaryFiles(), QStringList());
        // Still one: no speech was started for the remaining rows after the window closed.
        QCOMPARE(made.size(), 1);
        QVERIFY(!QFile::exists(m_navigator->storagePath() + QStringLiteral("/POI/Alps Ride.gpi")));
    }

    // The navigator refuses the upload while the window is open: a clear error in the
    // window, no file (half or whole) on the navigator, the window and its rows stay.
    void aRefusedUploadShowsAnErrorAndLeavesNoHalfFile()
    {
        openMainWindowWithNavigator();
        QQuickWindow* window = openFromMainWindow(QStringLiteral("device"));
        QVERIFY(window);
        chooseGPX(window);
        // Set only after the rows are loaded and limited to "*.gpi", so connecting and reading are
        // not disturbed and just the upload meets the fault.
        m_navigator->setFaults(QJsonObject { { "uploadFails", QJsonArray { "*.gpi" } } });
        m_navigator->write();
        click(window, findShownItem(window, QStringLiteral("generateButton")));
        QTRY_VERIFY_WITH_TIMEOUT(popup(window, QStringLiteral("errorAlert"))->property("opened").toBool(),
            20000);
        const QString message = textOf(window, QStringLiteral("alertMessage"));
        QVERIFY2(message.contains(QStringLiteral("Alps Ride.gpi")), qPrintable(message));
        QVERIFY(window->isVisible());
        // The three waypoints and the hidden route point are all kept, so the user can try again
        // without starting over.
        QCOMPARE(session()->entries().size(), 4);
        // Hidden files are included, so a partial upload under a dotted name would be found too.
        QCOMPARE(QDir(m_navigator->storagePath() + QStringLiteral("/POI")).entryList(QDir::Files | QDir::Hidden),
            QStringList());
        test::saveScreenshot(window, QStringLiteral("generate-poi-upload-error"));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        // OK clears the error in the session, not just the dialog, and generating is possible
        // again.
        QTRY_VERIFY(!session()->errorMessage());
        QVERIFY(findItem(window, QStringLiteral("generateButton"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("cancelButton")));
        QTRY_VERIFY(!window->isVisible());
    }

    // The navigator goes away while the window is open: the target becomes the library, and
    // the navigator's list, now of no source, is not reloaded after the generation.
    void aChangedSourceIsNotRefreshed()
    {
        openMainWindowWithNavigator();
        int deviceReloads = 0;
        int libraryReloads = 0;
        countRefreshes(&deviceReloads, &libraryReloads);
        QQuickWindow* window = openFromMainWindow(QStringLiteral("device"));
        QVERIFY(window);
        chooseGPX(window);
        // Happens after the GPX file was chosen, so the session already has the navigator as its
        // target and must change it while open.
        m_trips->disconnect();
        QTRY_VERIFY(findItem(window, QStringLiteral("target_library"))->property("checked").toBool());
        // With the library as the only target left there is nothing to pick.
        QVERIFY(!findItem(window, QStringLiteral("targetPicker"))->isEnabled());
        QSignalSpy refreshed(m_launcher, &GeneratePOILauncher::refreshFinished);
        click(window, findShownItem(window, QStringLiteral("generateButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
        QTRY_COMPARE(refreshed.size(), 1);
        // The flag and the counter must agree: the navigator's list is reported as not refreshed
        // and its hook was never called. The library's list is, because the package went to the
        // root, the folder it shows.
        QCOMPARE(refreshed.at(0).at(0).toBool(), false);
        QCOMPARE(refreshed.at(0).at(1).toBool(), true);
        QCOMPARE(deviceReloads, 0);
        QCOMPARE(libraryReloads, 1);
        QVERIFY(QFileInfo(AppFolders::applicationSupport() + QStringLiteral("/LibraryPOI/Alps Ride.wlpoi")).isDir());
    }

    // Opened from the navigator's POI area. A file written without all it should hold is a
    // warning, not an error: it says where the file went and names each point that lost
    // something, an unnamed one by its row. A package made into the library from there is
    // shown in the library's POI area, and the sidebar marks that area.
    void aPartialFileSaysWhereItWentAndThePackageShowsInItsArea()
    {
        openMainWindowWithNavigator();
        // A file of its own, as chooseGPX() is tied to "Alps Ride.gpx". It has two waypoints and
        // no route, so entries and rows have the same numbering.
        const QString gpx = m_home.filePath(QStringLiteral("rides/Quiet Pass.gpx"));
        test::writeFile(gpx,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
            "<wpt lat=\"47.25\" lon=\"11.5\"><name>Hut</name></wpt>\n"
            "<wpt lat=\"47.5\" lon=\"11.75\"><name>Pass</name></wpt>\n"
            "</gpx>\n");
        QTRY_VERIFY(shown(m_window, QStringLiteral("areaRow_poi")));
        // The sidebar row's choice.
        auto* switcher = m_window->findChild<AreaSwitcher*>();
        QVERIFY(switcher);
        switcher->selectArea(QStringLiteral("poi"));
        auto* areas = m_window->findChild<MainWindowAreas*>();
        QVERIFY(areas);
        auto* state = m_window->findChild<AppState*>(QStringLiteral("appState"));
        QVERIFY(state);
        // The choice of the navigator's POI area must have taken hold before the window opens,
        // since the end of the test checks that the selection moves from there to the library.
        QTRY_COMPARE(state->selectedArea(), DeviceArea::poi);
        // The area's "Generate POI file".
        QQuickWindow* window = openFromMainWindow(QStringLiteral("device"));
        QVERIFY(window);

        auto* chooser = window->findChild<DialogFileChooser*>(QStringLiteral("generatePOIFileChooser"));
        click(window, findShownItem(window, QStringLiteral("selectGPXFileButton")));
        QTRY_VERIFY(chooser->isWaiting());
        chooser->accept(QUrl::fromLocalFile(gpx));
        QTRY_VERIFY_WITH_TIMEOUT(shown(window, QStringLiteral("entryArea")), 10000);
        // A blank name is spoken as silence: that point goes out without its sound.
        m_launcher->viewModel()->setEntryName(entry(1).id, QStringLiteral(" "));
        // Waits until the row shows the blank name. This is entry 1, which the warning will call
        // "row 2", as it counts from one.
        QTRY_COMPARE(textOf(window, QStringLiteral("nameField_1")), QStringLiteral(" "));
        m_launcher->viewModel()->setFileType(POIFileType::tourGuide);
        session()->setAutoGenerateTTS(true);
        // Both passes use the same window and session: a warning leaves the window open, so the
        // target can be changed and the file generated again.
        for (const QString& target : { QStringLiteral("device"), QStringLiteral("library") }) {
            session()->setTarget(target == u"device" ? GeneratePOITarget::device : GeneratePOITarget::library);
            QTRY_VERIFY(findItem(window, QStringLiteral("target_") + target)->property("checked").toBool());
            QTRY_VERIFY(findItem(window, QStringLiteral("generateButton"))->isEnabled());
            m_launcher->controller()->generate();
            QTRY_VERIFY_WITH_TIMEOUT(popup(window, QStringLiteral("partialExportAlert"))->property("opened").toBool(), 20000);
            // The two alerts exclude each other: the file was written, so no error may show beside
            // the warning.
            QVERIFY(!popup(window, QStringLiteral("errorAlert"))->property("visible").toBool());
            QCOMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("Not Everything Went In"));
            const QString message = shownText(window, QStringLiteral("alertMessage"));
            const QString place = target == u"device"
                ? QStringLiteral("\"Quiet Pass.gpi\" was saved on the navigator in POI (Internal Storage).")
                : QStringLiteral("\"Quiet Pass.wlpoi\" was saved in the library's POI folder.");
            // The comparison stops at the opening parenthesis; the reason given inside it is left
            // unchecked.
            QVERIFY2(message.startsWith(place + QStringLiteral(" It holds all 2 points, but not everything went in:\n"
                                                               "Unnamed point in row 2: audio (")),
                qPrintable(message));
            test::saveScreenshot(window, QStringLiteral("generate-poi-partial-") + target);
            click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
            // The warning must be cleared before the next pass, which would otherwise take the old
            // one for its own.
            QTRY_VERIFY(!m_launcher->viewModel()->exportWarning());
            QVERIFY(window->isVisible());
        }
        QVERIFY(QFile::exists(m_navigator->storagePath() + QStringLiteral("/POI/Quiet Pass.gpi")));

        // The package written from the navigator's area is open in the library's area.
        QTRY_COMPARE(state->selectedLibraryArea(), std::optional<LibraryArea>(LibraryArea::poi));
        // The mark moves over: the library's row has it and the navigator's row has lost it, so
        // the sidebar never shows two areas as chosen.
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("libraryRow_poi"))->property("marked").toBool());
        QVERIFY(!findShownItem(m_window, QStringLiteral("areaRow_poi"))->property("marked").toBool());
        LibraryPOIAreaViewModel* library = areas->libraryPOI()->area();
        QTRY_COMPARE(library->loadedPackageURL(),
            QUrl::fromLocalFile(AppFolders::applicationSupport() + QStringLiteral("/LibraryPOI/Quiet Pass.wlpoi")));
        test::saveScreenshot(m_window, QStringLiteral("main-generated-package-revealed"));
        // After a warning the window does not close by itself, unlike after a complete generation.
        window->close();
    }
};

// The test class has Q_OBJECT inside this .cpp, so the moc output has to be included after it.
QTEST_MAIN(GeneratePOIWindowTest)
#include "tst_GeneratePOIWindow.moc"
