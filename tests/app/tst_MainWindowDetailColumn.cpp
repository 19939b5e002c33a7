// The main window's detail column against a mounted navigator volume: the chosen trip's
// details beside, above or instead of the window's one map, as the area's layout says.
#include "app/AppModules.h"
#include "app/AppState.h"
#include "app/DetailColumnState.h"
#include "app/DetailLayout.h"
#include "app/MainWindowLoader.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripDetailViewModel.h"
#include "tests/formats/trip/TripFixtureBuilder.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using wl::test::click;
using wl::test::findItem;
using wl::test::isShown;
using wl::test::saveScreenshot;

namespace {

// A trip of two named via points with positions, as the navigator keeps it.
QByteArray tripNamed(const QString& name)
{
    using namespace wl::test::trip;
    const auto via = [](const QString& pointName, double lat, double lon) {
        return locationBlock(
            stringRecord("mName", pointName) + cardinalRecord("mAttr", 0) + positionRecord(lat, lon), 3);
    };
    return tripFile({ stringRecord("mTripName", name), boolRecord("mImported", 0),
        locationsRecord({ via(QStringLiteral("Home"), 48.1, 11.5), via(QStringLiteral("Lake"), 46.5, 10.5) }) });
}

bool isInside(QQuickItem* item, QQuickItem* ancestor)
{
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (at == ancestor)
            return true;
    }
    return false;
}

QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool near(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) < 1.5 && std::abs(a.y() - b.y()) < 1.5 && std::abs(a.width() - b.width()) < 1.5
        && std::abs(a.height() - b.height()) < 1.5;
}

} // namespace

class MainWindowDetailColumnTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_files;

    QObject* tripList(QQuickWindow* window) { return window->findChild<QObject*>(QStringLiteral("tripListViewModel")); }

    // The map and the details pane where the layout of `mode` puts them in the column.
    static void verifyLayout(QQuickWindow* window, wl::LayoutMode mode, double ratio)
    {
        QQuickItem* column = findItem(window, QStringLiteral("detailContainer"));
        QQuickItem* map = findItem(window, QStringLiteral("detailMap"));
        QQuickItem* panel = findItem(window, QStringLiteral("detailPanel"));
        QVERIFY(column && map && panel);
        const wl::DetailLayout expected = wl::DetailLayout::compute(mode, ratio, column->width(), column->height());
        const QRectF origin = sceneRect(column);
        QTRY_VERIFY(near(sceneRect(panel), expected.details.translated(origin.topLeft())));
        QCOMPARE(isShown(map), expected.mapVisible);
        if (expected.mapVisible)
            QVERIFY(near(sceneRect(map), expected.map.translated(origin.topLeft())));
    }

