// The main window's toolbar group: which buttons each area offers, in order, when each is
// enabled, and what each one does.
#include "app/AppState.h"
#include "app/MainToolbarViewModel.h"
#include "screens/currentgpx/RoutesCommands.h"
#include "screens/currentgpx/RoutesViewModel.h"
#include "screens/filemanager/FileManagerCommands.h"
#include "screens/trips/TripsAreaController.h"
#include "tests/screens/filemanager/FileManagerFixture.h"
#include "tests/screens/trips/TripListFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace wl;
using namespace wl::test;

namespace {

// The trip list as the toolbar sees it: its loading flag and its refresh.
class FakeTripList : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading MEMBER isLoading NOTIFY isLoadingChanged)

public:
    // Tests write this field directly, which bypasses the property's NOTIFY signal, so each change
    // must be followed by a hand-made emit of isLoadingChanged() or listeners keep the old state.
    bool isLoading = false;
    int refreshes = 0;

    // Counts calls and leaves isLoading alone, so a test that needs a running load has to raise
    // the flag itself.
    Q_INVOKABLE void refresh() { ++refreshes; }

signals:
    void isLoadingChanged();
};

// An area as the toolbar sees it: the commands it publishes, scripted by the test.
class ScriptedAreaCommands : public AreaCommands {
    Q_OBJECT

public:
    // Assigning this directly announces nothing, which suits the time before the area is handed to
    // the toolbar; afterwards go through publish().
    QList<ToolbarCommand> published;
    // A change here sends no signal of its own. Set it before publish(), so that the one
    // commandsChanged() covers both the flag and the list.
    bool replaces = false;
    QStringList triggered;

    QList<ToolbarCommand> commands() const override { return published; }
    bool replacesWindowCommands() const override { return replaces; }
    void trigger(const QString& id) override { triggered.append(id); }
    // Takes the list by value, so a caller may build the new list from entries of `published`:
    // they are copied before the member is replaced.
    void publish(QList<ToolbarCommand> commands)
    {
        published = std::move(commands);
        // Emitted after the list is stored, because a directly connected slot that calls
        // commands() must already find the new entries.
        emit commandsChanged();
    }
};

// The buttons as QML sees them: one entry per row of the toolbar's model.
QList<QVariantMap> shownButtons(const ToolbarButtonModel& model)
{
    // Reads through the model's roles instead of asking the view model, so a role that returns the
    // wrong data shows up even when buttonIds() is right.
    QList<QVariantMap> buttons;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        buttons.append({ { QStringLiteral("id"), index.data(ToolbarButtonModel::IdRole) },
            { QStringLiteral("helpText"), index.data(ToolbarButtonModel::HelpTextRole) },
            { QStringLiteral("icon"), index.data(ToolbarButtonModel::IconRole) },
            { QStringLiteral("enabled"), index.data(ToolbarButtonModel::EnabledRole) },
            { QStringLiteral("kind"), index.data(ToolbarButtonModel::KindRole) } });
    }
    return buttons;
}

// Builds a route of two points that differ only by name between calls. The name is what the
// hand-off tests look for in the opened URL, so give routes that must be told apart different
// names.
GPXPreviewItem routeItem(const QString& name)
{
    GPXPreviewItem item;
    item.type = GPXPreviewItemType::route;
    item.name = name;
    GPXPreviewRoutePoint start;
    start.coordinate = { 48.125, 11.5 };
    start.name = QStringLiteral("Start");
    GPXPreviewRoutePoint end;
    end.coordinate = { 47.25, 11.25 };
    end.name = QStringLiteral("End");
    item.routePoints = { start, end };
    // Set by hand and not derived from routePoints, so it has to change along with the list above.
    item.pointCount = 2;
    return item;
}

// The counterpart to routeItem(): it has a coordinate but no route points, and stands for a
// selection that cannot be handed over as a route.
GPXPreviewItem waypointItem()
{
    GPXPreviewItem item;
    item.type = GPXPreviewItemType::waypoint;
    item.name = QStringLiteral("Fuel");
    item.coordinate = Coordinate { 48.0, 11.0 };
    return item;
}

} // namespace

