// The area switches and source changes of the real main window, seen through what they do:
// the file manager's session closed when the area is left and opened again (with a fresh
// listing) when it is entered, the selections and the map cleared, and a new navigator
// over MTP resetting the file manager although the source's kind and name stay the same;
// and every area outliving the sidebar that a change of source rebuilds beside it.
#include "app/AppState.h"
#include "app/SidebarViewModel.h"
#include "app/SourceBoxViewModel.h"
#include "screens/currentgpx/RoutesViewModel.h"
#include "screens/filemanager/FileManagerViewModel.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripDetailViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/formats/trip/TripFixtureBuilder.h"
#include "tests/screens/explore/ExploreNavigator.h"
#include "tests/screens/vehicles/DrawnVehicleIcon.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

using namespace wl;
using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;

namespace {

QByteArray namedTrip(const QString& name)
{
    using namespace wl::test::trip;
    return tripFile({ stringRecord("mTripName", name),
        locationsRecord(
            { locationBlock(positionRecord(48.5, 11.25), 1), locationBlock(positionRecord(47.5, 11), 1) }) });
}

// The rows of the sidebar a rider can choose now, by object name ("areaRow_trips", ...).
QStringList shownRows(QQuickWindow* window)
{
    QStringList rows;
    QList<QQuickItem*> pending { test::rootItem(window) };
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        const QString name = item->objectName();
        if ((name.startsWith(QLatin1String("areaRow_")) || name.startsWith(QLatin1String("libraryRow_")))
            && test::isShown(item) && !rows.contains(name))
            rows.append(name);
        pending += item->childItems();
    }
    return rows;
}

QStringList listedNames(const FileManagerViewModel* model)
{
    QStringList names;
    for (const FileManagerItem& item : model->items())
        names.append(item.name);
    names.sort();
    return names;
}

// Waits for the window to lay itself out and draw one frame; false when no frame came.
bool drawFrame(QQuickWindow* window)
{
    if (!QQuickTest::qWaitForPolish(window))
        return false;
    // The render thread may tell of the swap while this thread already goes on: the count is
    // shared with the connection, not kept on this stack.
    const auto swapped = std::make_shared<std::atomic_int>(0);
    const QMetaObject::Connection counting = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [swapped] { ++*swapped; }, Qt::DirectConnection);
    window->update();
    const bool drawn = QTest::qWaitFor([&] { return *swapped > 0; }, 10000);
    QObject::disconnect(counting);
    return drawn;
}

// A navigator with a file in every folder an area lists, with or without its system folder
// (and so without Trips and Explore, and with the "Extended Features" button).
std::unique_ptr<test::SimulatedNavigator> stockedNavigator(bool systemFolder, const QString& serial)
{
    auto navigator = std::make_unique<test::SimulatedNavigator>();
    navigator->description()[QStringLiteral("serialNumber")] = serial;
    navigator->addFile(
        "GPX/Current.gpx", test::readFile(test::fixturePath(QStringLiteral("gpx/current-navigator~hand.gpx"))));
    navigator->addFile(
        "POI/Cafes.gpi", test::readFile(test::fixturePath(QStringLiteral("gpi/two-waypoints~hand.gpi"))));
    navigator->addFile(
        "Themes/Map/Alpine.kmtf", test::readFile(test::fixturePath(QStringLiteral("themes/extras~hand.kmtf"))));
    navigator->addFile("Vehicle/Tourer.srf", test::drawnIcon(QColor(200, 40, 30)));
    if (systemFolder) {
        navigator->addFile(".System/Trips/Alps.trip", namedTrip(QStringLiteral("Alps")));
        QTemporaryDir folder;
        const QString database = folder.filePath(QStringLiteral("Explore.db"));
        test::buildDatabase(database, test::exploreDatabaseSql());
        navigator->addFile(".System/SQLite/Explore.db", test::readFile(database));
    }
    return navigator;
}

// What the window is made to load in the source-change table below.
const QString withSystemFolder = QStringLiteral("navigator with system folder");
const QString withoutSystemFolder = QStringLiteral("navigator without system folder");
const QString disconnection = QStringLiteral("disconnect");
const QString otherSource = QStringLiteral("another source");

} // namespace

class MainWindowAreasTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    AppState* m_appState = nullptr;
    SidebarViewModel* m_sidebar = nullptr;
    TripListViewModel* m_trips = nullptr;
    FileManagerViewModel* m_files = nullptr;
    MapViewModel* m_map = nullptr;

    // The one window of the source-change table, kept from row to row (each row brings it to
    // its own start first), with its navigators and its folder of trips.
    struct SharedWindow {
        std::unique_ptr<test::SimulatedNavigator> withFolder;
        std::unique_ptr<test::SimulatedNavigator> withoutFolder;
        QTemporaryDir rides;
        std::unique_ptr<QQmlApplicationEngine> engine;
        QQuickWindow* window = nullptr;
        AppState* appState = nullptr;
        TripListViewModel* trips = nullptr;
        SourceBoxViewModel* sourceBox = nullptr;
        QObject* areas = nullptr;
        // The source loaded now, by the names of the table's changes ("" for none); unknown
        // after a row that failed half-way.
        std::optional<QString> loaded = QString();
    };
    std::unique_ptr<SharedWindow> m_shared;

    bool openSharedWindow()
    {
        if (m_shared && m_shared->window)
            return true;
        m_shared = std::make_unique<SharedWindow>();
        SharedWindow& w = *m_shared;
        w.withFolder = stockedNavigator(true, QStringLiteral("3400000011"));
        w.withoutFolder = stockedNavigator(false, QStringLiteral("3400000012"));
        test::writeFile(w.rides.filePath(QStringLiteral("coast.trip")), namedTrip(QStringLiteral("Coast")));
        w.engine = std::make_unique<QQmlApplicationEngine>();
        w.window = wl::test::openMainWindow(*w.engine, QSize(1280, 800));
        if (!w.window)
            return false;
        w.appState = w.window->findChild<AppState*>(QStringLiteral("appState"));
        w.trips = w.window->findChild<TripListViewModel*>(QStringLiteral("tripListViewModel"));
        w.sourceBox = w.window->findChild<SourceBoxViewModel*>(QStringLiteral("sourceBoxViewModel"));
        w.areas = w.window->findChild<QObject*>(QStringLiteral("mainWindowAreas"));
        return w.appState && w.trips && w.sourceBox && w.areas;
    }

    // Runs `act` and waits until the window has handled the change of source it makes.
    bool handleSourceChange(const std::function<void()>& act)
    {
        SharedWindow& w = *m_shared;
        const int handled = test::handledSourceChanges(w.window);
        act();
        return QTest::qWaitFor(
            [&] { return test::handledSourceChanges(w.window) > handled && !w.trips->isLoading(); }, 30000);
    }

    // The source box's "Disconnect" (or "Change"), and a frame.
    bool dropSource()
    {
        SharedWindow& w = *m_shared;
        QQuickItem* drop = findShownItem(w.window, QStringLiteral("dropSourceButton"));
        return drop && handleSourceChange([&] { click(w.window, drop); }) && !w.sourceBox->hasSource()
            && drawFrame(w.window);
    }

    // "Load" in the source box, over MTP, with the navigator attached; then the area a new
    // navigator opens in (Trips, or Routes a turn later without its system folder) and a frame.
    bool loadNavigator(bool systemFolder)
    {
        SharedWindow& w = *m_shared;
        (systemFolder ? w.withFolder : w.withoutFolder)->activate();
        w.sourceBox->setSelectedMode(TripLoadingMode::mtp);
        QQuickItem* load = findShownItem(w.window, QStringLiteral("loadButton"));
        if (!load || !handleSourceChange([&] { click(w.window, load); }))
            return false;
        const QString opening = systemFolder ? QStringLiteral("trips") : QStringLiteral("routes");
        return QTest::qWaitFor([&] { return w.appState->selectedAreaText() == opening; }, 5000) && drawFrame(w.window);
    }

    // Brings the shared window to `source` loaded ("" for none) from whatever it shows.
    bool bringToSource(const QString& source)
    {
        SharedWindow& w = *m_shared;
        if (w.loaded == source)
            return true;
        w.loaded.reset();
        if (w.sourceBox->hasSource() && !dropSource())
            return false;
        if (!source.isEmpty() && !loadNavigator(source == withSystemFolder))
            return false;
        w.loaded = source;
        return true;
    }

    // Shows the area of the sidebar's row `row` ("areaRow_routes", "libraryRow_symbols").
    bool chooseRow(const QString& row)
    {
        SharedWindow& w = *m_shared;
        if (!QTest::qWaitFor([&] { return isShown(findItem(w.window, row)); }, 20000))
            return false;
        click(w.window, findItem(w.window, row));
        const QString area = row.section(QLatin1Char('_'), 1);
        const bool library = row.startsWith(QLatin1String("library"));
        return QTest::qWaitFor(
                   [&] {
                       return library
                           ? w.appState->selectedLibraryAreaText() == area
                           : w.appState->selectedLibraryAreaText().isEmpty() && w.appState->selectedAreaText() == area;
                   },
                   5000)
            && drawFrame(w.window);
    }

    bool openWindow()
    {
        m_engine = new QQmlApplicationEngine(this);
        m_window = wl::test::openMainWindow(*m_engine);
        if (!m_window)
            return false;
        m_appState = m_window->findChild<AppState*>(QStringLiteral("appState"));
        m_sidebar = m_window->findChild<SidebarViewModel*>(QStringLiteral("sidebarViewModel"));
        m_trips = m_window->findChild<TripListViewModel*>(QStringLiteral("tripListViewModel"));
        m_files = m_window->findChild<FileManagerViewModel*>(QStringLiteral("fileManagerViewModel"));
        m_map = m_window->findChild<MapViewModel*>(QStringLiteral("mapViewModel"));
        return m_appState && m_sidebar && m_trips && m_files && m_map;
    }

    void chooseArea(const QString& area)
    {
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("areaRow_") + area)));
        click(m_window, findItem(m_window, QStringLiteral("areaRow_") + area));
        QTRY_COMPARE(m_appState->selectedAreaText(), area);
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        wl::test::useWindowHome(m_home);
    }

    void cleanupTestCase() { m_shared.reset(); }

    void cleanup()
    {
        delete m_engine;
        m_engine = nullptr;
        m_window = nullptr;
    }

    // Left, the file manager lets its session go; entered again, it opens a new one and lists
    // what the navigator holds now, not what it held before.
    void theFileManagerClosesWhenLeftAndListsAfreshWhenEntered()
    {
        test::SimulatedNavigator navigator;
        navigator.addFile("first.txt", "1");
        navigator.activate();
        QVERIFY(openWindow());
        m_sidebar->setActiveSource(QStringLiteral("mtp"));

        chooseArea(QStringLiteral("fileManager"));
        QTRY_VERIFY_WITH_TIMEOUT(listedNames(m_files) == QStringList { "first.txt" }, 15000);
        QVERIFY(m_files->hasDevice());

        chooseArea(QStringLiteral("routes"));
        QTRY_VERIFY(!m_files->hasDevice());
        QVERIFY(m_files->items().empty());
        QVERIFY(!isShown(findItem(m_window, QStringLiteral("fileManagerView"))));

        navigator.addFile("second.txt", "2");
        const qsizetype listings = navigator.operations(QStringLiteral("list")).size();
        chooseArea(QStringLiteral("fileManager"));
        QTRY_VERIFY_WITH_TIMEOUT((listedNames(m_files) == QStringList { "first.txt", "second.txt" }), 15000);
        QVERIFY(m_files->hasDevice());
        QVERIFY(navigator.operations(QStringLiteral("list")).size() > listings);
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("fileManagerView"))));

        // The area chosen again while it is shown keeps its session.
        // A session made anew would be loading, its rows gone.
        chooseArea(QStringLiteral("fileManager"));
        test::runQueued();
        QVERIFY(!m_files->isLoading());
        QVERIFY(m_files->hasDevice());
        QCOMPARE(listedNames(m_files), (QStringList { "first.txt", "second.txt" }));
    }

    // A refresh of the same navigator is no change of source; another navigator (even of the
    // same name) in its place is one: the file manager that showed the first one is reset.
    void aNewNavigatorResetsTheFileManager()
    {
        test::SimulatedNavigator navigator;
        navigator.addFile("first.txt", "1");
        navigator.activate();
        QVERIFY(openWindow());

        int handled = test::handledSourceChanges(m_window);
        m_trips->loadFromMTP();
        QTRY_VERIFY_WITH_TIMEOUT(test::handledSourceChanges(m_window) > handled, 20000);
        QCOMPARE(m_trips->activeSourceKind(), QStringLiteral("mtp"));
        // Without its system folder the navigator opens in Routes.
        QTRY_COMPARE(m_appState->selectedAreaText(), QStringLiteral("routes"));
        chooseArea(QStringLiteral("fileManager"));
        QTRY_VERIFY_WITH_TIMEOUT(listedNames(m_files).contains(QStringLiteral("first.txt")), 15000);

        // Refreshed, the same navigator is no change of source: the file manager stays.
        handled = test::handledSourceChanges(m_window);
        QSignalSpy loads(m_trips, &TripListViewModel::loadFinished);
        m_trips->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 20000);
        // The window looks at the source on the turn after the list announced it.
        test::runQueued();
        QCOMPARE(test::handledSourceChanges(m_window), handled);
        QCOMPARE(m_appState->selectedAreaText(), QStringLiteral("fileManager"));
        QVERIFY(m_files->hasDevice());

        // Another navigator of the same model (and name) in its place: the accepted one is
        // gone, so the source goes, and with it the file manager's session and listing.
        navigator.description()[QStringLiteral("serialNumber")] = QStringLiteral("3400000002");
        QVERIFY(QFile::remove(navigator.storagePath() + QStringLiteral("/first.txt")));
        navigator.addFile("other.txt", "2");
        navigator.write();
        m_trips->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(test::handledSourceChanges(m_window) > handled, 20000);
        QTRY_VERIFY(!m_files->hasDevice());
        QVERIFY(m_files->items().empty());
        QTRY_COMPARE(m_appState->selectedAreaText(), QStringLiteral("trips"));
        QVERIFY(!isShown(findItem(m_window, QStringLiteral("fileManagerView"))));
    }

    // Choosing another area clears the open trip and the map; a new source clears the routes'
    // choice and its line and shows the Trips area.
    void switchesAndSourceChangesClearSelectionsAndTheMap()
    {
        const QString volume = m_home.filePath(QStringLiteral("NAVIGATOR"));
        QVERIFY(QDir().mkpath(volume + QStringLiteral("/.System/Trips")));
        QVERIFY(QDir().mkpath(volume + QStringLiteral("/GPX")));
        test::writeFile(volume + QStringLiteral("/.System/Trips/alps.trip"), namedTrip(QStringLiteral("Alps")));
        test::writeFile(volume + QStringLiteral("/GPX/Current.gpx"),
            test::readFile(test::fixturePath(QStringLiteral("gpx/current-navigator~hand.gpx"))));
        const QString other = m_home.filePath(QStringLiteral("rides"));
        QVERIFY(QDir().mkpath(other));
        test::writeFile(other + QStringLiteral("/coast.trip"), namedTrip(QStringLiteral("Coast")));
        QVERIFY(openWindow());
        auto* openTrip = m_window->findChild<TripDetailViewModel*>(QStringLiteral("tripDetailViewModel"));
        auto* routes = m_window->findChild<RoutesViewModel*>(QStringLiteral("routesViewModel"));
        QVERIFY(openTrip && routes);

        int handled = test::handledSourceChanges(m_window);
        m_trips->loadVolume(QUrl::fromLocalFile(volume));
        QTRY_VERIFY(test::handledSourceChanges(m_window) > handled);
        QCOMPARE(m_appState->selectedAreaText(), QStringLiteral("trips"));
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("tripRow_Alps"))));
        click(m_window, findItem(m_window, QStringLiteral("tripRow_Alps")));
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("tripDetailOverlay"))));
        QTRY_VERIFY(m_map->hasContent());

        chooseArea(QStringLiteral("routes"));
        QVERIFY(!openTrip->hasTrip());
        QVERIFY(!m_map->hasContent());
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("routeRow_Pass Loop"))));
        click(m_window, findItem(m_window, QStringLiteral("routeRow_Pass Loop")));
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("routeDetailOverlay"))));
        QVERIFY(routes->hasSelection());
        QCOMPARE(m_map->explorePolylines().size(), 1);

        handled = test::handledSourceChanges(m_window);
        m_trips->loadDirectory(QUrl::fromLocalFile(other));
        QTRY_VERIFY(test::handledSourceChanges(m_window) > handled);
        QVERIFY(!routes->hasSelection());
        QCOMPARE(m_map->explorePolylines().size(), 0);
        QVERIFY(!m_map->hasContent());
        QCOMPARE(m_appState->selectedAreaText(), QStringLiteral("trips"));
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("tripRow_Coast"))));
        QVERIFY(!isShown(findItem(m_window, QStringLiteral("routeDetailOverlay"))));
    }

    // Every area after every other, the navigator's and the library's alike: each view the
    // frame makes for the area shown is made with that area's controller. (A view made with
    // another area's controller prints QML warnings, which fail the test as well.)
    void everyAreaIsShownWithItsOwnController()
    {
        test::SimulatedNavigator navigator;
        navigator.addFile(".System/Trips/Alps.trip", namedTrip(QStringLiteral("Alps")));
        navigator.addFile("GPX/Current.gpx", test::readFile(test::fixturePath(QStringLiteral("gpx/current-navigator~hand.gpx"))));
        navigator.addFile("POI/Cafes.gpi", test::readFile(test::fixturePath(QStringLiteral("gpi/two-waypoints~hand.gpi"))));
        navigator.addFile("Themes/Map/Alpine.kmtf", test::readFile(test::fixturePath(QStringLiteral("themes/extras~hand.kmtf"))));
        navigator.addFile("Vehicle/Tourer.srf", test::drawnIcon(QColor(200, 40, 30)));
        {
            QTemporaryDir folder;
            const QString database = folder.filePath(QStringLiteral("Explore.db"));
            test::buildDatabase(database, test::exploreDatabaseSql());
            navigator.addFile(".System/SQLite/Explore.db", test::readFile(database));
        }
        navigator.activate();
        QVERIFY(openWindow());
        QObject* areas = m_window->findChild<QObject*>(QStringLiteral("mainWindowAreas"));
        QVERIFY(areas);
        QVERIFY(test::loadOverMTP(m_window, m_trips));
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("areaRow_explore"))));

        const QStringList rows = shownRows(m_window);
        for (const char* row : { "areaRow_trips", "areaRow_routes", "areaRow_waypoints", "areaRow_trackLogs",
                 "areaRow_fileManager", "areaRow_themes", "areaRow_vehicles", "areaRow_explore", "areaRow_poi",
                 "libraryRow_gpxFiles", "libraryRow_poi", "libraryRow_themes", "libraryRow_vehicles",
                 "libraryRow_symbols" })
            QVERIFY2(rows.contains(QLatin1String(row)), row);
        // Each row after each other one (and after itself).
        QStringList walk;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            for (qsizetype j = i; j < rows.size(); ++j)
                walk << rows[i] << rows[j];
        }
        for (const QString& row : std::as_const(walk)) {
            click(m_window, findItem(m_window, row));
            QTRY_VERIFY2(areas->property("shownController").value<QObject*>(), qPrintable(row));
            QVERIFY(QQuickTest::qWaitForPolish(m_window));
            auto* shown = areas->property("shownController").value<QObject*>();
            for (const char* place : { "areaScreenLoader", "areaColumnScreen", "detailsPaneRow", "areaMapPanel" }) {
                // The details pane's place exists only while the detail column shows details.
                QQuickItem* loader = findItem(m_window, QLatin1String(place));
                const auto* view = loader ? loader->property("item").value<QObject*>() : nullptr;
                if (view)
                    QVERIFY2(view->property("controller").value<QObject*>() == shown,
                        qPrintable(row + QStringLiteral(": ") + QLatin1String(place)));
            }
            if (QTest::currentTestFailed())
                return;
        }
    }

    void everyAreaOutlivesTheSidebarChangingUnderIt_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("change");
        const QStringList rows { "areaRow_trips", "areaRow_routes", "areaRow_waypoints", "areaRow_trackLogs",
            "areaRow_fileManager", "areaRow_themes", "areaRow_vehicles", "areaRow_explore", "areaRow_poi",
            "libraryRow_gpxFiles", "libraryRow_poi", "libraryRow_themes", "libraryRow_vehicles", "libraryRow_symbols" };
        for (const QString& row : rows) {
            for (const QString& change : { disconnection, withSystemFolder, withoutSystemFolder, otherSource })
                QTest::newRow(qPrintable(row + QStringLiteral(", ") + change)) << row << change;
        }
    }

    // A change of source rebuilds the sidebar under the area shown: its rows go and come, and
    // with them the "Extended Features" button of a navigator without its system folder. Every
    // area, the navigator's and the library's, is shown while the source is dropped, while the
    // rider drops it and loads a navigator with or without that folder, and while a folder of
    // trips takes its place; the window draws each step and goes on to another area, whose views
    // are made with its controller.
    void everyAreaOutlivesTheSidebarChangingUnderIt()
    {
        QFETCH(QString, row);
        QFETCH(QString, change);
        QVERIFY(openSharedWindow());
        SharedWindow& w = *m_shared;

        // The start: a navigator whose button the change takes away, or for a navigator
        // without the folder one that has no button yet. Only a navigator with its system
        // folder offers Trips and Explore.
        const bool needsSystemFolder = row == QLatin1String("areaRow_trips") || row == QLatin1String("areaRow_explore");
        const QString start
            = change == withoutSystemFolder || needsSystemFolder ? withSystemFolder : withoutSystemFolder;
        QVERIFY(bringToSource(start));
        w.loaded.reset();
        QCOMPARE(isShown(findItem(w.window, QStringLiteral("extendedFeaturesButton"))), start == withoutSystemFolder);
        QVERIFY(chooseRow(row));

        if (change == otherSource) {
            QVERIFY(handleSourceChange([&] { w.trips->loadDirectory(QUrl::fromLocalFile(w.rides.path())); }));
            QVERIFY(drawFrame(w.window));
        } else {
            QVERIFY(dropSource());
            if (change != disconnection) {
                // A library area left with the source is chosen again: the navigator comes
                // while it is shown.
                if (row.startsWith(QLatin1String("library")))
                    QVERIFY(chooseRow(row));
                QVERIFY(loadNavigator(change == withSystemFolder));
            }
        }
        QCOMPARE(isShown(findItem(w.window, QStringLiteral("extendedFeaturesButton"))), change == withoutSystemFolder);

        // Another area: out of the navigator's areas into the symbols, out of the library into
        // the first area of the source (or into another library area without a source).
        QString next = QStringLiteral("libraryRow_symbols");
        if (row.startsWith(QLatin1String("library"))) {
            next = change == disconnection      ? QStringLiteral("libraryRow_gpxFiles")
                : change == withoutSystemFolder ? QStringLiteral("areaRow_routes")
                                                : QStringLiteral("areaRow_trips");
            if (next == row)
                next = QStringLiteral("libraryRow_themes");
        }
        QVERIFY(chooseRow(next));
        auto* shown = w.areas->property("shownController").value<QObject*>();
        QVERIFY(shown);
        for (const char* place : { "areaScreenLoader", "areaColumnScreen" }) {
            QQuickItem* loader = findItem(w.window, QLatin1String(place));
            const auto* view = loader ? loader->property("item").value<QObject*>() : nullptr;
            if (view)
                QVERIFY2(view->property("controller").value<QObject*>() == shown, place);
        }
        w.loaded = change == disconnection ? QString() : change;
    }
};

QTEST_MAIN(MainWindowAreasTest)
#include "tst_MainWindowAreas.moc"