private slots:
    void initTestCase()
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(".cache")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(".local/share")));
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        wl::test::useOfflineWindowSettings();
    }

    // A trip chosen in the list opens in the details pane of the detail column, beside the
    // map; the three layouts place both as the area's layout says and are kept in the
    // settings; closing the trip leaves the map alone.
    void aChosenTripOpensBesideTheMapInEachLayout()
    {
        const QString volume = m_files.filePath(QStringLiteral("ZUMO"));
        QVERIFY(QDir().mkpath(volume + QStringLiteral("/.System/Trips")));
        wl::test::writeFile(volume + QStringLiteral("/.System/Trips/alps.trip"), tripNamed(QStringLiteral("Alps")));
        wl::test::writeFile(volume + QStringLiteral("/.System/Trips/coast.trip"), tripNamed(QStringLiteral("Coast")));

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::loadMainWindow(engine);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* detail = window->findChild<wl::DetailColumnState*>(QStringLiteral("detailColumnState"));
        QVERIFY(appState && detail && tripList(window));
        appState->setLayoutMode(wl::LayoutMode::sideBySide, wl::DeviceArea::trips);
        appState->setSplitRatio(0.4, wl::DeviceArea::trips);

        // No source: the bare map fills the detail column, and no content column but the
        // empty state.
        QCOMPARE(detail->detailContentText(), QStringLiteral("map"));
        QVERIFY(isShown(findItem(window, QStringLiteral("detailMap"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("detailPanel"))));

        const int handled = wl::test::handledSourceChanges(window);
        QVERIFY(QMetaObject::invokeMethod(tripList(window), "loadVolume", Q_ARG(QUrl, QUrl::fromLocalFile(volume))));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("tripRow_Alps"))), 20000);
        // The window's reactions to the new source (selections cleared) come a turn later.
        QTRY_VERIFY(wl::test::handledSourceChanges(window) > handled);
        QCOMPARE(appState->selectedArea(), wl::DeviceArea::trips);
        QCOMPARE(detail->detailContentText(), QStringLiteral("mapWithPanels"));
        // The open trip reads the volume's Current.gpx for its second line.
        auto* openTripModel = window->findChild<wl::TripDetailViewModel*>(QStringLiteral("tripDetailViewModel"));
        QVERIFY(openTripModel);
        QTRY_VERIFY(openTripModel->gpxProvider() != nullptr);
        QVERIFY(!isShown(findItem(window, QStringLiteral("detailPanel"))));
        QQuickItem* map = findItem(window, QStringLiteral("detailMap"));
        QQuickItem* column = findItem(window, QStringLiteral("detailContainer"));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QVERIFY(near(sceneRect(map), sceneRect(column)));
        saveScreenshot(window, QStringLiteral("main-trips-listed"));

        click(window, findItem(window, QStringLiteral("tripRow_Alps")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripDetailOverlay"))));
        QTRY_COMPARE(
            findItem(window, QStringLiteral("tripDetailTitle"))->property("text").toString(), QStringLiteral("Alps"));
        QQuickItem* overlay = findItem(window, QStringLiteral("tripDetailOverlay"));
        QVERIFY(isInside(overlay, findItem(window, QStringLiteral("detailPanel"))));
        // In from the top edge, faded in.
        QTRY_COMPARE(overlay->opacity(), 1.0);
        QTRY_COMPARE(overlay->y(), 0.0);
        QVERIFY(!isInside(overlay, findItem(window, QStringLiteral("contentColumn"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("tripRow_Alps"))));
        QCOMPARE(detail->detailContentText(), QStringLiteral("detailContainer"));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        verifyLayout(window, wl::LayoutMode::sideBySide, 0.4);
        // Side by side: the map on the left of the details.
        QVERIFY(sceneRect(map).right() <= sceneRect(findItem(window, QStringLiteral("detailPanel"))).left());
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointRow_1"))));
        // The trip's points are on the window's map.
        auto* mapModel = window->findChild<wl::MapViewModel*>(QStringLiteral("mapViewModel"));
        QVERIFY(mapModel);
        QTRY_COMPARE(mapModel->routeWaypoints().value_or(QList<wl::RouteWaypointAnnotation>()).size(), 2);
        saveScreenshot(window, QStringLiteral("main-trip-side-by-side"));

        appState->toggleLayoutOrientation();
        QCOMPARE(appState->layoutMode(wl::DeviceArea::trips), wl::LayoutMode::stacked);
        QVERIFY(QQuickTest::qWaitForPolish(window));
        verifyLayout(window, wl::LayoutMode::stacked, 0.4);
        // Stacked: the details on top, the map below.
        QVERIFY(sceneRect(map).top() >= sceneRect(findItem(window, QStringLiteral("detailPanel"))).bottom());
        saveScreenshot(window, QStringLiteral("main-trip-stacked"));

        appState->toggleMapVisibility();
        QCOMPARE(appState->layoutMode(wl::DeviceArea::trips), wl::LayoutMode::detailsOnly);
        QVERIFY(QQuickTest::qWaitForPolish(window));
        verifyLayout(window, wl::LayoutMode::detailsOnly, 0.4);
        QVERIFY(isShown(overlay));
        saveScreenshot(window, QStringLiteral("main-trip-details-only"));

        appState->toggleMapVisibility();
        QCOMPARE(appState->layoutMode(wl::DeviceArea::trips), wl::LayoutMode::sideBySide);

        // Another trip replaces the first in the same pane.
        click(window, findItem(window, QStringLiteral("tripRow_Coast")));
        QTRY_COMPARE(
            findItem(window, QStringLiteral("tripDetailTitle"))->property("text").toString(), QStringLiteral("Coast"));

        // Another trip keeps the map's overlays (replaced by the new trip's), closing the
        // trip clears the window's selection and the map: the map alone again.
        QTRY_COMPARE(mapModel->routeWaypoints().value_or(QList<wl::RouteWaypointAnnotation>()).size(), 2);
        // The trip's tables are wider than the pane beside the map: the user scrolls to the
        // pane's right end, where the close button is.
        // Once the second trip is read, its tables (and so the pane's width) stay as they are.
        QTRY_VERIFY(!openTripModel->isLoading());
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QQuickItem* scrollBar = findItem(window, QStringLiteral("detailsPaneScrollBar"));
        QVERIFY(scrollBar);
        scrollBar->setProperty("position", 1.0 - scrollBar->property("size").toReal());
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QQuickItem* closeButton = findItem(window, QStringLiteral("tripDetailClose"));
        QTRY_VERIFY(sceneRect(closeButton).right() <= window->width());
        click(window, closeButton);
        QTRY_COMPARE(detail->detailContentText(), QStringLiteral("mapWithPanels"));
        QTRY_VERIFY(mapModel->routeWaypoints().value_or(QList<wl::RouteWaypointAnnotation>()).isEmpty());
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("detailPanel"))));
        QCOMPARE(tripList(window)->property("trips").value<QObject*>()->property("count").toInt(), 2);
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QVERIFY(near(sceneRect(map), sceneRect(column)));
    }

    // A single trip file opens its trip at once; a folder of one trip does not. Dropping the
    // source closes the trip.
    void aSingleTripFileOpensItsTrip_data()
    {
        QTest::addColumn<bool>("singleFile");
        QTest::newRow("single file") << true;
        QTest::newRow("folder of one trip") << false;
    }
    void aSingleTripFileOpensItsTrip()
    {
        QFETCH(bool, singleFile);
        const QString folder = m_files.filePath(singleFile ? QStringLiteral("single") : QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/ride.trip");
        wl::test::writeFile(file, tripNamed(QStringLiteral("Ride")));

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::loadMainWindow(engine);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* detail = window->findChild<wl::DetailColumnState*>(QStringLiteral("detailColumnState"));
        QObject* openTrip = window->findChild<QObject*>(QStringLiteral("tripDetailViewModel"));
        QVERIFY(detail && openTrip);
        const int handled = wl::test::handledSourceChanges(window);
        QVERIFY(QMetaObject::invokeMethod(tripList(window), singleFile ? "loadTripFile" : "loadDirectory",
            Q_ARG(QUrl, QUrl::fromLocalFile(singleFile ? file : folder))));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("tripRow_Ride"))), 20000);
        QTRY_VERIFY(wl::test::handledSourceChanges(window) > handled);
        // A folder or a single file has no Current.gpx.
        QVERIFY(qobject_cast<wl::TripDetailViewModel*>(openTrip)->gpxProvider() == nullptr);
        if (singleFile) {
            QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripDetailOverlay"))));
            QCOMPARE(openTrip->property("tripIndex").toInt(), 0);
            QCOMPARE(detail->detailContentText(), QStringLiteral("detailContainer"));
        } else {
            QTest::qWait(200);
            QCOMPARE(openTrip->property("tripIndex").toInt(), -1);
            QVERIFY(!isShown(findItem(window, QStringLiteral("tripDetailOverlay"))));
            QCOMPARE(detail->detailContentText(), QStringLiteral("mapWithPanels"));
            click(window, findItem(window, QStringLiteral("tripRow_Ride")));
            QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripDetailOverlay"))));
        }

        QVERIFY(QMetaObject::invokeMethod(tripList(window), "disconnect"));
        QTRY_COMPARE(openTrip->property("tripIndex").toInt(), -1);
        QTRY_COMPARE(detail->detailContentText(), QStringLiteral("map"));
        QVERIFY(!isShown(findItem(window, QStringLiteral("tripDetailOverlay"))));
    }
};

QTEST_MAIN(MainWindowDetailColumnTest)
#include "tst_MainWindowDetailColumn.moc"
