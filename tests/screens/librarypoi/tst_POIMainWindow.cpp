// The POI areas in the real main window. The navigator's POI area over a simulated zumo XT2:
// its GPI file listed, opened into the waypoint list and onto the map, a listing failure
// switched on while the app runs said in the list. The library's POI area: a GPI file and a
// package listed, the package opened, a waypoint picked, the list searched, a place found by
// the map's search added as a new waypoint, a folder made and deleted through the prompts.
#include "app/AppState.h"
#include "app/GeneratePOILauncher.h"
#include "app/WindowManager.h"
#include "formats/gpi/GPIFileBuilder.h"
#include "formats/poi/POIPackageAssetPaths.h"
#include "formats/poi/POIPackageStore.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "screens/common/AppIcons.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/librarypoi/LibraryPOIAreaController.h"
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"
#include "screens/librarypoi/POIListViewModel.h"
#include "screens/librarypoi/POIWaypointListModel.h"
#include "screens/map/MapCanvas.h"
#include "screens/map/MapViewModel.h"
#include "screens/poi/GeneratePOIWindowViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/formats/audio/AudioTestSupport.h"
#include "tests/formats/gpi/GPITestEnvironment.h"
#include "tests/screens/map/LoopbackGeocoder.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HeldPool.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <optional>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QPointer>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;
using wl::test::saveScreenshot;
using wl::test::settle;
using wl::test::shownText;

namespace {

int poiMarkers(wl::MapViewModel* map)
{
    return map->poiAnnotations() ? int(map->poiAnnotations()->size()) : 0;
}

// Names of the waypoint rows shown, top to bottom.
QStringList shownWaypointRows(QQuickWindow* window, const QString& list)
{
    QQuickItem* view = findShownItem(window, list);
    QStringList names;
    if (!view)
        return names;
    QList<std::pair<qreal, QString>> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName().startsWith(QStringLiteral("poiWaypointRow_")) && isShown(item))
            found.append({ item->mapToScene(QPointF()).y(), item->objectName().mid(15) });
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(view);
    std::sort(found.begin(), found.end());
    for (const auto& [y, name] : found)
        names.append(name);
    return names;
}

const char* rideGPX = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                      "<wpt lat=\"47.25\" lon=\"11.5\"><name>Hut</name></wpt>\n"
                      "<wpt lat=\"47.5\" lon=\"11.75\"><name>Pass</name></wpt>\n"
                      "</gpx>\n";

// "Generate POI File", opened by the main window: the GPX file chosen in its open panel,
// then "Generate"; the window closes once the file is written.
void generateFrom(wl::WindowManager* windows, const QString& gpx)
{
    QQuickWindow* window = nullptr;
    QTRY_VERIFY((window = windows->window(wl::generatePOIWindowId)) && window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* chooser = window->findChild<wl::DialogFileChooser*>(QStringLiteral("generatePOIFileChooser"));
    QVERIFY(chooser);
    click(window, findShownItem(window, QStringLiteral("selectGPXFileButton")));
    QTRY_VERIFY(chooser->isWaiting());
    chooser->accept(QUrl::fromLocalFile(gpx));
    QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("entryArea")), 10000);
    QTRY_VERIFY(findShownItem(window, QStringLiteral("generateButton"))->isEnabled());
    click(window, findShownItem(window, QStringLiteral("generateButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
}

// How far the darkest or lightest pixel drawn in the item stands from the colour at its
// top-left corner (0 to 255): a dimmed icon draws with less ink than a shown one.
int inkOf(QQuickWindow* window, QQuickItem* item)
{
    const QImage image = window->grabWindow();
    const qreal scale = image.width() / qreal(window->width());
    const QRect area = QRectF(wl::test::sceneRect(item).topLeft() * scale, wl::test::sceneRect(item).size() * scale)
                           .toAlignedRect()
                           .intersected(image.rect());
    if (area.isEmpty())
        return 0;
    const int ground = qGray(image.pixel(area.topLeft()));
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ink = std::max(ink, std::abs(qGray(image.pixel(x, y)) - ground));
    }
    return ink;
}

// Whether the alert shown in `window` has come in whole (its entrance has ended).
bool alertOpened(QQuickWindow* window)
{
    const QList<QObject*> objects = window->findChildren<QObject*>();
    return std::any_of(objects.cbegin(), objects.cend(), [](const QObject* object) {
        return object->inherits("QQuickDialog") && object->property("visible").toBool()
            && object->property("opened").toBool();
    });
}

// A zumo XT2 as the simulated navigator describes itself, with its trip folder.
void describeZumoXT2(wl::test::SimulatedNavigator& navigator)
{
    navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"),
        wl::test::readFile(wl::test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
    navigator.addFolder(QStringLiteral(".System/Trips"));
}

// A package of one point in the library's root folder.
void writeLibraryPackage(wl::POIPackageStore& store, const QString& root, const QString& name, const QString& point)
{
    wl::POIPackage package;
    package.url = QUrl::fromLocalFile(root + QLatin1Char('/') + name);
    wl::POIPackageWaypoint waypoint;
    waypoint.name = point;
    waypoint.coordinate = { 46.5, 8.25 };
    package.waypoints = { waypoint };
    wl::test::awaitTask(store.save(package, package.url));
}

// Selects the package `name` in the library's POI area, saves it on the navigator through the
// toolbar's sheet and gives the alert's text once it shows.
QString saveOnDeviceAndReadAlert(QQuickWindow* window, const QString& name)
{
    click(window, findShownItem(window, QStringLiteral("libraryPOIRow_") + name));
    const auto saveOnDevice = [&] {
        QQuickItem* button = findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice"));
        return button && button->isEnabled();
    };
    [&] { QTRY_VERIFY(saveOnDevice()); }();
    click(window, findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
    [&] { QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOISaveOnDeviceSave"))); }();
    click(window, findShownItem(window, QStringLiteral("libraryPOISaveOnDeviceSave")));
    [&] { QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("alertMessage")), 20000); }();
    return QTest::currentTestFailed() ? QString() : shownText(window, QStringLiteral("alertMessage"));
}

// The main window at 1280×800 over a simulated zumo XT2, with one-point packages (name, point)
// written into the library's root, opened on the library's POI area once the navigator is
// loaded. A step that fails fails the running test: check QTest::currentTestFailed() after.
struct LibraryPOIWindow {
    wl::test::SimulatedNavigator navigator;
    QQmlApplicationEngine engine;
    wl::POIPackageStore store;
    QQuickWindow* window = nullptr;
    wl::TripListViewModel* trips = nullptr;
    wl::LibraryPOIAreaViewModel* library = nullptr;

    // `prepare` is given the library's root once the packages are written, before the window
    // shows any of them.
    void open(const QList<std::pair<QString, QString>>& packages, const QStringList& navigatorFolders = {},
        const std::function<void(const QString&)>& prepare = {})
    {
        QVERIFY(!packages.isEmpty());
        describeZumoXT2(navigator);
        for (const QString& folder : navigatorFolders)
            navigator.addFolder(folder);
        navigator.activate();
        window = wl::test::openMainWindow(engine, QSize(1280, 800));
        QVERIFY(window);
        trips = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        library = window->findChild<wl::LibraryPOIAreaViewModel*>(QStringLiteral("libraryPOIAreaViewModel"));
        QVERIFY(trips && library);
        QVERIFY(QDir().mkpath(library->rootPath()));
        for (const auto& [name, point] : packages)
            writeLibraryPackage(store, library->rootPath(), name, point);
        if (prepare) {
            prepare(library->rootPath());
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(wl::test::loadOverMTP(window, trips));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("libraryRow_poi"))));
        click(window, findItem(window, QStringLiteral("libraryRow_poi")));
        for (const auto& [name, point] : packages)
            QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_") + name));
    }

    // Opens the window over the one-point package "Alps.wlpoi" (point "Hut"), after `prepare`
    // has been given the package's folder to change, saves the package on the navigator and
    // gives the alert's text. The package leaves the library with the window.
    QString openAndSendAlps(const std::function<void(const QString& folder)>& prepare)
    {
        open({ { QStringLiteral("Alps.wlpoi"), QStringLiteral("Hut") } }, { QStringLiteral("POI") },
            [&](const QString& root) {
                alps = root + QStringLiteral("/Alps.wlpoi");
                prepare(alps);
            });
        return QTest::currentTestFailed() ? QString() : saveOnDeviceAndReadAlert(window, QStringLiteral("Alps.wlpoi"));
    }

    ~LibraryPOIWindow()
    {
        if (!alps.isEmpty())
            QDir(alps).removeRecursively();
    }

    QString alps;
};

} // namespace

class POIMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        // Names are ordered by the locale's collation: pinned.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".cache"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".local/share"))));
        wl::test::useOfflineWindowSettings();
    }

    // "Generate POI file" of the navigator's list writes onto the navigator and the list shows
    // the new file; of the library area, into the folder shown, where the package is then
    // revealed. A folder made through the prompt, then deleted with what it holds.
    void generateFromBothListsAndFolderCommands()
    {
        const QString gpx = m_home.filePath(QStringLiteral("Ride.gpx"));
        wl::test::writeFile(gpx, rideGPX);
        wl::test::SimulatedNavigator navigator;
        describeZumoXT2(navigator);
        navigator.addFolder(QStringLiteral("POI"));
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine, QSize(1280, 800));
        QVERIFY(window);
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* trips = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* library = window->findChild<wl::LibraryPOIAreaViewModel*>(QStringLiteral("libraryPOIAreaViewModel"));
        auto* windows = window->findChild<wl::WindowManager*>(QStringLiteral("windowManager"));
        QVERIFY(appState && trips && library && windows);
        QVERIFY(wl::test::loadOverMTP(window, trips));

        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_poi"))));
        click(window, findItem(window, QStringLiteral("areaRow_poi")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiFilesEmpty")), 20000);
        QCOMPARE(shownText(window, QStringLiteral("poiFilesEmpty")), QStringLiteral("No POI files"));
        click(window, findShownItem(window, QStringLiteral("poiGenerateButton")));
        generateFrom(windows, gpx);
        QVERIFY(QFile::exists(navigator.storagePath() + QStringLiteral("/POI/Ride.gpi")));
        // The window closed; the main window says where the file went.
        QTRY_COMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("POI File Saved"));
        QCOMPARE(shownText(window, QStringLiteral("alertMessage")),
            QStringLiteral("\"Ride.gpi\" was saved on the navigator in POI (Internal Storage)."));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertButton_OK")));
        // The refresh lists the navigator's POI files again.
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiFileRow_Ride")), 20000);
        saveScreenshot(window, QStringLiteral("poi-device-generated"));

        // Library > POI: "New Folder" through the prompt, entered, then generated into.
        click(window, findItem(window, QStringLiteral("libraryRow_poi")));
        QTRY_COMPARE(appState->selectedLibraryAreaText(), QStringLiteral("poi"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIEmpty")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_libraryNewFolder")));
        click(window, findShownItem(window, QStringLiteral("toolbar_libraryNewFolder")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertTextField")));
        wl::test::typeText(window, QStringLiteral("Tours"));
        click(window, findShownItem(window, QStringLiteral("alertButton_Create")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_Tours")));
        QVERIFY(QFileInfo(library->rootPath() + QStringLiteral("/Tours")).isDir());
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
            wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_Tours"))));
        QTRY_COMPARE(library->currentPath(), QStringList { "Tours" });
        QTRY_VERIFY(findShownItem(window, QStringLiteral("pathSegment_0")));
        click(window, findShownItem(window, QStringLiteral("libraryPOIGenerateButton")));
        generateFrom(windows, gpx);
        QVERIFY(QFileInfo(library->rootPath() + QStringLiteral("/Tours/Ride.wlpoi")).isDir());
        // The main window says where the package went, as it does for the navigator.
        QTRY_COMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("POI File Saved"));
        QCOMPARE(shownText(window, QStringLiteral("alertMessage")),
            QStringLiteral("\"Ride.wlpoi\" was saved in the library's POI folder \"Tours\"."));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertButton_OK")));
        // Revealed: listed in its folder, selected and opened.
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("libraryPOIRow_Ride.wlpoi")), 20000);
        QTRY_COMPARE(library->selectedItemId(), QStringLiteral("p/Ride.wlpoi"));
        QTRY_COMPARE(library->loadedFileKindText(), QStringLiteral("package"));
        QTRY_COMPARE(library->waypointModel()->count(), 2);
        saveScreenshot(window, QStringLiteral("poi-library-generated"));

        // Back to the top folder by the breadcrumb; "Tours" holds the package: the warning,
        // then "Delete Anyway".
        click(window, findShownItem(window, QStringLiteral("pathSegment_0")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_Tours")));
        click(window, findShownItem(window, QStringLiteral("libraryPOIRow_Tours")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_libraryDeleteSelected"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("toolbar_libraryDeleteSelected")));
        QTRY_COMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("Folder is not empty"));
        saveScreenshot(window, QStringLiteral("poi-library-delete-not-empty"));
        click(window, findShownItem(window, QStringLiteral("alertButton_Delete Anyway")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("libraryPOIRow_Tours")));
        QVERIFY(!QFileInfo::exists(library->rootPath() + QStringLiteral("/Tours")));
        QVERIFY(findShownItem(window, QStringLiteral("libraryPOIEmpty")));
    }

    // Closing "Generate POI File" with edited rows asks first ("Keep Editing" keeps the window
    // and the edit); a generation into the library while a package waypoint is being edited
    // in the main window leaves that edit where it is.
    void editsAreNotDroppedUnasked()
    {
        const QString gpx = m_home.filePath(QStringLiteral("Edits.gpx"));
        wl::test::writeFile(gpx, rideGPX);
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine, QSize(1280, 800));
        QVERIFY(window);
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* library = window->findChild<wl::LibraryPOIAreaViewModel*>(QStringLiteral("libraryPOIAreaViewModel"));
        auto* windows = window->findChild<wl::WindowManager*>(QStringLiteral("windowManager"));
        auto* launcher = window->findChild<wl::GeneratePOILauncher*>(QStringLiteral("generatePOILauncher"));
        QVERIFY(appState && library && windows && launcher);

        // A package of the library, one of its waypoints open for editing.
        QVERIFY(QDir().mkpath(library->rootPath()));
        wl::POIPackage package;
        package.url = QUrl::fromLocalFile(library->rootPath() + QStringLiteral("/Keep.wlpoi"));
        wl::POIPackageWaypoint point;
        point.name = QStringLiteral("Summit");
        point.coordinate = { 46.5, 8.5 };
        package.waypoints.append(point);
        wl::test::awaitTask(wl::POIPackageStore::shared().save(package, package.url));
        click(window, findItem(window, QStringLiteral("libraryRow_poi")));
        QTRY_COMPARE(appState->selectedLibraryAreaText(), QStringLiteral("poi"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_Keep.wlpoi")));
        wl::test::awaitTask(library->openPackage(QStringLiteral("Keep.wlpoi")));
        QTRY_COMPARE(library->loadedFileKindText(), QStringLiteral("package"));
        library->beginEditWaypoint(library->loadedPackage()->waypoints.at(0));
        library->setDraftValue(QStringLiteral("name"), QStringLiteral("Summit, not saved yet"));
        QVERIFY(library->isEditingPackageWaypoint());

        launcher->openGeneratePOIWindow(QStringLiteral("library"), {});
        QQuickWindow* generateWindow = nullptr;
        QTRY_VERIFY((generateWindow = windows->window(wl::generatePOIWindowId)) && generateWindow->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(generateWindow));
        auto* chooser = generateWindow->findChild<wl::DialogFileChooser*>(QStringLiteral("generatePOIFileChooser"));
        QVERIFY(chooser);
        click(generateWindow, findShownItem(generateWindow, QStringLiteral("selectGPXFileButton")));
        QTRY_VERIFY(chooser->isWaiting());
        chooser->accept(QUrl::fromLocalFile(gpx));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(generateWindow, QStringLiteral("entryArea")), 10000);

        // A row renamed: Cancel asks; "Keep Editing" keeps the window and the name.
        wl::GeneratePOIWindowViewModel* model = launcher->viewModel();
        model->setEntryName(model->session()->entries().at(0).id, QStringLiteral("Hut, renamed"));
        click(generateWindow, findShownItem(generateWindow, QStringLiteral("cancelButton")));
        QTRY_COMPARE(shownText(generateWindow, QStringLiteral("alertTitle")), QStringLiteral("Discard Changes?"));
        saveScreenshot(generateWindow, QStringLiteral("generate-poi-discard-edits"));
        click(generateWindow, findShownItem(generateWindow, QStringLiteral("alertButton_Keep Editing")));
        QTRY_VERIFY(!findShownItem(generateWindow, QStringLiteral("alertButton_Keep Editing")));
        QVERIFY(generateWindow->isVisible());
        QCOMPARE(model->session()->entries().at(0).name, QStringLiteral("Hut, renamed"));
        // The window's own close asks as well.
        generateWindow->close();
        QTRY_COMPARE(shownText(generateWindow, QStringLiteral("alertTitle")), QStringLiteral("Discard Changes?"));
        QVERIFY(generateWindow->isVisible());
        click(generateWindow, findShownItem(generateWindow, QStringLiteral("alertButton_Keep Editing")));
        QTRY_VERIFY(!findShownItem(generateWindow, QStringLiteral("alertButton_Keep Editing")));

        // Generated into the library: the package is written, the open edit stays as it was.
        QTRY_VERIFY(findShownItem(generateWindow, QStringLiteral("generateButton"))->isEnabled());
        click(generateWindow, findShownItem(generateWindow, QStringLiteral("generateButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!generateWindow->isVisible(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(library->rootPath() + QStringLiteral("/Edits.wlpoi")).isDir(), 20000);
        QSignalSpy refreshed(launcher, &wl::GeneratePOILauncher::refreshFinished);
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() > 0 || library->listedFiles().size() == 2, 20000);
        // Whatever the listing started has ended and told the area before the edit is looked at.
        wl::test::drainSharedPool();
        QVERIFY(library->isEditingPackageWaypoint());
        QCOMPARE(library->loadedPackageURL(), package.url);
        QCOMPARE(library->editingPackageWaypointDraft()->name, QStringLiteral("Summit, not saved yet"));

        // Discarded once asked: the window closes.
        launcher->openGeneratePOIWindow(QStringLiteral("library"), {});
        QTRY_VERIFY(generateWindow->isVisible());
        click(generateWindow, findShownItem(generateWindow, QStringLiteral("selectGPXFileButton")));
        QTRY_VERIFY(chooser->isWaiting());
        chooser->accept(QUrl::fromLocalFile(gpx));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(generateWindow, QStringLiteral("entryArea")), 10000);
        // A failure list of thousands of lines scrolls inside the alert; OK stays in the window.
        QStringList failures;
        for (int i = 0; i < 2500; ++i)
            failures.append(QStringLiteral("Stop %1: image (\"stop-%1.jpg\" could not be read as a picture)").arg(i));
        model->session()->setErrorMessage(
            wl::GeneratePOIWindowViewModel::partialExportMessage(QString(), 2500, 2500, failures));
        QTRY_VERIFY(findShownItem(generateWindow, QStringLiteral("alertButton_OK")));
        // Measured once the alert has fully come in.
        QTRY_VERIFY(alertOpened(generateWindow));
        const QRectF ok = findShownItem(generateWindow, QStringLiteral("alertButton_OK"))
                              ->mapRectToScene(QRectF(QPointF(), findShownItem(generateWindow, QStringLiteral("alertButton_OK"))->size()));
        QVERIFY2(ok.top() >= 0 && ok.bottom() <= generateWindow->height(),
            qPrintable(QStringLiteral("OK at %1..%2 in a window %3 high").arg(ok.top()).arg(ok.bottom()).arg(generateWindow->height())));
        saveScreenshot(generateWindow, QStringLiteral("generate-poi-long-failure-list"));
        click(generateWindow, findShownItem(generateWindow, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!model->session()->errorMessage());

        model->setEntryName(model->session()->entries().at(1).id, QStringLiteral("Pass, renamed"));
        click(generateWindow, findShownItem(generateWindow, QStringLiteral("cancelButton")));
        QTRY_VERIFY(findShownItem(generateWindow, QStringLiteral("alertButton_Discard")));
        click(generateWindow, findShownItem(generateWindow, QStringLiteral("alertButton_Discard")));
        QTRY_VERIFY(!generateWindow->isVisible());
    }

    // A package's file options that cannot be saved say why over the form where Save was
    // pressed, while no point's detail is open to say it.
    void aFileOptionsSaveThatFailsIsSaidOverTheForm()
    {
        LibraryPOIWindow bench;
        bench.open({ { QStringLiteral("Gone.wlpoi"), QStringLiteral("Summit") } });
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = bench.window;
        wl::LibraryPOIAreaViewModel* library = bench.library;
        const QString package = library->rootPath() + QStringLiteral("/Gone.wlpoi");
        click(window, findShownItem(window, QStringLiteral("libraryPOIRow_Gone.wlpoi")));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
            wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_Gone.wlpoi"))));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("libraryPOIPackageEdit")), 20000);
        QVERIFY(!library->hasSelectedWaypoint());
        click(window, findShownItem(window, QStringLiteral("libraryPOIPackageEdit")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIPackageSave")));

        // The package goes from the library folder behind the app's back: Save cannot make its
        // working copy, and says so where it was pressed, with the form kept to try again.
        QVERIFY(QDir(package).removeRecursively());
        click(window, findShownItem(window, QStringLiteral("libraryPOIPackageSave")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("libraryPOIFileOptionsError")), 20000);
        QVERIFY2(shownText(window, QStringLiteral("libraryPOIFileOptionsError")).startsWith(QStringLiteral("Failed to save package: ")),
            qPrintable(shownText(window, QStringLiteral("libraryPOIFileOptionsError"))));
        QVERIFY(library->isEditingPackageFile());
        QVERIFY(!findShownItem(window, QStringLiteral("libraryPOIErrorAlert")));
        saveScreenshot(window, QStringLiteral("poi-library-package-options-save-failed"));
        click(window, findShownItem(window, QStringLiteral("libraryPOIFileOptionsErrorClose")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("libraryPOIFileOptionsError")));
        QCOMPARE(library->errorMessageText(), QString());
    }

    // A package's waypoint edit belongs to that package: the list's back button waits for
    // Save or Cancel, and a package opened meanwhile (as a generated one is revealed) ends
    // the edit, so its Save never writes the draft into the other package. With two rows
    // selected "Save on Device" has no one file to send: the toolbar button is off, and a
    // save asked for anyway says so instead of an earlier save's outcome.
    void anEditStaysWithItsPackageAndSeveralRowsAreNotSent()
    {
        LibraryPOIWindow area;
        area.open({ { QStringLiteral("Dolomites.wlpoi"), QStringLiteral("Pass") },
                      { QStringLiteral("Coast.wlpoi"), QStringLiteral("Shore") } },
            { QStringLiteral("POI") });
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = area.window;
        wl::LibraryPOIAreaViewModel* library = area.library;
        wl::test::SimulatedNavigator& navigator = area.navigator;
        wl::POIPackageStore& store = area.store;
        auto* controller = qobject_cast<wl::LibraryPOIAreaController*>(library->parent());
        QVERIFY(controller);
        const auto pointsOf = [&](const QString& name) {
            QStringList names;
            const wl::POIPackage package = wl::test::awaitTask(
                store.load(QUrl::fromLocalFile(library->rootPath() + QLatin1Char('/') + name)));
            for (const wl::POIPackageWaypoint& waypoint : package.waypoints)
                names.append(waypoint.name);
            return names;
        };
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
            wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_Dolomites.wlpoi"))));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiWaypointRow_Pass")), 20000);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_libraryPOIAddWaypoint"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("toolbar_libraryPOIAddWaypoint")));
        QTRY_VERIFY(library->isEditingPackageWaypoint());
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlaySaveButton")));
        QVERIFY(!findShownItem(window, QStringLiteral("libraryPOIWaypointBack"))->isEnabled());

        library->openPackage(QStringLiteral("Coast.wlpoi"));
        QTRY_VERIFY_WITH_TIMEOUT(library->loadedPackage() && library->waypointModel()->count() == 1, 20000);
        QCOMPARE(library->loadedPackage()->url.fileName(), QStringLiteral("Coast.wlpoi"));
        QVERIFY(!library->isEditingPackageWaypoint());
        QVERIFY(!library->editingPackageWaypointDraft());
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("overlaySaveButton")));
        library->requestSaveWaypointEdit();
        settle(window);
        QCOMPARE(pointsOf(QStringLiteral("Coast.wlpoi")), QStringList { "Shore" });
        QCOMPARE(pointsOf(QStringLiteral("Dolomites.wlpoi")), QStringList { "Pass" });
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_Dolomites.wlpoi")));

        // One package sent: its outcome shown and dismissed.
        click(window, findShownItem(window, QStringLiteral("libraryPOIRow_Dolomites.wlpoi")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOISaveOnDeviceSave")));
        click(window, findShownItem(window, QStringLiteral("libraryPOISaveOnDeviceSave")));
        QTRY_COMPARE_WITH_TIMEOUT(
            shownText(window, QStringLiteral("alertMessage")), QStringLiteral("POI file saved to device."), 30000);
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertMessage")));
        QVERIFY(QFile::exists(navigator.storagePath() + QStringLiteral("/POI/Dolomites.gpi")));

        // Both rows selected (the list binds its selection to the area).
        library->setSelectedItemIdList({ QStringLiteral("p/Dolomites.wlpoi"), QStringLiteral("p/Coast.wlpoi") });
        QTRY_COMPARE(library->selectedItemIds().size(), 2);
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice"))->isEnabled());
        controller->saveOnDevice();
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("alertMessage")), 10000);
        QVERIFY2(shownText(window, QStringLiteral("alertMessage")).startsWith(QStringLiteral("Save failed: ")),
            qPrintable(shownText(window, QStringLiteral("alertMessage"))));
        QVERIFY(!QFile::exists(navigator.storagePath() + QStringLiteral("/POI/Coast.gpi")));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertMessage")));
        // The library is the next test's too.
        QVERIFY(QDir(library->rootPath() + QStringLiteral("/Dolomites.wlpoi")).removeRecursively());
        QVERIFY(QDir(library->rootPath() + QStringLiteral("/Coast.wlpoi")).removeRecursively());
    }

    // The navigator pulled while "Save on Device" asks where to save: the sheet goes with it,
    // so its Save cannot be pressed for a navigator that is no longer there.
    void theSaveOnDeviceSheetGoesWithTheNavigator()
    {
        LibraryPOIWindow area;
        area.open({ { QStringLiteral("Ridge.wlpoi"), QStringLiteral("Top") } });
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = area.window;
        click(window, findShownItem(window, QStringLiteral("libraryPOIRow_Ridge.wlpoi")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOISaveOnDeviceSave")));
        QVERIFY(findShownItem(window, QStringLiteral("libraryPOISaveOnDeviceSave"))->isEnabled());

        area.navigator.setFaults(QJsonObject { { "unplugged", true } });
        area.trips->checkNavigatorPresence();
        QTRY_VERIFY_WITH_TIMEOUT(!area.trips->hasActiveSource(), 20000);
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("libraryPOISaveOnDeviceSave")));
        QVERIFY(!QFile::exists(area.navigator.storagePath() + QStringLiteral("/POI/Ridge.gpi")));
        area.navigator.setFaults(QJsonObject {});
        QVERIFY(QDir(area.library->rootPath() + QStringLiteral("/Ridge.wlpoi")).removeRecursively());
    }

    // Leaving the library POI area while a waypoint of the open package is edited asks
    // "Discard Changes?" first: Keep Editing stays with the draft (its pin on the map and the
    // list's back button shown off, as it cannot act), Discard drops the draft and leaves,
    // taking the package's markers and the draft's pin off the map. Nothing is written.
    void leavingDuringAnEditAsksFirst()
    {
        LibraryPOIWindow area;
        area.open({ { QStringLiteral("Dolomites.wlpoi"), QStringLiteral("Pass") } });
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = area.window;
        wl::LibraryPOIAreaViewModel* library = area.library;
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* map = window->findChild<wl::MapViewModel*>(QStringLiteral("mapViewModel"));
        QVERIFY(appState && map);
        const QByteArray onDisk
            = wl::test::readFile(library->rootPath() + QStringLiteral("/Dolomites.wlpoi/waypoints.gpx"));
        QVERIFY(!onDisk.isEmpty());
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
            wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_Dolomites.wlpoi"))));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiWaypointRow_Pass")), 20000);
        QTRY_COMPARE(poiMarkers(map), 1);
        QQuickItem* back = findShownItem(window, QStringLiteral("libraryPOIWaypointBack"));
        QVERIFY(back && back->isEnabled());
        // Its icon is drawn once its picture is loaded (on a loaded machine a few frames on).
        int shownInk = 0;
        QTRY_VERIFY((shownInk = inkOf(window, back)) > 0);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_libraryPOIAddWaypoint"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("toolbar_libraryPOIAddWaypoint")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlaySaveButton")));
        QVERIFY(library->editingPackageWaypointDraft());
        QVERIFY(map->editingWaypointCoordinate());
        // The back button cannot act during the edit, and looks it.
        QVERIFY(!back->isEnabled());
        QVERIFY(QQuickTest::qWaitForPolish(window));
        const int offInk = inkOf(window, back);
        QVERIFY2(offInk * 2 < shownInk, qPrintable(QStringLiteral("ink %1 during the edit, %2 before")
                                                      .arg(offInk)
                                                      .arg(shownInk)));

        // Another library area: the question, and the area stays as it is.
        click(window, findItem(window, QStringLiteral("libraryRow_gpxFiles")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_Keep Editing")));
        QCOMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("Discard Changes?"));
        QCOMPARE(shownText(window, QStringLiteral("alertMessage")),
            QStringLiteral("You have unsaved changes to this POI package. Do you want to discard them?"));
        QVERIFY(findShownItem(window, QStringLiteral("alertButton_Discard")));
        QCOMPARE(appState->selectedLibraryAreaText(), QStringLiteral("poi"));
        QVERIFY(findItem(window, QStringLiteral("libraryRow_poi"))->property("marked").toBool());
        saveScreenshot(window, QStringLiteral("library-poi-discard-on-leave"));

        click(window, findShownItem(window, QStringLiteral("alertButton_Keep Editing")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertButton_Keep Editing")));
        QCOMPARE(appState->selectedLibraryAreaText(), QStringLiteral("poi"));
        QVERIFY(library->isEditingPackageWaypoint());
        QVERIFY(library->editingPackageWaypointDraft());
        QVERIFY(map->editingWaypointCoordinate());
        QVERIFY(findShownItem(window, QStringLiteral("overlaySaveButton")));
        QVERIFY(findShownItem(window, QStringLiteral("libraryPOIWaypointListView")));

        // A device area the same way; Discard this time.
        click(window, findItem(window, QStringLiteral("areaRow_trips")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_Discard")));
        QCOMPARE(appState->selectedLibraryAreaText(), QStringLiteral("poi"));
        click(window, findShownItem(window, QStringLiteral("alertButton_Keep Editing")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertButton_Discard")));
        click(window, findItem(window, QStringLiteral("libraryRow_gpxFiles")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_Discard")));
        click(window, findShownItem(window, QStringLiteral("alertButton_Discard")));
        QTRY_COMPARE(appState->selectedLibraryAreaText(), QStringLiteral("gpxFiles"));
        QVERIFY(!library->isEditingPackageWaypoint());
        QVERIFY(!library->editingPackageWaypointDraft());
        QVERIFY(!map->editingWaypointCoordinate());
        QCOMPARE(poiMarkers(map), 0);
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("overlaySaveButton")));
        QCOMPARE(wl::test::readFile(library->rootPath() + QStringLiteral("/Dolomites.wlpoi/waypoints.gpx")), onDisk);

        // Back in the area nothing is edited, and leaving asks nothing.
        click(window, findItem(window, QStringLiteral("libraryRow_poi")));
        QTRY_COMPARE(appState->selectedLibraryAreaText(), QStringLiteral("poi"));
        click(window, findItem(window, QStringLiteral("libraryRow_gpxFiles")));
        QTRY_COMPARE(appState->selectedLibraryAreaText(), QStringLiteral("gpxFiles"));
        QVERIFY(!findShownItem(window, QStringLiteral("alertButton_Discard")));
        QVERIFY(QDir(library->rootPath() + QStringLiteral("/Dolomites.wlpoi")).removeRecursively());
    }

    // Two packages selected together are one selection of their own: the details show it,
    // not the waypoint of the package opened before.
    void severalRowsShowTheirOwnDetails()
    {
        LibraryPOIWindow area;
        area.open({ { QStringLiteral("Dolomites.wlpoi"), QStringLiteral("Pass") },
            { QStringLiteral("Coast.wlpoi"), QStringLiteral("Shore") } });
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = area.window;
        wl::LibraryPOIAreaViewModel* library = area.library;

        // A waypoint of one package picked, then back to the folder with it still shown.
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
            wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_Dolomites.wlpoi"))));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiWaypointRow_Pass")), 20000);
        click(window, findShownItem(window, QStringLiteral("poiWaypointRow_Pass")));
        QTRY_COMPARE(shownText(window, QStringLiteral("overlayTitle")), QStringLiteral("Pass"));
        click(window, findShownItem(window, QStringLiteral("libraryPOIWaypointBack")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_Coast.wlpoi")));
        QCOMPARE(shownText(window, QStringLiteral("overlayTitle")), QStringLiteral("Pass"));
        QVERIFY(!findShownItem(window, QStringLiteral("libraryPOISeveralRows")));

        // The other package added to the selection: the details show the two rows.
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier,
            wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_Coast.wlpoi"))));
        QTRY_COMPARE(library->selectedItemIds().size(), 2);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOISeveralRows")));
        QQuickItem* several = findShownItem(window, QStringLiteral("libraryPOISeveralRows"));
        QList<QQuickItem*> headlines;
        wl::test::collectItems(several, QStringLiteral("stateHeadline"), headlines);
        QCOMPARE(headlines.size(), 1);
        QCOMPARE(headlines.constFirst()->property("text").toString(), QStringLiteral("2 Items Selected"));
        QVERIFY(!findShownItem(window, QStringLiteral("overlayTitle")));
        QVERIFY(wl::test::isInside(several, findItem(window, QStringLiteral("detailColumn"))));
        settle(window);
        saveScreenshot(window, QStringLiteral("library-poi-several-rows-detail"));

        // One row again: the open package's waypoint is back.
        QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier,
            wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_Coast.wlpoi"))));
        QTRY_COMPARE(library->selectedItemIds().size(), 1);
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("libraryPOISeveralRows")));
        QTRY_COMPARE(shownText(window, QStringLiteral("overlayTitle")), QStringLiteral("Pass"));
        QVERIFY(QDir(library->rootPath() + QStringLiteral("/Dolomites.wlpoi")).removeRecursively());
        QVERIFY(QDir(library->rootPath() + QStringLiteral("/Coast.wlpoi")).removeRecursively());
    }

    // Files of thousands of points: their markers are made aside, on the work pool. A file
    // opened while the markers of the one before are still being made shows only its own
    // points, in the list and on the map, every one of them; leaving the area, or closing the
    // window, while markers are still being made leaves nothing behind. The pool is held
    // while a file opens, so that its markers are still to come whatever the machine's speed.
    void aFileOpenedWhileMarkersStillComeShowsOnlyItsOwnPoints()
    {
        // Outlives the window: the last file's markers are still held when the window goes.
        std::optional<wl::test::HeldPool> pool;
        LibraryPOIWindow area;
        area.open({ { QStringLiteral("Small.wlpoi"), QStringLiteral("Pass") } });
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = area.window;
        wl::LibraryPOIAreaViewModel* library = area.library;
        auto* map = window->findChild<wl::MapViewModel*>(QStringLiteral("mapViewModel"));
        auto* canvas = qobject_cast<wl::MapCanvas*>(findItem(window, QStringLiteral("mapCanvas")));
        QVERIFY(map && canvas);
        wl::test::GPITestEnvironment symbols;
        const int count = 2 * int(wl::MapCanvas::poiMarkersMadeAside);
        const auto writeLargeFile = [&](const QString& name, double latitude) {
            QList<wl::POIImportEntry> entries;
            for (int i = 0; i < count; ++i)
                entries.append(wl::test::poi(
                    QStringLiteral("%1 %2").arg(name).arg(i), latitude + (i / 50) * 0.002, 8.0 + (i % 50) * 0.002));
            wl::test::writeFile(library->rootPath() + QLatin1Char('/') + name + QStringLiteral(".gpi"),
                symbols.builder().buildNow(name, entries, false));
        };
        writeLargeFile(QStringLiteral("First"), 46.0);
        writeLargeFile(QStringLiteral("Second"), 47.0);
        library->requestReload();
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_Second.gpi")));
        wl::MapAnnotationModel* rows = canvas->annotations();
        // Opens a file from its row while the pool is held: the file is read and its points
        // go onto the map, and their markers wait on the pool.
        const auto openWhileMarkersCome = [&](const QString& name) {
            QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_") + name));
            pool.emplace();
            click(window, findShownItem(window, QStringLiteral("libraryPOIRow_") + name));
            QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
                wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_") + name)));
            QTRY_VERIFY(library->isLoadingContent());
            pool->letQueuedRun();
            const QString title = name.section(QLatin1Char('.'), 0, 0) + QLatin1Char(' ');
            QTRY_VERIFY_WITH_TIMEOUT(!library->isLoadingContent() && poiMarkers(map) == count
                    && map->poiAnnotations()->front().name.startsWith(title),
                30000);
            QVERIFY2(!canvas->markersComplete(), "the markers were made while the pool was held");
        };

        openWhileMarkersCome(QStringLiteral("First.gpi"));
        if (QTest::currentTestFailed())
            return;
        click(window, findShownItem(window, QStringLiteral("libraryPOIWaypointBack")));
        // The second file is read after the first file's markers have been made.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_Second.gpi")));
        click(window, findShownItem(window, QStringLiteral("libraryPOIRow_Second.gpi")));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
            wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_Second.gpi"))));
        QTRY_VERIFY(library->isLoadingContent());
        pool.reset();
        QTRY_VERIFY_WITH_TIMEOUT(canvas->markersComplete() && !library->isLoadingContent(), 60000);
        QCOMPARE(library->loadedWaypoints().size(), count);
        for (const wl::ParsedPOIWaypoint& waypoint : library->loadedWaypoints())
            QVERIFY2(waypoint.name.startsWith(QStringLiteral("Second ")), qPrintable(waypoint.name));
        QCOMPARE(poiMarkers(map), count);
        QCOMPARE(rows->annotations().size(), std::size_t(count));
        for (const wl::MapAnnotation& marker : rows->annotations())
            QVERIFY2(marker.title.startsWith(QStringLiteral("Second ")), qPrintable(marker.title));
        // The markers in view have delegates, once the camera, on its way to the file's
        // region, shows some.
        QTRY_VERIFY_WITH_TIMEOUT(rows->rowCount() > 0 && canvas->markersComplete(), 30000);
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QString title = rows->data(rows->index(row), wl::MapAnnotationModel::TitleRole).toString();
            QVERIFY2(title.startsWith(QStringLiteral("Second ")), qPrintable(title));
        }
        const QStringList listed = shownWaypointRows(window, QStringLiteral("libraryPOIWaypointList"));
        QVERIFY(!listed.isEmpty());
        for (const QString& name : listed)
            QVERIFY2(name.startsWith(QStringLiteral("Second ")), qPrintable(name));

        // Leaving the area while the first file's markers are made: they leave the map with it.
        click(window, findShownItem(window, QStringLiteral("libraryPOIWaypointBack")));
        openWhileMarkersCome(QStringLiteral("First.gpi"));
        if (QTest::currentTestFailed())
            return;
        click(window, findItem(window, QStringLiteral("libraryRow_gpxFiles")));
        QTRY_COMPARE(poiMarkers(map), 0);
        pool.reset();
        QTRY_VERIFY(canvas->markersComplete());
        QCOMPARE(rows->rowCount(), 0);

        // Back, and the window goes while the markers are still held.
        click(window, findItem(window, QStringLiteral("libraryRow_poi")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIWaypointBack"))
            || findShownItem(window, QStringLiteral("libraryPOIRow_Second.gpi")));
        if (findShownItem(window, QStringLiteral("libraryPOIWaypointBack")))
            click(window, findShownItem(window, QStringLiteral("libraryPOIWaypointBack")));
        openWhileMarkersCome(QStringLiteral("Second.gpi"));
    }

    // A library GPI file that cannot be read whole says so over its waypoint list, with how
    // many points were read and why the others were not; a whole one shows no such words.
    void aFileReadShortSaysSoOverItsList()
    {
        LibraryPOIWindow area;
        area.open({ { QStringLiteral("Small.wlpoi"), QStringLiteral("Pass") } });
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = area.window;
        wl::LibraryPOIAreaViewModel* library = area.library;
        wl::test::GPITestEnvironment symbols;
        const QByteArray whole = symbols.builder().buildNow(QStringLiteral("Lakes"),
            { wl::test::poi(QStringLiteral("Garda"), 45.6, 10.6), wl::test::poi(QStringLiteral("Como"), 46.0, 9.26) },
            false);
        wl::test::writeFile(library->rootPath() + QStringLiteral("/Lakes.gpi"), whole);
        wl::test::writeFile(library->rootPath() + QStringLiteral("/Cut.gpi"), whole.left(whole.indexOf("Como")));
        library->requestReload();
        const auto openRow = [&](const QString& name) {
            QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_") + name));
            click(window, findShownItem(window, QStringLiteral("libraryPOIRow_") + name));
            QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
                wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_") + name)));
            QTRY_COMPARE_WITH_TIMEOUT(shownText(window, QStringLiteral("libraryPOIWaypointTitle")), name, 20000);
            QTRY_VERIFY(!library->isLoadingContent());
        };
        openRow(QStringLiteral("Cut.gpi"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIReadNotice")));
        const QString notice = shownText(window, QStringLiteral("libraryPOIReadNotice"));
        QVERIFY2(notice.startsWith(QStringLiteral("Not every point of this file could be read: 0 points of the file "
                                                  "could be read. The file is cut short or damaged at byte ")),
            qPrintable(notice));
        QCOMPARE(
            shownText(window, QStringLiteral("libraryPOIWaypointsMessage")), QStringLiteral("No POIs in this file"));
        saveScreenshot(window, QStringLiteral("library-poi-file-read-short"));

        click(window, findShownItem(window, QStringLiteral("libraryPOIWaypointBack")));
        openRow(QStringLiteral("Lakes.gpi"));
        QCOMPARE(library->loadedWaypoints().size(), 2);
        QVERIFY(!findShownItem(window, QStringLiteral("libraryPOIReadNotice")));
    }

    // The library's file list picks rows as file lists do: a click alone, a control click
    // adds or removes one row, a shift click takes the run from the row clicked last.
    void libraryRowsArePickedWithControlAndShiftClicks()
    {
        const QStringList names { "Alps.wlpoi", "Coast.wlpoi", "Dolomites.wlpoi", "Lakes.wlpoi" };
        QList<std::pair<QString, QString>> packages;
        for (const QString& name : names)
            packages.append({ name, QStringLiteral("Point") });
        LibraryPOIWindow area;
        area.open(packages);
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = area.window;
        wl::LibraryPOIAreaViewModel* library = area.library;

        const auto clickRow = [&](const QString& name, Qt::KeyboardModifiers modifiers) {
            QTest::mouseClick(window, Qt::LeftButton, modifiers,
                wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_") + name)));
        };
        const auto shownSelected = [&] {
            QStringList selected;
            for (const QString& name : names) {
                if (findShownItem(window, QStringLiteral("libraryPOIRow_") + name)->property("selected").toBool())
                    selected.append(name);
            }
            return selected;
        };
        clickRow(QStringLiteral("Alps.wlpoi"), Qt::NoModifier);
        QTRY_COMPARE(shownSelected(), QStringList { "Alps.wlpoi" });
        clickRow(QStringLiteral("Dolomites.wlpoi"), Qt::ControlModifier);
        QTRY_COMPARE(shownSelected(), (QStringList { "Alps.wlpoi", "Dolomites.wlpoi" }));
        QCOMPARE(library->selectedItemIdList(), (QStringList { "p/Alps.wlpoi", "p/Dolomites.wlpoi" }));
        clickRow(QStringLiteral("Alps.wlpoi"), Qt::ControlModifier);
        QTRY_COMPARE(shownSelected(), QStringList { "Dolomites.wlpoi" });
        clickRow(QStringLiteral("Coast.wlpoi"), Qt::NoModifier);
        QTRY_COMPARE(shownSelected(), QStringList { "Coast.wlpoi" });
        clickRow(QStringLiteral("Lakes.wlpoi"), Qt::ShiftModifier);
        QTRY_COMPARE(shownSelected(), (QStringList { "Coast.wlpoi", "Dolomites.wlpoi", "Lakes.wlpoi" }));
        saveScreenshot(window, QStringLiteral("library-poi-several-rows"));
        clickRow(QStringLiteral("Alps.wlpoi"), Qt::NoModifier);
        QTRY_COMPARE(shownSelected(), QStringList { "Alps.wlpoi" });

        // The library is the next test's too.
        for (const QString& name : names)
            QVERIFY(QDir(library->rootPath() + QLatin1Char('/') + name).removeRecursively());
    }

    // A package whose symbol file is no regular file (a FIFO would hold the send for good) or
    // a link leading out of the package (to /dev/zero, to a file elsewhere) still goes to the
    // navigator at once: the alert names the file and why it was left out, and the window
    // answers meanwhile.
    void aSymbolFileThatIsNoFileOfThePackageIsNamedWhenSent_data()
    {
        wl::test::addHostileEntryRows(wl::test::HostileRows::insideAFolder);
    }
    void aSymbolFileThatIsNoFileOfThePackageIsNamedWhenSent()
    {
        QFETCH(wl::test::HostileEntry, entry);
        if (entry == wl::test::HostileEntry::unreadable && ::geteuid() == 0)
            QSKIP("Runs as root, whom a file without read permission does not keep out.");
        LibraryPOIWindow area;
        QString symbol;
        std::unique_ptr<wl::test::FifoWatch> watch;
        // The point's symbol is the package's own file, which is the hostile entry.
        const QString message = area.openAndSendAlps([&](const QString& folder) {
            wl::POIPackage package = wl::test::awaitTask(area.store.load(QUrl::fromLocalFile(folder)));
            package.waypoints[0].symbol
                = wl::POIPackageSymbolReference::packageEmbedded(QStringLiteral("symbol-001.bmp"));
            wl::test::awaitTask(area.store.save(package, package.url));
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/symbols")));
            symbol = folder + QStringLiteral("/symbols/symbol-001.bmp");
            QByteArray bmp;
            QBuffer buffer(&bmp);
            QImage picture(QSize(16, 16), QImage::Format_RGB32);
            picture.fill(Qt::red);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "BMP"));
            WL_MAKE_HOSTILE_ENTRY(entry, symbol, bmp);
            watch = wl::test::watchHostileEntry(entry, symbol);
        });
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = area.window;
        const QString folder = area.alps;
        QVERIFY2(message.startsWith(QStringLiteral("POI file saved to device. Points whose symbol file could not be "
                                                   "read show \u201cFlag, Blue\u201d:\n")),
            qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("symbol-001.bmp")), qPrintable(message));
        QVERIFY2(message.contains(wl::test::hostileEntryReason(entry, folder)), qPrintable(message));
        QVERIFY(QFile::exists(area.navigator.storagePath() + QStringLiteral("/POI/Alps.gpi")));
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertButton_OK")));
    }

    // A point's picture and sound that are links leading out of the package are left out when
    // the package is read; sending it then names each of them with the reason, and the window
    // answers.
    void aPictureAndSoundLinkedOutOfThePackageAreNamedWhenSent()
    {
        LibraryPOIWindow area;
        const QString message = area.openAndSendAlps([&](const QString& folder) {
            wl::POIPackage package = wl::test::awaitTask(area.store.load(QUrl::fromLocalFile(folder)));
            const QUuid id = package.waypoints[0].id;
            package.waypoints[0].imageRelativePath = wl::POIPackageAssetPaths::imagePath(id);
            package.waypoints[0].audioRelativePath = wl::POIPackageAssetPaths::audioPath(id);
            wl::test::awaitTask(area.store.save(package, package.url));
            for (const QString& asset :
                { *package.waypoints[0].imageRelativePath, *package.waypoints[0].audioRelativePath }) {
                const QString path = folder + QLatin1Char('/') + asset;
                QVERIFY(QDir().mkpath(QFileInfo(path).path()));
                WL_MAKE_HOSTILE_ENTRY(wl::test::HostileEntry::linkLeadingOut, path, "private");
            }
        });
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = area.window;
        const QString folder = area.alps;
        const QString reason = wl::linkLeadsOutReason(folder);
        QVERIFY2(message.startsWith(QStringLiteral(
                     "POI file saved to device. Points whose picture or sound could not be read go without it:\n")),
            qPrintable(message));
        const QStringList lines = message.split(u'\n').mid(1);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("The picture \u201cimages/")), qPrintable(lines[0]));
        QVERIFY2(lines[0].endsWith(QStringLiteral(".jpg\u201d of \u201cHut\u201d couldn\u2019t be read: ") + reason),
            qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(QStringLiteral("The sound \u201caudio/")), qPrintable(lines[1]));
        QVERIFY2(lines[1].endsWith(QStringLiteral(".mp3\u201d of \u201cHut\u201d couldn\u2019t be read: ") + reason),
            qPrintable(lines[1]));
        QVERIFY(QFile::exists(area.navigator.storagePath() + QStringLiteral("/POI/Alps.gpi")));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertButton_OK")));
    }

    void everyIconThePOIScreensUseExists()
    {
        for (const char* name : { "rectangle.stack.badge.plus", "mappin.and.ellipse.circle", "square.stack.3d.up",
                 "wand.and.stars", "bell.badge.fill", "shippingbox", "photo", "waveform", "magnifyingglass",
                 "xmark.circle.fill", "chevron.left", "mappin.circle.fill", "mappin.circle", "folder.fill" })
            QVERIFY2(!wl::AppIcons().url(QString::fromLatin1(name)).isEmpty(), name);
    }

    // The library's POI area shows its own points on the map, never those of the navigator's
    // file opened before; it stays shown, its package drawn, when the navigator is
    // disconnected while another device area is stored: the library needs no navigator.
    void theLibraryPOIAreaKeepsItsOwnPointsAndOutlivesTheSource()
    {
        wl::test::GPITestEnvironment symbols;
        const QByteArray gpi = symbols.builder().buildNow(QStringLiteral("POI"),
            { wl::test::poi(QStringLiteral("Pass"), 46.51, 8.41),
                wl::test::poi(QStringLiteral("Bridge"), 46.54, 8.44) },
            false);
        LibraryPOIWindow poiWindow;
        poiWindow.navigator.addFile(QStringLiteral("POI/Alps.gpi"), gpi);
        poiWindow.open({ { QStringLiteral("Ridge.wlpoi"), QStringLiteral("Hut") } });
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = poiWindow.window;
        // The windows after this one find the library as they expect it.
        const auto removePackage = qScopeGuard(
            [&] { QDir(poiWindow.library->rootPath() + QStringLiteral("/Ridge.wlpoi")).removeRecursively(); });
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* map = window->findChild<wl::MapViewModel*>(QStringLiteral("mapViewModel"));
        QVERIFY(appState && map);

        // The navigator's file opened onto the map.
        click(window, findItem(window, QStringLiteral("areaRow_poi")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("poi"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiFileRow_Alps")), 20000);
        click(window, findShownItem(window, QStringLiteral("poiFileRow_Alps")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiWaypointRow_Bridge")), 20000);
        QTRY_COMPARE(poiMarkers(map), 2);

        // The library's area with nothing open: an empty map.
        click(window, findItem(window, QStringLiteral("libraryRow_poi")));
        QTRY_COMPARE(appState->selectedLibraryAreaText(), QStringLiteral("poi"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_Ridge.wlpoi")));
        QCOMPARE(poiMarkers(map), 0);

        // Its package open: its one point.
        click(window, findShownItem(window, QStringLiteral("libraryPOIRow_Ridge.wlpoi")));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
            wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_Ridge.wlpoi"))));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiWaypointRow_Hut")), 20000);
        QTRY_COMPARE(poiMarkers(map), 1);

        // "Disconnect": the library area stays, its package on the map.
        const int handled = wl::test::handledSourceChanges(window);
        QCOMPARE(shownText(window, QStringLiteral("dropSourceButton")), QStringLiteral("Disconnect"));
        click(window, findShownItem(window, QStringLiteral("dropSourceButton")));
        QTRY_VERIFY(wl::test::handledSourceChanges(window) > handled);
        wl::test::runQueued();
        QVERIFY(!poiWindow.trips->activeSource());
        QCOMPARE(appState->selectedLibraryAreaText(), QStringLiteral("poi"));
        QVERIFY(!findShownItem(window, QStringLiteral("emptyStateLabel")));
        QVERIFY(findShownItem(window, QStringLiteral("poiWaypointRow_Hut")));
        QCOMPARE(poiMarkers(map), 1);
        saveScreenshot(window, QStringLiteral("poi-library-after-disconnect"));
    }

    void deviceAndLibraryPOIAreas()
    {
        wl::test::GPITestEnvironment symbols;
        QList<wl::POIImportEntry> entries { wl::test::poi(QStringLiteral("Pass 10"), 46.51, 8.41),
            wl::test::poi(QStringLiteral("pass 2"), 46.52, 8.42), wl::test::poi(QStringLiteral("Café Central"), 46.53, 8.43),
            wl::test::poi(QStringLiteral("Bridge"), 46.54, 8.44) };
        const QByteArray gpi = symbols.builder().buildNow(QStringLiteral("POI"), entries, false);

        // The map's place search asks a geocoder on the loopback interface: "Post" is a hotel.
        wl::test::LoopbackGeocoder geocoder;
        geocoder.script(QStringLiteral("Post"),
            { "200 OK",
                "[" + wl::test::LoopbackGeocoder::place("Post", "47.25", "11.25", "Post, Tyrol", "tourism", "hotel")
                    + "]",
                0 });
        wl::Settings().setValue(wl::SettingsKeys::mapGeocoderEndpoint, geocoder.endpoint());

        wl::test::SimulatedNavigator navigator;
        describeZumoXT2(navigator);
        navigator.addFile(QStringLiteral("POI/Alps.gpi"), gpi);
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine, QSize(1280, 800));
        QVERIFY(window);
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* trips = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* list = window->findChild<wl::POIListViewModel*>(QStringLiteral("poiListViewModel"));
        auto* library = window->findChild<wl::LibraryPOIAreaViewModel*>(QStringLiteral("libraryPOIAreaViewModel"));
        auto* map = window->findChild<wl::MapViewModel*>(QStringLiteral("mapViewModel"));
        QVERIFY(appState && trips && list && library && map);

        QVERIFY(wl::test::loadOverMTP(window, trips));

        // POI from the sidebar: the navigator's file, opened onto the map.
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_poi"))));
        click(window, findItem(window, QStringLiteral("areaRow_poi")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("poi"));
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading() && !list->poiFiles().isEmpty(), 20000);
        QTRY_VERIFY2(findShownItem(window, QStringLiteral("poiFileRow_Alps")), qPrintable(list->errorMessageText()));
        QVERIFY(findShownItem(window, QStringLiteral("poiGenerateButton")));
        QVERIFY(findShownItem(window, QStringLiteral("importPOIFileButton")));
        saveScreenshot(window, QStringLiteral("poi-device-files"));
        click(window, findShownItem(window, QStringLiteral("poiFileRow_Alps")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiWaypointRow_Bridge")), 20000);
        QCOMPARE(shownText(window, QStringLiteral("poiWaypointTitle")), QStringLiteral("Alps"));
        QCOMPARE(poiMarkers(map), 4);
        // Sorted by name as a file browser does: case aside, digits by value.
        QTRY_COMPARE(shownWaypointRows(window, QStringLiteral("poiWaypointList")),
            (QStringList { "Bridge", "Café Central", "pass 2", "Pass 10" }));
        click(window, findShownItem(window, QStringLiteral("poiWaypointRow_Bridge")));
        QTRY_VERIFY(list->hasSelectedWaypoint());
        QTRY_COMPARE(shownText(window, QStringLiteral("overlayTitle")), QStringLiteral("Bridge"));
        QTest::qWait(700); // the details' entrance and the map's flight
        saveScreenshot(window, QStringLiteral("poi-device-waypoints"));
        // The search: "caf" finds Café, "cafe" does not (accents count).
        click(window, findShownItem(window, QStringLiteral("poiWaypointSearchField")));
        wl::test::typeText(window, QStringLiteral("CAF"));
        QTRY_COMPARE(shownWaypointRows(window, QStringLiteral("poiWaypointList")), QStringList { "Café Central" });
        QTest::keyClick(window, Qt::Key_Backspace);
        QTest::keyClick(window, Qt::Key_Backspace);
        QTest::keyClick(window, Qt::Key_Backspace);
        wl::test::typeText(window, QStringLiteral("cafe"));
        QTRY_COMPARE(shownText(window, QStringLiteral("poiWaypointsMessage")), QStringLiteral("No matching POIs"));
        saveScreenshot(window, QStringLiteral("poi-device-no-match"));
        click(window, findShownItem(window, QStringLiteral("poiWaypointSearchClear")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("poiWaypointRow_Bridge")));

        // Back to the file list, which is listed again: now the navigator's listing fails.
        navigator.setFaults(QJsonObject { { "listError", QJsonArray { "POI" } } });
        click(window, findShownItem(window, QStringLiteral("poiWaypointBack")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiFilesError")), 20000);
        QVERIFY2(shownText(window, QStringLiteral("poiFilesError"))
                     .startsWith(QStringLiteral("The navigator could not list the folder.")),
            qPrintable(shownText(window, QStringLiteral("poiFilesError"))));
        QCOMPARE(poiMarkers(map), 0);
        saveScreenshot(window, QStringLiteral("poi-device-list-error"));
        navigator.setFaults(QJsonObject {});

        // Library > POI: a GPI file and a package.
        QVERIFY(QDir().mkpath(library->rootPath()));
        wl::test::writeFile(library->rootPath() + QStringLiteral("/Lakes.gpi"), gpi);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("libraryRow_poi"))));
        click(window, findItem(window, QStringLiteral("libraryRow_poi")));
        QTRY_COMPARE(appState->selectedLibraryAreaText(), QStringLiteral("poi"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.gpi")));
        saveScreenshot(window, QStringLiteral("poi-library-folder"));

        // Converted into a package through the sheet, which then is listed and opened.
        click(window, findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.gpi")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIConvertButton"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("libraryPOIConvertButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("convertPOIConfirm")));
        QCOMPARE(shownText(window, QStringLiteral("convertPOITitle")), QStringLiteral("Convert \"Lakes.gpi\""));
        // Before converting, the sheet says what a package cannot take over.
        QVERIFY2(shownText(window, QStringLiteral("convertPOINotCarried")).contains(QStringLiteral("addresses and contact data")),
            qPrintable(shownText(window, QStringLiteral("convertPOINotCarried"))));
        click(window, findShownItem(window, QStringLiteral("convertPOIConfirm")));
        QTRY_COMPARE_WITH_TIMEOUT(
            shownText(window, QStringLiteral("convertPOIConfirm")), QStringLiteral("Done"), 20000);
        saveScreenshot(window, QStringLiteral("poi-library-converted"));
        click(window, findShownItem(window, QStringLiteral("convertPOIConfirm")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.wlpoi")), 20000);
        QTRY_COMPARE(library->selectedItemId(), QStringLiteral("p/Lakes.wlpoi"));

        // The package's waypoints: picked, searched.
        click(window, findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.wlpoi")));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
            wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.wlpoi"))));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiWaypointRow_Bridge")), 20000);
        QCOMPARE(shownText(window, QStringLiteral("libraryPOIWaypointTitle")), QStringLiteral("Lakes.wlpoi"));
        QTRY_COMPARE(poiMarkers(map), 4);
        // The list's first rows are made between frames, a few at a time.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("poiWaypointRow_Pass 10")));
        click(window, findShownItem(window, QStringLiteral("poiWaypointRow_Pass 10")));
        QTRY_VERIFY(library->hasSelectedWaypoint());
        QTRY_COMPARE(shownText(window, QStringLiteral("overlayTitle")), QStringLiteral("Pass 10"));
        click(window, findShownItem(window, QStringLiteral("poiWaypointSearchField")));
        wl::test::typeText(window, QStringLiteral("PASS"));
        QTRY_COMPARE(shownWaypointRows(window, QStringLiteral("libraryPOIWaypointList")),
            (QStringList { "pass 2", "Pass 10" }));
        saveScreenshot(window, QStringLiteral("poi-library-waypoints"));

        // A waypoint beside the map: the layout toggles follow "add waypoint" in the toolbar.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_toggleMapVisibility")));
        QVERIFY(findShownItem(window, QStringLiteral("toolbar_toggleLayoutOrientation")));
        QVERIFY(findShownItem(window, QStringLiteral("toolbar_libraryPOIAddWaypoint"))->mapToScene(QPointF()).x()
            < findShownItem(window, QStringLiteral("toolbar_toggleMapVisibility"))->mapToScene(QPointF()).x());

        // The map's place search: the places found take the details beside the map; one of
        // them becomes a new waypoint of the package, named and placed as found, with the
        // symbol of its kind of place.
        settle(window);
        click(window, findShownItem(window, QStringLiteral("overlayCloseButton")));
        QTRY_VERIFY(!library->hasSelectedWaypoint());
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("toolbar_toggleMapVisibility")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("mapSearchField")));
        QVERIFY(findShownItem(window, QStringLiteral("mapSearchField"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("mapSearchField")));
        wl::test::typeText(window, QStringLiteral("Post"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("mapSearchRow_0")), 10000);
        QCOMPARE(shownText(window, QStringLiteral("mapSearchHeader")), QStringLiteral("1 result for 'Post'"));
        QVERIFY(findShownItem(window, QStringLiteral("libraryPOIDetailPane")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_toggleMapVisibility")));
        settle(window);
        saveScreenshot(window, QStringLiteral("poi-library-place-search"));
        click(window, findShownItem(window, QStringLiteral("mapSearchAddButton")));
        QTRY_VERIFY(library->isEditingPackageWaypoint());
        QVERIFY(library->isNewPackageWaypointDraft());
        QCOMPARE(library->editingPackageWaypointDraft()->name, QStringLiteral("Post"));
        QCOMPARE(library->editingPackageWaypointDraft()->symbol, QStringLiteral("Lodging"));
        QCOMPARE(library->editingPackageWaypointDraft()->coordinate, (wl::Coordinate { 47.25, 11.25 }));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("mapSearchResults")));
        QVERIFY(!findShownItem(window, QStringLiteral("mapSearchField"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("overlayCancelButton")));
        QTRY_VERIFY(!library->isEditingPackageWaypoint());
        QCOMPARE(library->loadedPackage()->waypoints.size(), 4);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("mapSearchField"))->isEnabled());
        settle(window);
        // However narrow the map beside the places found, the bar stays inside it.
        {
            QQuickItem* map = findShownItem(window, QStringLiteral("mapContainer"));
            QQuickItem* bar = findShownItem(window, QStringLiteral("mapSearchBar"));
            QTRY_VERIFY(map->mapRectToScene(QRectF(0, 0, map->width(), map->height()))
                            .contains(bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()))));
        }
        click(window, findShownItem(window, QStringLiteral("mapSearchClearButton")));
        QTRY_COMPARE(library->mapSearchVM()->query(), QString());
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("mapSearchResults")));

        // The package's file options: TourGuide shows the MP3 choice; "Cancel" leaves the
        // package as it was; a category name typed and saved is in the package reopened.
        click(window, findShownItem(window, QStringLiteral("libraryPOIPackageEdit")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIPackageEditForm")));
        QVERIFY(!findShownItem(window, QStringLiteral("packageAutoGenerateTTS")));
        click(window, findShownItem(window, QStringLiteral("packageOption_fileType_TourGuide")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("packageAutoGenerateTTS")));
        click(window, findShownItem(window, QStringLiteral("packageOption_audioMode_perFile")));
        QTRY_COMPARE(shownText(window, QStringLiteral("packageSharedAudioButton")), QStringLiteral("Select MP3 file…"));
        // Every choice of the form stands whole inside the content column.
        {
            QQuickItem* form = findShownItem(window, QStringLiteral("libraryPOIPackageEditForm"));
            const QRectF column = form->mapRectToScene(QRectF(0, 0, form->width(), form->height()));
            for (const char* name : { "packageOption_fileType_TourGuide", "packageOption_categoryMode_perSymbolType",
                     "packageOption_audioMode_perWaypoint", "packageSharedAudioButton" }) {
                QQuickItem* choice = findShownItem(window, QString::fromLatin1(name));
                QVERIFY2(choice, name);
                const QRectF box = choice->mapRectToScene(QRectF(0, 0, choice->width(), choice->height()));
                QVERIFY2(column.contains(box), name);
                QVERIFY2(choice->implicitWidth() <= choice->width() + 0.5, name);
            }
        }
        saveScreenshot(window, QStringLiteral("poi-library-package-form"));
        click(window, findShownItem(window, QStringLiteral("libraryPOIPackageCancel")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("libraryPOIPackageEditForm")));
        QCOMPARE(library->loadedPackage()->fileType, wl::POIPackageFileType::poi);
        click(window, findShownItem(window, QStringLiteral("libraryPOIPackageEdit")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("packageCategoryName")));
        click(window, findShownItem(window, QStringLiteral("packageCategoryName")));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        wl::test::typeText(window, QStringLiteral("Sights"));
        QTRY_COMPARE(library->editingPackageFileOptions().categoryName, QStringLiteral("Sights"));
        click(window, findShownItem(window, QStringLiteral("libraryPOIPackageSave")));
        QTRY_VERIFY_WITH_TIMEOUT(!library->isEditingPackageFile(), 20000);
        QTRY_VERIFY(library->loadedPackage() && library->loadedPackage()->categoryMode.isNamed());
        QCOMPARE(library->loadedPackage()->categoryMode.name(), QStringLiteral("Sights"));
        QCOMPARE(library->errorMessageText(), QString());
        QVERIFY(!findShownItem(window, QStringLiteral("libraryPOIFileOptionsNotice")));

        // One sound for every point that the package cannot take: saved without it, and said
        // over the list where Save was pressed, by the option, with what to do; closed, it goes.
        {
            QTemporaryDir sounds;
            const QString stereo = sounds.filePath(QStringLiteral("stereo.wav"));
            wl::test::writeSine(stereo, 44100, 2, 0.3);
            click(window, findShownItem(window, QStringLiteral("libraryPOIPackageEdit")));
            QTRY_VERIFY(findShownItem(window, QStringLiteral("packageOption_fileType_TourGuide")));
            click(window, findShownItem(window, QStringLiteral("packageOption_fileType_TourGuide")));
            QTRY_VERIFY(findShownItem(window, QStringLiteral("packageOption_audioMode_perFile")));
            click(window, findShownItem(window, QStringLiteral("packageOption_audioMode_perFile")));
            library->setFileOption(QStringLiteral("sharedAudioURL"), QUrl::fromLocalFile(stereo));
            QTRY_COMPARE(shownText(window, QStringLiteral("packageSharedAudioButton")), QStringLiteral("stereo.wav"));
            click(window, findShownItem(window, QStringLiteral("libraryPOIPackageSave")));
            QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("libraryPOIFileOptionsNotice")), 20000);
            // The package saved is opened again on the work pool; its options show once read.
            QTRY_VERIFY(library->loadedPackage()
                && library->loadedPackage()->fileType == wl::POIPackageFileType::tourGuide);
            const QString notice = shownText(window, QStringLiteral("libraryPOIFileOptionsNotice"));
            const QString points = QString::number(library->loadedPackage()->waypoints.size());
            QVERIFY2(notice.startsWith(QStringLiteral("MP3 per file: %1 of %1 points did not get the sound, and were "
                                                      "saved without it. Choose another MP3 file and save again.\n"
                                                      "\"stereo.wav\" was left out: sounds must be mono.")
                                           .arg(points)),
                qPrintable(notice));
            QVERIFY(!library->isEditingPackageFile());
            QCOMPARE(library->errorMessageText(), QString());
            saveScreenshot(window, QStringLiteral("poi-library-package-sound-left-out"));
            click(window, findShownItem(window, QStringLiteral("libraryPOIFileOptionsNoticeClose")));
            QTRY_VERIFY(!findShownItem(window, QStringLiteral("libraryPOIFileOptionsNotice")));
        }

        const QPointer<QQuickItem> waypointList = findShownItem(window, QStringLiteral("libraryPOIWaypointList"));
        QVERIFY(waypointList);
        click(window, findShownItem(window, QStringLiteral("libraryPOIWaypointBack")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.gpi")));
        QVERIFY(!findShownItem(window, QStringLiteral("libraryPOIWaypointList")));

        // The GPI file opened next is listed in the list made for the package, with its own
        // title, rows and options.
        click(window, findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.gpi")));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
            wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.gpi"))));
        QTRY_COMPARE_WITH_TIMEOUT(
            shownText(window, QStringLiteral("libraryPOIWaypointTitle")), QStringLiteral("Lakes.gpi"), 20000);
        QTRY_VERIFY(library->loadedFileKind() == wl::LibraryPOIFileKind::gpi && !library->isLoadingContent());
        QCOMPARE(findShownItem(window, QStringLiteral("libraryPOIWaypointList")), waypointList.data());
        {
            QStringList names;
            for (const int row : wl::POIWaypointListModel::nameOrder(library->loadedWaypoints()))
                names.append(library->loadedWaypoints().at(row).name);
            QCOMPARE(names.size(), 4);
            QTRY_COMPARE(shownWaypointRows(window, QStringLiteral("libraryPOIWaypointList")), names);
        }
        QVERIFY(!findShownItem(window, QStringLiteral("libraryPOIPackageEdit")));
        click(window, findShownItem(window, QStringLiteral("libraryPOIWaypointBack")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.wlpoi")));
        click(window, findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.wlpoi")));
        QTRY_COMPARE(library->selectedItemId(), QStringLiteral("p/Lakes.wlpoi"));

        // "Save on Device" of the package: built into "Lakes.gpi" on the internal storage.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOISaveOnDeviceSave")));
        saveScreenshot(window, QStringLiteral("poi-library-save-on-device"));
        wl::test::verifyClearOfItsPopupEdges(findShownItem(window, QStringLiteral("libraryPOISaveOnDeviceStorage")));
        click(window, findShownItem(window, QStringLiteral("libraryPOISaveOnDeviceSave")));
        QTRY_COMPARE_WITH_TIMEOUT(
            shownText(window, QStringLiteral("alertMessage")), QStringLiteral("POI file saved to device."), 30000);
        QCOMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("Save on Device"));
        QVERIFY(QFile::exists(navigator.storagePath() + QStringLiteral("/POI/Lakes.gpi")));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertMessage")));
    }
};

QTEST_MAIN(POIMainWindowTest)
#include "tst_POIMainWindow.moc"
