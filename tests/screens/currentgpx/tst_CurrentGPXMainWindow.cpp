// The Routes and Waypoints areas in the real main window over a mounted navigator volume:
// reachable from the sidebar, listing Current.gpx, with the chosen item's details over the
// map and its geometry on the map.
#include "app/AppState.h"
#include "screens/common/AppIcons.h"
#include "screens/currentgpx/CurrentGPXIcons.h"
#include "screens/currentgpx/RoutesViewModel.h"
#include "screens/currentgpx/WaypointListViewModel.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QSet>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using namespace wl;
using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::handledSourceChanges;
using wl::test::isShown;
using wl::test::saveScreenshot;

namespace {

// A missing item yields "<no item>" instead of a null access, so a failed comparison names the
// cause, and waiting comparisons can keep asking until the item appears. An item without a text
// property yields an empty string.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<no item>");
}

// The shown labels of that name inside the item, in the order they are laid out.
QStringList shownTexts(QQuickItem* root, const QString& name)
{
    // Items come in the order of the item tree, which need not be the order on screen, so they are
    // sorted by the scene position of their top edge. Hidden ones are dropped after that. Labels
    // at the same height have no fixed order between them, so this suits names that occur once in
    // each row.
    QList<QQuickItem*> found;
    wl::test::collectItems(root, name, found);
    std::sort(found.begin(), found.end(),
        [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
    QStringList texts;
    for (QQuickItem* item : std::as_const(found)) {
        if (isShown(item))
            texts.append(textOf(item));
    }
    return texts;
}

} // namespace

// The slots share one window and run in the order they are declared. routesOfTheVolume mounts the
// NAVIGATOR volume that the selection and waypoint tests go on using without loading it
// themselves, and emptyAndFailedStates replaces it, so it has to stay last.
class CurrentGPXMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // The pointers below lead to the window and to objects found beneath it. They are valid from
    // initTestCase until cleanupTestCase deletes the engine.
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    AppState* m_appState = nullptr;
    TripListViewModel* m_trips = nullptr;
    MapViewModel* m_map = nullptr;

    // Builds a folder laid out like a navigator's volume and returns its path. The folder's name
    // matters: it becomes the active source's name, which emptyAndFailedStates waits for.
    QString makeVolume(const QString& name, const QByteArray& currentGPX)
    {
        const QString volume = m_home.filePath(name);
        QDir().mkpath(volume + QStringLiteral("/Garmin"));
        QDir().mkpath(volume + QStringLiteral("/GPX"));
        // Empty bytes mean no Current.gpx at all, not a file of zero length.
        if (!currentGPX.isEmpty())
            test::writeFile(volume + QStringLiteral("/GPX/Current.gpx"), currentGPX);
        return volume;
    }

    // Returns once the app state names the area. The area's content may still be loading then, so
    // callers wait for their own rows or headline afterwards.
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
        // The home folder and the locale are set before the engine loads the window, so that
        // whatever is read or formatted while it starts already uses them.
        wl::test::useWindowHome(m_home);
        // The expected texts are English with a decimal point, such as "46.50000". A default
        // locale applies only to QLocale objects made after this call.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

        m_engine = new QQmlApplicationEngine(this);
        // The size carries later checks: the routes list needs free room below its rows for a
        // click beside them, and the waypoint card has to reach a width of 320.
        m_window = wl::test::openMainWindow(*m_engine, QSize(1280, 800));
        QVERIFY(m_window);
        m_appState = m_window->findChild<AppState*>(QStringLiteral("appState"));
        m_trips = m_window->findChild<TripListViewModel*>(QStringLiteral("tripListViewModel"));
        m_map = m_window->findChild<MapViewModel*>(QStringLiteral("mapViewModel"));
        QVERIFY(m_appState && m_trips && m_map);
    }

    void everyIconTheViewsNameExists()
    {
        // Each name is checked on its own, so a failure prints the icon that is missing.
        for (const QString& name : CurrentGPXIcons::iconNames())
            QVERIFY2(!AppIcons().url(name).isEmpty(), qPrintable(name));
    }

    // List → select → details over the map and the line on the map → close.
    void routesOfTheVolume()
    {
        const QString volume = makeVolume(QStringLiteral("NAVIGATOR"),
            test::readFile(test::fixturePath(QStringLiteral("gpx/current-navigator~hand.gpx"))));
        // The count is taken before the load. Taken afterwards it could already include this
        // change, and the wait for a higher count would never end.
        const int handled = handledSourceChanges(m_window);
        m_trips->loadVolume(QUrl::fromLocalFile(volume));
        QTRY_VERIFY(m_trips->hasActiveSource());
        // An active source alone does not show that the window has reacted to it, so the test
        // waits for the handled change too before it uses the sidebar.
        QTRY_VERIFY(handledSourceChanges(m_window) > handled);
        chooseArea(QStringLiteral("routes"));

        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("routeRow_Pass Loop"))));
        QQuickItem* list = findShownItem(m_window, QStringLiteral("routesList"));
        QCOMPARE(shownTexts(list, QStringLiteral("routeName")),
            QStringList({ "Pass Loop", "Unnamed Route", "Coast & Hills" }));
        // Shaping points are not counted: Pass Loop has three points in its details but two via
        // points here, its start and its end. A count of one takes the singular.
        QCOMPARE(shownTexts(list, QStringLiteral("routeViaPoints")),
            QStringList({ "2 via points", "1 via point", "2 via points" }));
        saveScreenshot(m_window, QStringLiteral("routes-list"));

        click(m_window, findItem(m_window, QStringLiteral("routeRow_Pass Loop")));
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("routeDetailOverlay"))));
        QCOMPARE(textOf(findItem(m_window, QStringLiteral("routeDetailName"))), QStringLiteral("Pass Loop"));
        QCOMPARE(textOf(findItem(m_window, QStringLiteral("routeTotalPoints"))), QStringLiteral("3"));
        // Each point by its name beside its role's flag: the start and the end each their own,
        // the shaping point's small in the same place; a shaping point has no routing.
        const QStringList names { "Start", "46.6000, 8.1000", "Furka" };
        // The position column gives five decimals. The middle point's name is its position as
        // well, but with four.
        const QStringList positions { "46.50000, 8.00000", "46.60000, 8.10000", "46.70000, 8.20000" };
        // Equal image addresses collapse in the set, so a size of three after the loop proves that
        // each role has its own flag.
        QSet<QUrl> flags;
        // The loop compares without waiting, so the last row has to be there before it starts.
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("routePointRow_2"))));
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(textOf(findShownItem(m_window, QStringLiteral("routePointName_%1").arg(row))), names.at(row));
            QCOMPARE(textOf(findShownItem(m_window, QStringLiteral("routePointPosition_%1").arg(row))), positions.at(row));
            QQuickItem* flag = findShownItem(m_window, QStringLiteral("routePointMarkerImage_%1").arg(row));
            QVERIFY(flag);
            QCOMPARE(flag->width(), row == 1 ? 7.0 : 20.0);
            flags.insert(flag->property("source").toUrl());
        }
        QCOMPARE(flags.size(), 3);
        QCOMPARE(textOf(findShownItem(m_window, QStringLiteral("routePointRouting_1"))), QStringLiteral("-"));
        // No navigator identified: the routing columns are offered.
        QVERIFY(isShown(findItem(m_window, QStringLiteral("routePointHeader_Routing"))));
        QCOMPARE(m_map->explorePolylines().size(), 1);
        // The line has five coordinates though the route lists three points, so it carries
        // geometry between them. The markers checked next stand at the listed points only.
        QCOMPARE(m_map->explorePolylines().front().coordinates.size(), 5);
        QCOMPARE(m_map->exploreAnnotations().size(), 3);
        QTRY_VERIFY(findItem(m_window, QStringLiteral("routeRow_Pass Loop"))->property("highlighted").toBool());
        // The details come in with a short fade; the picture shows them in full.
        QTRY_COMPARE(findItem(m_window, QStringLiteral("routeDetailOverlay"))->opacity(), 1.0);
        saveScreenshot(m_window, QStringLiteral("routes-detail"));

        click(m_window, findItem(m_window, QStringLiteral("routeDetailCloseButton")));
        QTRY_VERIFY(!isShown(findItem(m_window, QStringLiteral("routeDetailOverlay"))));
        // The line and the markers are compared without waiting: they have to be gone by the time
        // the details are hidden.
        QCOMPARE(m_map->explorePolylines().size(), 0);
        QCOMPARE(m_map->exploreAnnotations().size(), 0);
        QVERIFY(!findItem(m_window, QStringLiteral("routeRow_Pass Loop"))->property("highlighted").toBool());

        // A zumo XT gets the position columns only. Another area drops a selected route
        // and its line.
        m_trips->setDetectedDeviceIdentity(GarminDeviceIdentity { .deviceId = QStringLiteral("XT-1"),
            .displayName = QStringLiteral("zumo XT"),
            .detectedType = GarminDeviceType::zumoXT });
        click(m_window, findItem(m_window, QStringLiteral("routeRow_Coast & Hills")));
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("routeDetailOverlay"))));
        QCOMPARE(textOf(findItem(m_window, QStringLiteral("routeDetailName"))), QStringLiteral("Coast & Hills"));
        QTRY_VERIFY(!isShown(findItem(m_window, QStringLiteral("routePointHeader_Routing"))));
        // A hidden table would also hide the routing header, so the position header is checked to
        // show that only the routing columns went.
        QVERIFY(isShown(findItem(m_window, QStringLiteral("routePointHeader_Position"))));
        QCOMPARE(m_map->explorePolylines().size(), 1);
        chooseArea(QStringLiteral("waypoints"));
        QTRY_VERIFY(!isShown(findItem(m_window, QStringLiteral("routeDetailOverlay"))));
        auto* routes = m_window->findChild<RoutesViewModel*>(QStringLiteral("routesViewModel"));
        QVERIFY(routes && !routes->hasSelection());
        QCOMPARE(m_map->explorePolylines().size(), 0);
    }

    // The selection can be cleared in the list itself: Ctrl-click on the chosen row, or a
    // click beside the rows, drops the route, its line and markers and its details; a plain
    // click on the chosen row keeps it.
    void theRouteSelectionIsClearedInTheList_data()
    {
        QTest::addColumn<bool>("besideTheRows");
        QTest::newRow("ctrl-click on the chosen row") << false;
        QTest::newRow("click beside the rows") << true;
    }
    void theRouteSelectionIsClearedInTheList()
    {
        QFETCH(bool, besideTheRows);
        // Works on the volume mounted by routesOfTheVolume. Each data row starts without a
        // selection and ends without one, so neither depends on the other.
        chooseArea(QStringLiteral("routes"));
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("routeRow_Pass Loop"))));
        auto* routes = m_window->findChild<RoutesViewModel*>(QStringLiteral("routesViewModel"));
        QVERIFY(routes);
        QQuickItem* row = findItem(m_window, QStringLiteral("routeRow_Pass Loop"));
        click(m_window, row);
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("routeDetailOverlay"))));
        QCOMPARE(m_map->explorePolylines().size(), 1);
        click(m_window, row);
        // Nothing visible marks a selection that stays. Queued work is run first, because a
        // clearing still waiting in the queue would otherwise come after the checks and go
        // unnoticed.
        wl::test::runQueued();
        QVERIFY(routes->hasSelection());
        QVERIFY(row->property("highlighted").toBool());

        // Positions are measured next, so pending layout has to be finished first.
        QVERIFY(QQuickTest::qWaitForPolish(m_window));
        if (besideTheRows) {
            QQuickItem* list = findShownItem(m_window, QStringLiteral("routesList"));
            QVERIFY(list);
            // The content item's children cover the area the rows take up. Its height is compared
            // with the list's own to find the free strip below the last row.
            const QRectF rows = list->property("contentItem").value<QQuickItem*>()->childrenRect();
            QVERIFY2(rows.height() + 20 < list->height(), "the list has no room beside its rows");
            // The click lands halfway between the end of the rows and the end of the list: with
            // rows 150 high in a list of 600, at 375. This takes the list to be unscrolled, as it
            // is when its rows leave room.
            QTest::mouseClick(m_window, Qt::LeftButton, {},
                list->mapToScene(QPointF(list->width() / 2, (rows.height() + list->height()) / 2)).toPoint());
        } else {
            // Sent directly to the window because the click has to carry the Ctrl modifier.
            QTest::mouseClick(m_window, Qt::LeftButton, Qt::ControlModifier, wl::test::centreOf(row));
        }
        QTRY_VERIFY(!routes->hasSelection());
        QTRY_VERIFY(!isShown(findItem(m_window, QStringLiteral("routeDetailOverlay"))));
        QCOMPARE(m_map->explorePolylines().size(), 0);
        QCOMPARE(m_map->exploreAnnotations().size(), 0);
        QVERIFY(!row->property("highlighted").toBool());
        // One data row is enough for the picture, since both would save it under the same name.
        if (!besideTheRows)
            saveScreenshot(m_window, QStringLiteral("routes-selection-cleared"));
    }

    // List → search → select → card over the map with the waypoint focused → close.
    void waypointsOfTheVolume()
    {
        chooseArea(QStringLiteral("waypoints"));
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("waypointRow_Grimsel Hospiz"))));
        // The order expected below ignores case: "alpha Camp" stands before "Grimsel Hospiz",
        // though a plain comparison of characters would put the capital first.
        QQuickItem* list = findShownItem(m_window, QStringLiteral("waypointList"));
        // A waypoint past the pole has no position a navigator can hold, and is not listed.
        QCOMPARE(shownTexts(list, QStringLiteral("waypointName")),
            QStringList({ "alpha Camp", "Grimsel Hospiz", "Unnamed" }));
        QCOMPARE(shownTexts(list, QStringLiteral("waypointPosition")),
            QStringList({ "46.100000, 7.900000", "46.567890, 8.123456", "47.000001, -0.500000" }));
        // The map's waypoints are optional until they have been handed over, so their presence is
        // awaited before the value is read. The three are the same ones the list shows.
        QTRY_VERIFY(m_map->allWaypoints().has_value());
        QCOMPARE(m_map->allWaypoints()->size(), 3);
        saveScreenshot(m_window, QStringLiteral("waypoints-list"));

        QVERIFY(!isShown(findItem(m_window, QStringLiteral("waypointSearchClearButton"))));
        click(m_window, findItem(m_window, QStringLiteral("waypointSearchField")));
        // Keys typed before the field has the focus would be lost on a busy machine.
        QTRY_VERIFY(findItem(m_window, QStringLiteral("waypointSearchField"))->hasActiveFocus());
        // The search ignores case and matches part of a name: "gri" finds "Grimsel Hospiz" and
        // neither of the other two.
        wl::test::typeText(m_window, QStringLiteral("gri"));
        QTRY_COMPARE(shownTexts(list, QStringLiteral("waypointName")), QStringList({ "Grimsel Hospiz" }));
        QVERIFY(isShown(findItem(m_window, QStringLiteral("waypointSearchClearButton"))));
        saveScreenshot(m_window, QStringLiteral("waypoints-search"));
        click(m_window, findItem(m_window, QStringLiteral("waypointSearchClearButton")));
        // The full list has to be back before the next click, which needs the row in its final
        // place.
        QTRY_COMPARE(shownTexts(list, QStringLiteral("waypointName")).size(), 3);

        click(m_window, findItem(m_window, QStringLiteral("waypointRow_Grimsel Hospiz")));
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("waypointDetailOverlay"))));
        QCOMPARE(textOf(findItem(m_window, QStringLiteral("waypointDetailName"))), QStringLiteral("Grimsel Hospiz"));
        QCOMPARE(textOf(findItem(m_window, QStringLiteral("waypointDetailSymbol"))), QStringLiteral("Restaurant"));
        QCOMPARE(textOf(findItem(m_window, QStringLiteral("waypointDetailPosition"))),
            QStringLiteral("46.567890, 8.123456"));
        QVERIFY(findItem(m_window, QStringLiteral("waypointDetailOverlay"))->width() >= 320);
        auto* waypoints = m_window->findChild<WaypointListViewModel*>(QStringLiteral("waypointListViewModel"));
        QVERIFY(waypoints);
        QTRY_VERIFY(m_map->highlightedWaypointId().has_value());
        // The map names its highlighted waypoint by id, so the id is looked up through the name
        // whose row was clicked above.
        const auto grimsel = std::find_if(waypoints->waypoints().cbegin(), waypoints->waypoints().cend(),
            [](const CurrentGPXWaypoint& w) { return w.name == QStringLiteral("Grimsel Hospiz"); });
        QCOMPARE(*m_map->highlightedWaypointId(), grimsel->id);
        QTRY_VERIFY(findItem(m_window, QStringLiteral("waypointRow_Grimsel Hospiz"))->property("highlighted").toBool());
        // The details come in with a short fade; the picture shows them in full.
        QTRY_COMPARE(findItem(m_window, QStringLiteral("waypointDetailOverlay"))->opacity(), 1.0);
        // However tall the card, its facts follow its title closely.
        {
            QVERIFY(QQuickTest::qWaitForPolish(m_window));
            // The close button's lower edge stands for the end of the title line. If it ends at
            // 100, the name has to start above 160.
            const QRectF close = wl::test::sceneRect(findItem(m_window, QStringLiteral("waypointDetailCloseButton")));
            const QRectF name = wl::test::sceneRect(findItem(m_window, QStringLiteral("waypointDetailName")));
            QVERIFY2(name.top() - close.bottom() < 60,
                qPrintable(QStringLiteral("title ends at %1, name starts at %2").arg(close.bottom()).arg(name.top())));
        }
        saveScreenshot(m_window, QStringLiteral("waypoints-detail"));

        click(m_window, findItem(m_window, QStringLiteral("waypointDetailCloseButton")));
        QTRY_VERIFY(!isShown(findItem(m_window, QStringLiteral("waypointDetailOverlay"))));
        QVERIFY(!findItem(m_window, QStringLiteral("waypointRow_Grimsel Hospiz"))->property("highlighted").toBool());
    }

    // A volume without Current.gpx: both areas show their empty state; a damaged file
    // shows the failure with "Retry", which reads the file again.
    void emptyAndFailedStates()
    {
        const QString volume = makeVolume(QStringLiteral("EMPTY"), QByteArray());
        const int handled = handledSourceChanges(m_window);
        m_trips->loadVolume(QUrl::fromLocalFile(volume));
        // A source is already active from the earlier tests, so waiting for just any source would
        // pass at once. The name tells the new one apart.
        QTRY_COMPARE(m_trips->activeSourceName(), QStringLiteral("EMPTY"));
        QTRY_VERIFY(handledSourceChanges(m_window) > handled);
        chooseArea(QStringLiteral("routes"));
        // The headline is looked up among shown items, and while none is shown textOf gives its
        // placeholder, so the wait goes on.
        QTRY_COMPARE(textOf(findShownItem(m_window, QStringLiteral("stateHeadline"))), QStringLiteral("No routes"));
        QCOMPARE(textOf(findShownItem(m_window, QStringLiteral("stateCaption"))),
            QStringLiteral("Current.gpx contains no routes."));
        // The lookup gives null when no such item is shown, which makes this a check that an empty
        // area offers no retry.
        QVERIFY(!findShownItem(m_window, QStringLiteral("retryButton")));
        chooseArea(QStringLiteral("waypoints"));
        QTRY_COMPARE(textOf(findShownItem(m_window, QStringLiteral("stateHeadline"))), QStringLiteral("No waypoints"));
        QCOMPARE(textOf(findShownItem(m_window, QStringLiteral("stateCaption"))),
            QStringLiteral("Current.gpx contains no waypoints."));
        saveScreenshot(m_window, QStringLiteral("waypoints-empty"));

        // Written before the routes area is chosen, so that the read that follows meets it. The
        // document ends inside a name with its elements still open, which no XML parser accepts as
        // complete.
        test::writeFile(volume + QStringLiteral("/GPX/Current.gpx"), QByteArray("<gpx><rte><name>Cut"));
        chooseArea(QStringLiteral("routes"));
        QTRY_COMPARE(
            textOf(findShownItem(m_window, QStringLiteral("stateHeadline"))), QStringLiteral("Failed to load routes"));
        // Only the beginning is compared, as the rest is the reason for the failure.
        QVERIFY(textOf(findShownItem(m_window, QStringLiteral("stateCaption"))).startsWith("Failed to load routes: "));
        saveScreenshot(m_window, QStringLiteral("routes-failed"));

        // The route's name occurs in neither earlier state of the volume, so its row can only come
        // from a new read after the click.
        test::writeFile(volume + QStringLiteral("/GPX/Current.gpx"),
            QByteArray("<gpx><rte><name>Mended</name><rtept lat=\"1\" lon=\"2\"/></rte></gpx>"));
        click(m_window, findShownItem(m_window, QStringLiteral("retryButton")));
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("routeRow_Mended"))));
    }

    void cleanupTestCase()
    {
        // The engine is also a child of the test object, but children are deleted after the
        // object's members, when the temporary home would already be gone. Deleting it here ends
        // the window while its folders still exist, and takes it off the parent's list of
        // children.
        delete m_engine;
        m_engine = nullptr;
    }
};

// The window needs a GUI application, which this macro creates. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(CurrentGPXMainWindowTest)
#include "tst_CurrentGPXMainWindow.moc"