// Each test function, and each row of a data-driven one, gets a fresh set of objects from init()
// and loses them in cleanup(). The objects refer to each other by raw pointer, so the order in
// which the two functions make and drop them matters.
class MainToolbarViewModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileManagerFixture> f;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<FakeTripList> trips;
    std::unique_ptr<RoutesViewModel> routes;
    std::unique_ptr<FileManagerCommands> fileCommands;
    std::unique_ptr<RoutesCommands> routeCommands;
    std::unique_ptr<TripListFixture> tripSource;
    std::unique_ptr<TripsAreaController> tripsArea;
    std::unique_ptr<MainToolbarViewModel> toolbar;
    // Collects what the toolbar's link opener receives in place of a browser being started. The
    // test object outlives the single tests, which is why init() empties the list.
    QList<QUrl> opened;
    // Lives as long as the test object and is shared by the tests; opening a trip of the same name
    // again writes the same file path.
    QTemporaryDir tripFolder;

    // The checks in here return from this helper alone when they fail: the failure is recorded,
    // but the calling test runs on.
    void connectNavigator()
    {
        f->device.navigator.addFolder("GPX");
        // This file lies inside GPX, so the top-level listing checked below has two names, not
        // three.
        f->device.navigator.addFile("GPX/ride.gpx", "<gpx/>");
        f->device.navigator.addFile("readme.txt", "x");
        f->device.navigator.activate();
        f->connect();
        QVERIFY(f->model->hasDevice());
        QCOMPARE(f->nameSet(), (QSet<QString> { "GPX", "readme.txt" }));
    }

    // Opens `name`.trip, a trip file of its own, in the Trips area; returns its file.
    QUrl openTrip(const QString& name)
    {
        const QString path = tripFolder.filePath(name + QStringLiteral(".trip"));
        writeFile(path, TripListFixture::trip(name));
        tripSource->viewModel->loadTripFile(QUrl::fromLocalFile(path));
        // The QTRY macros contain a plain `return;`, which does not compile in a function that
        // returns a QUrl. The lambda gives them a void function to leave; after a timeout the
        // failure is recorded and the lines below still run.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(tripSource->tripNames(), QStringList { name }, 10000); }();
        // Index 0 is the trip just written, since the wait above ends once the list holds that one
        // name.
        tripsArea->detail()->setTripIndex(0);
        // The file's URL is read only after the detail side reports a trip, as setting the index
        // need not have finished the work.
        [&] { QTRY_VERIFY(tripsArea->detail()->hasTrip()); }();
        return tripsArea->detail()->fileURL();
    }

    // The window tells the Trips area whether it is the one shown.
    void showArea(DeviceArea area)
    {
        // Two separate things are told here: the app state, which the toolbar follows, and the
        // Trips controller. Tests that call setSelectedArea() directly leave the controller's
        // shown flag as it was.
        appState->setSelectedArea(area);
        tripsArea->setShown(area == DeviceArea::trips);
    }

    // The document holds a waypoint besides the selected item, so the selection, not the mere
    // content of the file, has to decide which commands appear.
    void showPreview(const GPXPreviewItem& selected)
    {
        f->model->applyPreviewDocumentState(
            GPXPreviewDocument { QStringLiteral("ride.gpx"), { waypointItem(), selected } }, selected, false);
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        // The trip source first: each fixture makes its own home folder the process's, and
        // the file manager's is the one the toolbar's tests use.
        tripSource = std::make_unique<TripListFixture>();
        f = std::make_unique<FileManagerFixture>();
        // The app state and the toolbar share the settings object of the file manager's fixture,
        // so a value written there by a test reaches both.
        appState = std::make_unique<AppState>(f->device.settings.get());
        trips = std::make_unique<FakeTripList>();
        routes = std::make_unique<RoutesViewModel>();
        toolbar = std::make_unique<MainToolbarViewModel>();
        toolbar->setSettings(f->device.settings.get());
        // Replaces the opening of links with a record in `opened`, which lets tests count and
        // inspect the URLs without leaving the process.
        toolbar->setLinkOpener([this](const QUrl& url) { opened.append(url); });
        toolbar->setAppState(appState.get());
        toolbar->setTripList(trips.get());
        // The areas publish their commands as the window wires them.
        fileCommands = std::make_unique<FileManagerCommands>();
        fileCommands->setFileManager(f->model.get());
        routeCommands = std::make_unique<RoutesCommands>();
        routeCommands->setRoutes(routes.get());
        tripsArea = std::make_unique<TripsAreaController>(tripSource->viewModel.get());
        toolbar->setAreaCommands(DeviceArea::fileManager, fileCommands.get());
        toolbar->setAreaCommands(DeviceArea::routes, routeCommands.get());
        toolbar->setAreaCommands(DeviceArea::trips, tripsArea->commands());
        opened.clear();
    }
    void cleanup()
    {
        // The toolbar goes first because it was handed pointers to the app state, the trip list
        // and the areas' commands. Each later step drops a user before what it uses: the Trips
        // controller before its trip source, the command objects before their models, and the file
        // manager's fixture last because it holds the settings.
        toolbar.reset();
        tripsArea.reset();
        tripSource.reset();
        routeCommands.reset();
        fileCommands.reset();
        routes.reset();
        trips.reset();
        appState.reset();
        f.reset();
    }

    // Each row names an area, the preparations to make, the ids expected in order, and the subset
    // expected to be enabled. A disabled button therefore appears in the third column and is
    // missing from the fourth.
    void buttonsFollowTheAreaAndItsState_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("enabled");
        // Shared by the device areas with a map layout; the rows for themes, vehicles and the
        // library expect neither toggle.
        const QStringList toggles { "toggleMapVisibility", "toggleLayoutOrientation" };
        // The file manager's list stands for the whole toolbar: no layout toggles, and its own
        // "refresh" instead of "refreshDevice". The divider has an id and a place in the order but
        // is not expected among the enabled ones.
        const QStringList files { "newFolder", "downloadSelected", "uploadFiles", "deleteSelected", "divider",
            "refresh" };

        QTest::newRow("trips, nothing selected")
            << "trips" << QStringList {} << toggles + QStringList { "refreshDevice" }
            << toggles + QStringList { "refreshDevice" };
        QTest::newRow("trips, a trip selected")
            << "trips" << QStringList { "trip" } << toggles + QStringList { "dumpTrip", "refreshDevice" }
            << toggles + QStringList { "dumpTrip", "refreshDevice" };
        // A running load disables "refreshDevice" without hiding it, so it stays in the buttons
        // and drops out of the enabled list.
        QTest::newRow("trips while the source loads")
            << "trips" << QStringList { "loading" } << toggles + QStringList { "refreshDevice" } << toggles;
        QTest::newRow("routes, a trip selected elsewhere")
            << "routes" << QStringList { "trip" } << toggles + QStringList { "refreshDevice" }
            << toggles + QStringList { "refreshDevice" };
        QTest::newRow("routes, a route selected")
            << "routes" << QStringList { "route" } << toggles + QStringList { "openInKurviger", "refreshDevice" }
            << toggles + QStringList { "openInKurviger", "refreshDevice" };
        // A route is selected here too, yet "openInKurviger" must stay away: that selection
        // belongs to the Routes area.
        QTest::newRow("waypoints") << "waypoints" << QStringList { "route" }
                                   << toggles + QStringList { "refreshDevice" }
                                   << toggles + QStringList { "refreshDevice" };
        QTest::newRow("themes") << "themes" << QStringList {} << QStringList { "refreshDevice" }
                                << QStringList { "refreshDevice" };
        QTest::newRow("vehicles") << "vehicles" << QStringList { "loading" } << QStringList { "refreshDevice" }
                                  << QStringList {};
        QTest::newRow("a library area") << "library" << QStringList { "trip" } << QStringList {} << QStringList {};
        // The file commands keep their places without a device and are merely disabled, except for
        // "refresh".
        QTest::newRow("file manager without a navigator")
            << "fileManager" << QStringList {} << files << QStringList { "refresh" };
        QTest::newRow("file manager, nothing selected") << "fileManager" << QStringList { "device" } << files
                                                        << QStringList { "newFolder", "uploadFiles", "refresh" };
        QTest::newRow("file manager, a file selected")
            << "fileManager" << QStringList { "device", "selectFile" } << files
            << QStringList { "newFolder", "downloadSelected", "uploadFiles", "deleteSelected", "refresh" };
        // A download takes files only: with a folder in the selection it is not offered.
        QTest::newRow("file manager, a file and a folder selected")
            << "fileManager" << QStringList { "device", "selectFile", "selectFolder" } << files
            << QStringList { "newFolder", "uploadFiles", "deleteSelected", "refresh" };
        QTest::newRow("file manager while it lists")
            << "fileManager" << QStringList { "device", "selectFile", "listing" } << files << QStringList {};
        // A preview turns the file manager's toolbar round: the file commands give way to the
        // layout toggles and "refreshDevice", as in an area with a map.
        QTest::newRow("file manager previewing a waypoint")
            << "fileManager" << QStringList { "device", "previewWaypoint" } << toggles + QStringList { "refreshDevice" }
            << toggles + QStringList { "refreshDevice" };
        QTest::newRow("file manager previewing a route") << "fileManager" << QStringList { "device", "previewRoute" }
                                                         << toggles + QStringList { "openInKurviger", "refreshDevice" }
                                                         << toggles + QStringList { "openInKurviger", "refreshDevice" };
    }
    void buttonsFollowTheAreaAndItsState()
    {
        QFETCH(QString, area);
        QFETCH(QStringList, setup);
        // The preparations run in the order of these checks, not of the row's words, so the device
        // is connected before anything is selected or previewed. contains() compares whole
        // entries: "route" is not found in a row that has just "previewRoute".
        if (setup.contains("device"))
            connectNavigator();
        if (setup.contains("selectFile"))
            f->select({ QStringLiteral("readme.txt") });
        if (setup.contains("selectFolder"))
            f->select({ QStringLiteral("readme.txt"), QStringLiteral("GPX") });
        if (setup.contains("previewWaypoint"))
            showPreview(waypointItem());
        if (setup.contains("previewRoute"))
            showPreview(routeItem(QStringLiteral("Ride")));
        // Hands the model its own current items back with the flag raised, which holds it in the
        // listing state; a real listing could end before the checks are made.
        if (setup.contains("listing"))
            f->model->applyPreviewState(f->model->items(), std::nullopt, true);
        if (setup.contains("trip"))
            openTrip(QStringLiteral("Alps"));
        if (setup.contains("route"))
            routes->selectRoute(routeItem(QStringLiteral("Alps")));
        // Created after the preparations, so that signals from selecting or opening things do not
        // satisfy the check below.
        QSignalSpy changed(toolbar.get(), &MainToolbarViewModel::buttonsChanged);
        trips->isLoading = setup.contains("loading");
        // Rows without "loading" emit as well, with the flag still false, and buttonsChanged is
        // expected all the same. The area under test is not selected yet at this point.
        emit trips->isLoadingChanged();
        QVERIFY(!changed.isEmpty());
        if (area == QLatin1String("library")) {
            appState->setSelectedLibraryArea(LibraryArea::gpxFiles);
        } else {
            appState->setSelectedAreaText(area);
            tripsArea->setShown(area == QLatin1String("trips"));
        }

        QFETCH(QStringList, buttons);
        QCOMPARE(toolbar->buttonIds(), buttons);
        QFETCH(QStringList, enabled);
        QCOMPARE(toolbar->enabledButtonIds(), enabled);
        // The list QML shows carries the same buttons with their help texts and icons.
        const QList<QVariantMap> shown = shownButtons(*toolbar->buttons());
        // Comparing the sizes first keeps the loop within both lists, since it indexes buttonIds()
        // by the model's rows.
        QCOMPARE(shown.size(), toolbar->buttonIds().size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QVariantMap& button = shown[i];
            QCOMPARE(button["id"].toString(), toolbar->buttonIds().at(i));
            // A divider has neither help text nor icon, so only the other kinds are checked for
            // them.
            if (button["kind"] != QLatin1String("divider")) {
                QVERIFY(!button["helpText"].toString().isEmpty());
                QVERIFY(!button["icon"].toString().isEmpty());
            }
        }
    }

    void buttonsCarryTheirHelpTextsAndIcons()
    {
        connectNavigator();
        appState->setSelectedArea(DeviceArea::fileManager);
        QStringList texts;
        for (const QVariantMap& button : shownButtons(*toolbar->buttons())) {
            // Joins the fields into one line per button to compare all of them at once. The
            // divider's empty help text and icon leave " |  | divider".
            texts.append(
                button["helpText"].toString() + " | " + button["icon"].toString() + " | " + button["kind"].toString());
        }
        QCOMPARE(texts,
            QStringList({ "New Folder | folder.badge.plus | button",
                "Download Selected Files to Computer | square.and.arrow.down | button",
                "Upload Files to Device | square.and.arrow.up | button", "Delete Selected | trash | button",
                " |  | divider", "Refresh | arrow.clockwise | button" }));

        // The area is shown before the trip is opened, the reverse of the data-driven test, so the
        // dump button has to join a toolbar already on display.
        showArea(DeviceArea::trips);
        openTrip(QStringLiteral("Alps"));
        texts.clear();
        for (const QVariantMap& button : shownButtons(*toolbar->buttons())) {
            texts.append(button["helpText"].toString() + " | " + button["icon"].toString());
        }
        QCOMPARE(texts,
            QStringList({ "Toggle Map Visibility | map.fill", "Toggle Layout Orientation | rectangle.split.2x1",
                "Dump Trip File Structure | doc.text.magnifyingglass", "Refresh Device | arrow.clockwise" }));
    }

    // The layout toggles act on the shown device area and their icons follow its mode:
    // showing the map again always gives side by side.
    void layoutTogglesFollowTheStoredMode()
    {
        appState->setSelectedArea(DeviceArea::routes);
        appState->setLayoutMode(LayoutMode::stacked, DeviceArea::routes);
        // Keeps just the ids starting with "toggle", giving the map icon first and the orientation
        // icon second, and reads the model afresh at each call.
        const auto icons = [this] {
            QStringList result;
            for (const QVariantMap& button : shownButtons(*toolbar->buttons())) {
                if (button["id"].toString().startsWith(QLatin1String("toggle")))
                    result.append(button["icon"].toString());
            }
            return result;
        };
        QCOMPARE(icons(), (QStringList { "map.fill", "rectangle.split.1x2" }));
        QSignalSpy changed(toolbar.get(), &MainToolbarViewModel::buttonsChanged);
        toolbar->trigger(QStringLiteral("toggleMapVisibility"));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(appState->layoutMode(DeviceArea::routes), LayoutMode::detailsOnly);
        QCOMPARE(icons(), (QStringList { "map", "rectangle.split.1x2" }));
        // With the map hidden there is no orientation to switch: the mode is expected to stay
        // detailsOnly.
        toolbar->trigger(QStringLiteral("toggleLayoutOrientation"));
        QCOMPARE(appState->layoutMode(DeviceArea::routes), LayoutMode::detailsOnly);
        toolbar->trigger(QStringLiteral("toggleMapVisibility"));
        // The area was stacked before the map was hidden, but the earlier orientation is not
        // restored. The walk is stacked, detailsOnly, sideBySide, and the next toggle leads back
        // to stacked.
        QCOMPARE(appState->layoutMode(DeviceArea::routes), LayoutMode::sideBySide);
        QCOMPARE(icons(), (QStringList { "map.fill", "rectangle.split.2x1" }));
        toolbar->trigger(QStringLiteral("toggleLayoutOrientation"));
        QCOMPARE(appState->layoutMode(DeviceArea::routes), LayoutMode::stacked);
        // Modes are kept per area: after all the changes to Routes, Trips still has the one it
        // started with.
        QCOMPARE(appState->layoutMode(DeviceArea::trips), LayoutMode::sideBySide);
    }

    // Any area can publish commands: they follow the window's layout commands (or take the
    // whole toolbar), rebuild the group when they change, run in their area only while shown
    // and enabled, and go with their publisher.
    void anAreaPublishesItsCommands()
    {
        // Held by a unique_ptr so that the test can destroy the publisher while the toolbar still
        // shows its commands.
        auto area = std::make_unique<ScriptedAreaCommands>();
        // The fourth value is the enabled state. "sync" leaves it out and counts as enabled, while
        // "drop" passes false and must be shown but not run.
        area->published = { { QStringLiteral("sync"), QStringLiteral("Sync"), QStringLiteral("arrow.clockwise") },
            { QStringLiteral("drop"), QStringLiteral("Drop"), QStringLiteral("trash"), false } };
        QVERIFY(toolbar->publishAreaCommands(QStringLiteral("waypoints"), area.get()));
        // An area name that is not known is refused with false.
        QVERIFY(!toolbar->publishAreaCommands(QStringLiteral("nowhere"), area.get()));
        appState->setSelectedArea(DeviceArea::waypoints);
        QCOMPARE(toolbar->buttonIds(),
            (QStringList { "toggleMapVisibility", "toggleLayoutOrientation", "sync", "drop", "refreshDevice" }));
        // Triggered first and expected to leave no trace: the recorded list below holds "sync"
        // alone.
        toolbar->trigger(QStringLiteral("drop"));
        toolbar->trigger(QStringLiteral("sync"));
        QCOMPARE(area->triggered, QStringList { "sync" });

        QSignalSpy changed(toolbar.get(), &MainToolbarViewModel::buttonsChanged);
        area->replaces = true;
        area->publish({ { QStringLiteral("only"), QStringLiteral("Only"), QStringLiteral("trash") } });
        QVERIFY(!changed.isEmpty());
        QCOMPARE(toolbar->buttonIds(), QStringList { "only" });
        // The window's own command is hidden while the area has the whole toolbar, and a hidden
        // command must not run even when its id is triggered.
        toolbar->trigger(QStringLiteral("refreshDevice"));
        QCOMPARE(trips->refreshes, 0);

        // Another area's commands are neither shown nor run.
        appState->setSelectedArea(DeviceArea::trips);
        toolbar->trigger(QStringLiteral("only"));
        QCOMPARE(area->triggered, QStringList { "sync" });

        appState->setSelectedArea(DeviceArea::waypoints);
        // The area switches above may have signalled already; clearing leaves only what the
        // publisher's destruction causes.
        changed.clear();
        area.reset();
        QVERIFY(!changed.isEmpty());
        QCOMPARE(toolbar->buttonIds(),
            (QStringList { "toggleMapVisibility", "toggleLayoutOrientation", "refreshDevice" }));
    }

    // The buttons are rows that stay while their command is shown: a command whose state
    // changes changes its row alone, commands that come or go insert or remove theirs, and the
    // rows of the others keep their place in between (QML keeps their buttons, hover and all).
    void rowsStayWhileTheirCommandsAreShown()
    {
        ToolbarButtonModel* model = toolbar->buttons();
        // Checks the model's consistency at every change signal and reports a breach as a test
        // failure, alongside the explicit checks below.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto area = std::make_unique<ScriptedAreaCommands>();
        area->published = { { QStringLiteral("sync"), QStringLiteral("Sync"), QStringLiteral("arrow.clockwise") },
            { QStringLiteral("drop"), QStringLiteral("Drop"), QStringLiteral("trash"), false } };
        QVERIFY(toolbar->publishAreaCommands(QStringLiteral("waypoints"), area.get()));
        appState->setSelectedArea(DeviceArea::waypoints);
        const auto ids = [model] {
            QStringList result;
            for (int row = 0; row < model->rowCount(); ++row)
                result.append(model->index(row).data(ToolbarButtonModel::IdRole).toString());
            return result;
        };
        QCOMPARE(ids(), toolbar->buttonIds());
        // Every row as it is now, to be followed through the changes below.
        QHash<QString, QPersistentModelIndex> rows;
        // Persistent indexes move with their rows and turn invalid when a row is removed or the
        // model is reset. At this point they are the toggles at 0 and 1, "sync" at 2, "drop" at 3
        // and "refreshDevice" at 4.
        for (int row = 0; row < model->rowCount(); ++row)
            rows.insert(ids().at(row), QPersistentModelIndex(model->index(row)));
        const auto rowsKept = [&] {
            for (auto at = rows.cbegin(); at != rows.cend(); ++at) {
                // Validity alone is not enough: a model that wrote other commands into existing
                // rows would keep the indexes valid, and only the id would give it away.
                if (!at.value().isValid() || at.value().data(ToolbarButtonModel::IdRole).toString() != at.key())
                    return false;
            }
            return true;
        };
        // The spies count from here to the end of the test, so the sizes checked below are running
        // totals.
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

        // A command's state: its row changes, and no other.
        area->publish({ area->published[0], { QStringLiteral("drop"), QStringLiteral("Drop"), QStringLiteral("trash") } });
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex(), QModelIndex(rows["drop"]));
        QVERIFY(rows["drop"].data(ToolbarButtonModel::EnabledRole).toBool());
        trips->isLoading = true;
        emit trips->isLoadingChanged();
        // The second change in total: the load flag touches the window's "refreshDevice" row and
        // none of the area's.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed[1][0].toModelIndex(), QModelIndex(rows["refreshDevice"]));
        QVERIFY(!rows["refreshDevice"].data(ToolbarButtonModel::EnabledRole).toBool());
        QVERIFY(inserted.isEmpty() && removed.isEmpty() && resets.isEmpty());
        QVERIFY(rowsKept());

        // A command that comes: one row, in its place.
        area->publish({ area->published[0],
            { QStringLiteral("share"), QStringLiteral("Share"), QStringLiteral("square.and.arrow.up") },
            area->published[1] });
        QCOMPARE(inserted.size(), 1);
        // The signal's arguments are parent, first and last row. "share" lands at 3 behind the
        // toggles and "sync", which moves "drop" to 4 and "refreshDevice" to 5.
        QCOMPARE(inserted[0][1].toInt(), 3);
        QCOMPARE(inserted[0][2].toInt(), 3);
        QCOMPARE(ids(), toolbar->buttonIds());
        rows.insert(QStringLiteral("share"), QPersistentModelIndex(model->index(3)));
        QVERIFY(rowsKept());

        // A command that goes, and then a whole area's commands with the area.
        area->publish({ area->published[1], area->published[2] });
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed[0][1].toInt(), 2);
        QCOMPARE(ids(), toolbar->buttonIds());
        rows.remove(QStringLiteral("sync"));
        QVERIFY(rowsKept());
        appState->setSelectedArea(DeviceArea::trips);
        QCOMPARE(ids(), (QStringList { "toggleMapVisibility", "toggleLayoutOrientation", "refreshDevice" }));
        // "share" and "drop" lie next to each other in rows 2 and 3 and must leave as one range,
        // raising the total from 1 to 2.
        QCOMPARE(removed.size(), 2);
        QVERIFY(!rows["drop"].isValid() && !rows["share"].isValid());
        rows.remove(QStringLiteral("drop"));
        rows.remove(QStringLiteral("share"));
        QVERIFY(rowsKept());
        QVERIFY(resets.isEmpty());
    }

    // "Refresh Device" reloads the source once per click and not at all while a load runs.
    void refreshDeviceStartsOneLoadAtATime()
    {
        appState->setSelectedArea(DeviceArea::trips);
        toolbar->trigger(QStringLiteral("refreshDevice"));
        QCOMPARE(trips->refreshes, 1);
        trips->isLoading = true;
        emit trips->isLoadingChanged();
        toolbar->trigger(QStringLiteral("refreshDevice"));
        toolbar->trigger(QStringLiteral("refreshDevice"));
        // The fake would count each call, so a total still at 1 shows that both triggers were held
        // back by the load flag.
        QCOMPARE(trips->refreshes, 1);
        trips->isLoading = false;
        emit trips->isLoadingChanged();
        toolbar->trigger(QStringLiteral("refreshDevice"));
        QCOMPARE(trips->refreshes, 2);
    }

    // The Trips area's dump asks for the open trip's file each time, also for the same trip
    // again; not while another area is shown, nor once the trip is closed.
    void dumpAsksForTheSelectedTripsFile()
    {
        showArea(DeviceArea::trips);
        QSignalSpy dumps(tripsArea.get(), &TripsAreaController::tripDumpRequested);
        toolbar->trigger(QStringLiteral("dumpTrip"));
        // The trigger came with no trip open, when the command is not offered, so no request may
        // have been sent.
        QCOMPARE(dumps.size(), 0);
        const QUrl file = openTrip(QStringLiteral("Alps"));
        QVERIFY(file.isLocalFile());
        toolbar->trigger(QStringLiteral("dumpTrip"));
        toolbar->trigger(QStringLiteral("dumpTrip"));
        QCOMPARE(dumps.size(), 2);
        QCOMPARE(dumps.at(1).at(0).toUrl(), file);
        // The trip stays open while Routes is shown; what holds the dump back here is the area
        // alone.
        showArea(DeviceArea::routes);
        toolbar->trigger(QStringLiteral("dumpTrip"));
        QCOMPARE(dumps.size(), 2);
        showArea(DeviceArea::trips);
        tripsArea->detail()->clearSelection();
        QVERIFY(!toolbar->buttonIds().contains(QStringLiteral("dumpTrip")));
        toolbar->trigger(QStringLiteral("dumpTrip"));
        QCOMPARE(dumps.size(), 2);
    }

    // The route handed to the planner is the shown area's own: the Routes area's selection
    // (never the file manager's preview), the file manager's previewed route in its area.
    // The weightings are read at every click.
    void openInKurvigerHandsTheAreasRouteOver()
    {
        connectNavigator();
        // The previewed route is in place before Routes is shown, so a toolbar that looked at the
        // wrong area would open it here instead of nothing.
        showPreview(routeItem(QStringLiteral("Previewed")));
        appState->setSelectedArea(DeviceArea::routes);
        toolbar->trigger(QStringLiteral("openInKurviger"));
        QVERIFY(opened.isEmpty());
        QVERIFY(!toolbar->routeForHandOff());

        routes->selectRoute(routeItem(QStringLiteral("Alps")));
        QCOMPARE(toolbar->routeForHandOff()->name, QStringLiteral("Alps"));
        toolbar->trigger(QStringLiteral("openInKurviger"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().host(), QStringLiteral("kurviger.com"));
        QVERIFY(opened.first().toString().contains(QStringLiteral("Alps")));

        // The setting is changed without telling the toolbar or selecting the route again; the
        // next click must still produce a different URL for the same route.
        f->device.settings->setValue(QStringLiteral("kurviger.defaultWeight"), QStringLiteral("fastest"));
        toolbar->trigger(QStringLiteral("openInKurviger"));
        QCOMPARE(opened.size(), 2);
        QVERIFY(opened.at(0) != opened.at(1));

        appState->setSelectedArea(DeviceArea::fileManager);
        // "Alps" is still selected in Routes, so this checks that changing the area changes the
        // source of the route.
        QCOMPARE(toolbar->routeForHandOff()->name, QStringLiteral("Previewed"));
        toolbar->trigger(QStringLiteral("openInKurviger"));
        QCOMPARE(opened.size(), 3);
        QVERIFY(opened.last().toString().contains(QStringLiteral("Previewed")));

        // A previewed waypoint is no route: nothing is opened.
        showPreview(waypointItem());
        toolbar->trigger(QStringLiteral("openInKurviger"));
        QCOMPARE(opened.size(), 3);
    }

    // The file manager's commands raise their prompts and panels only while they are enabled;
    // "Refresh" lists the current folder again.
    void fileManagerCommandsAskFirst()
    {
        connectNavigator();
        appState->setSelectedArea(DeviceArea::fileManager);
        QSignalSpy newFolder(fileCommands.get(), &FileManagerCommands::newFolderRequested);
        QSignalSpy deletion(fileCommands.get(), &FileManagerCommands::deleteConfirmationRequested);
        QSignalSpy download(fileCommands.get(), &FileManagerCommands::downloadPanelRequested);
        QSignalSpy upload(fileCommands.get(), &FileManagerCommands::uploadPanelRequested);
        // Nothing is selected yet, so both commands are disabled and neither request may appear.
        toolbar->trigger(QStringLiteral("deleteSelected"));
        toolbar->trigger(QStringLiteral("downloadSelected"));
        QCOMPARE(deletion.size() + download.size(), 0);
        toolbar->trigger(QStringLiteral("newFolder"));
        toolbar->trigger(QStringLiteral("uploadFiles"));
        QCOMPARE(newFolder.size(), 1);
        QCOMPARE(upload.size(), 1);
        f->select({ QStringLiteral("readme.txt") });
        toolbar->trigger(QStringLiteral("deleteSelected"));
        toolbar->trigger(QStringLiteral("downloadSelected"));
        QCOMPARE(deletion.size(), 1);
        QCOMPARE(download.size(), 1);
        toolbar->trigger(QStringLiteral("divider"));

        // "Refresh" lists the folder again: the listing starts over without a selection.
        QSignalSpy loading(f->model.get(), &FileManagerViewModel::isLoadingChanged);
        toolbar->trigger(QStringLiteral("refresh"));
        // Checked before waiting: the selection has to be gone as soon as the refresh is
        // triggered, not when the listing ends.
        QVERIFY(f->model->selectedItemIds().isEmpty());
        QTRY_VERIFY(!f->model->isLoading());
        // At least two changes, one as loading starts and one as it ends; a single change or none
        // would mean that no full listing ran.
        QVERIFY(loading.size() >= 2);
        QCOMPARE(f->nameSet(), (QSet<QString> { "GPX", "readme.txt" }));
    }
};

// The generated file included below is needed because the classes with Q_OBJECT are declared in
// this source file and not in a header.
WL_TEST_GUI_MAIN(MainToolbarViewModelTest)
#include "tst_MainToolbarViewModel.moc"
