// The main window's detail column against a mounted navigator volume: the chosen trip's
// details beside, above or instead of the window's one map, as the area's layout says; a
// change of selection animated; the overlays fitted into a narrow pane.
#include "app/AppState.h"
#include "app/DetailColumnState.h"
#include "app/DetailLayout.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripDetailViewModel.h"
#include "tests/formats/trip/TripFixtureBuilder.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QEasingCurve>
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

using wl::test::isInside;
using wl::test::sceneRect;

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

bool near(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) < 1.5 && std::abs(a.y() - b.y()) < 1.5 && std::abs(a.width() - b.width()) < 1.5
        && std::abs(a.height() - b.height()) < 1.5;
}

// Whether `inner` lies within `outer`, up to rounding.
bool contains(const QRectF& outer, const QRectF& inner)
{
    return inner.left() >= outer.left() - 0.5 && inner.top() >= outer.top() - 0.5
        && inner.right() <= outer.right() + 0.5 && inner.bottom() <= outer.bottom() + 0.5;
}

// A trip as a route of the GPX import becomes one: three via points and, between the first
// two, shaping points a few hundred metres apart, named "Waypoint" where the route's points had
// no name, and one without any name record.
QByteArray tripWithShapingPoints()
{
    using namespace wl::test::trip;
    const auto via = [](const QString& pointName, double lat, double lon) {
        return locationBlock(
            stringRecord("mName", pointName) + cardinalRecord("mAttr", 0) + positionRecord(lat, lon), 3);
    };
    const auto shaping = [](double lat, double lon) {
        return locationBlock(stringRecord("mName", QStringLiteral("Waypoint")) + cardinalRecord("mAttr", 1)
                + positionRecord(lat, lon),
            3);
    };
    QList<QByteArray> locations { via(QStringLiteral("Meiringen"), 46.7270, 8.1860) };
    for (int i = 1; i <= 6; ++i)
        locations.append(shaping(46.7270 - i * 0.004, 8.1860 + i * 0.003));
    locations.append(locationBlock(cardinalRecord("mAttr", 1) + positionRecord(46.69, 8.22), 2));
    locations.append(via(QStringLiteral("Grimsel Pass"), 46.5610, 8.3370));
    locations.append(via(QStringLiteral("Furka Pass"), 46.5725, 8.4150));
    return tripFile(
        { stringRecord("mTripName", QStringLiteral("Passes")), boolRecord("mImported", 0), locationsRecord(locations) });
}

} // namespace

class MainWindowDetailColumnTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_files;

    QObject* tripList(QQuickWindow* window) { return window->findChild<QObject*>(QStringLiteral("tripListViewModel")); }

    // A mounted volume named `name` with the trips "Alps" and "Coast"; empty when it could
    // not be made.
    QString twoTripVolume(const QString& name)
    {
        const QString volume = m_files.filePath(name);
        if (!QDir().mkpath(volume + QStringLiteral("/.System/Trips")))
            return {};
        wl::test::writeFile(volume + QStringLiteral("/.System/Trips/alps.trip"), tripNamed(QStringLiteral("Alps")));
        wl::test::writeFile(volume + QStringLiteral("/.System/Trips/coast.trip"), tripNamed(QStringLiteral("Coast")));
        return volume;
    }

    // The map and the details pane where the layout of `mode` puts them in the column.
    static void verifyLayout(QQuickWindow* window, wl::LayoutMode mode, double ratio)
    {
        QQuickItem* column = findItem(window, QStringLiteral("detailContainer"));
        QQuickItem* map = findItem(window, QStringLiteral("detailMap"));
        QQuickItem* panel = findItem(window, QStringLiteral("detailPanel"));
        QVERIFY(column && map && panel);
        // Details that need more width than the ratio leaves them take it from the map.
        auto* calculator = column->findChild<QObject*>(QStringLiteral("detailLayout"));
        QVERIFY(calculator);
        const wl::DetailLayout expected = wl::DetailLayout::compute(mode, ratio, column->width(), column->height(),
            calculator->property("detailsMinimumWidth").toDouble());
        const QRectF origin = sceneRect(column);
        QTRY_VERIFY(near(sceneRect(panel), expected.details.translated(origin.topLeft())));
        QCOMPARE(isShown(map), expected.mapVisible);
        if (expected.mapVisible)
            QVERIFY(near(sceneRect(map), expected.map.translated(origin.topLeft())));
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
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
        const QString volume = twoTripVolume(QStringLiteral("ZUMO"));
        QVERIFY(!volume.isEmpty());

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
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
        // The trip's tables are wider than the pane beside the map; the close button stays in
        // the pane's view all the same.
        QTRY_VERIFY(!openTripModel->isLoading());
        QTRY_VERIFY(!findItem(window, QStringLiteral("detailColumn"))->property("selectionAnimating").toBool());
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QQuickItem* closeButton = findItem(window, QStringLiteral("tripDetailClose"));
        QVERIFY(contains(sceneRect(findItem(window, QStringLiteral("detailPanel"))), sceneRect(closeButton)));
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
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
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
            wl::test::runQueued();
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

    // A change of selection animates the column: the details come in beside the map while the
    // map gives way, another trip's overlay comes in again in the same pane, and a closed
    // trip's pane goes out while the map takes its room back; each ends in the layout's state.
    void aChangeOfSelectionAnimatesTheColumn()
    {
        const QString volume = twoTripVolume(QStringLiteral("ANIMATED"));
        QVERIFY(!volume.isEmpty());

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* openTrip = window->findChild<wl::TripDetailViewModel*>(QStringLiteral("tripDetailViewModel"));
        QVERIFY(appState && openTrip);
        appState->setLayoutMode(wl::LayoutMode::sideBySide, wl::DeviceArea::trips);
        appState->setSplitRatio(0.4, wl::DeviceArea::trips);
        const int handled = wl::test::handledSourceChanges(window);
        QVERIFY(QMetaObject::invokeMethod(tripList(window), "loadVolume", Q_ARG(QUrl, QUrl::fromLocalFile(volume))));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("tripRow_Coast"))), 20000);
        QTRY_VERIFY(wl::test::handledSourceChanges(window) > handled);

        // 0.3 s, easing in and out.
        QQuickItem* column = findItem(window, QStringLiteral("detailColumn"));
        QObject* animation = window->findChild<QObject*>(QStringLiteral("detailColumnSelectionAnimation"));
        QVERIFY(column && animation);
        QCOMPARE(animation->property("duration").toInt(), 300);
        QCOMPARE(animation->property("easing").value<QEasingCurve>().type(), QEasingCurve::InOutQuad);
        QTRY_VERIFY(!column->property("selectionAnimating").toBool());
        // Slowed down, so that the test sees the column halfway.
        column->setProperty("selectionAnimationDuration", 2500);
        QQuickItem* container = findItem(window, QStringLiteral("detailContainer"));
        QQuickItem* map = findItem(window, QStringLiteral("detailMap"));
        QQuickItem* panel = findItem(window, QStringLiteral("detailPanel"));
        QVERIFY(container && map && panel);
        const wl::DetailLayout layout
            = wl::DetailLayout::compute(wl::LayoutMode::sideBySide, 0.4, container->width(), container->height());
        const auto running = [column] { return column->property("selectionAnimating").toBool(); };

        // A trip chosen: the pane comes in, the map narrows.
        openTrip->setTripIndex(0);
        QVERIFY(running());
        QTRY_VERIFY(panel->opacity() > 0.15);
        QVERIFY(panel->opacity() < 0.85);
        QVERIFY(map->width() < container->width() - 1);
        QVERIFY(map->width() > layout.map.width() + 1);
        QVERIFY(panel->x() > layout.details.x() + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 10000);
        verifyLayout(window, wl::LayoutMode::sideBySide, 0.4);
        QQuickItem* overlay = findItem(window, QStringLiteral("tripDetailOverlay"));
        QVERIFY(overlay);
        QCOMPARE(panel->opacity(), 1.0);
        QCOMPARE(overlay->opacity(), 1.0);
        QCOMPARE(overlay->y(), 0.0);

        // Another trip: the pane stays where it is, the new overlay comes in from the top.
        openTrip->setTripIndex(1);
        QVERIFY(running());
        QTRY_VERIFY(overlay->opacity() > 0.15);
        QVERIFY(overlay->opacity() < 0.85);
        QVERIFY(overlay->y() < 0);
        QCOMPARE(panel->opacity(), 1.0);
        // The map keeps the width the shown details leave it.
        const auto* calculator = container->findChild<QObject*>(QStringLiteral("detailLayout"));
        QVERIFY(calculator);
        const wl::DetailLayout shown = wl::DetailLayout::compute(wl::LayoutMode::sideBySide, 0.4, container->width(),
            container->height(), calculator->property("detailsMinimumWidth").toDouble());
        QVERIFY(near(sceneRect(map), shown.map.translated(sceneRect(container).topLeft())));
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 10000);
        QCOMPARE(overlay->opacity(), 1.0);
        QCOMPARE(overlay->y(), 0.0);
        QTRY_COMPARE(
            findItem(window, QStringLiteral("tripDetailTitle"))->property("text").toString(), QStringLiteral("Coast"));

        // Closed: the pane goes out, the map widens again to the whole column.
        openTrip->setTripIndex(-1);
        QVERIFY(running());
        QVERIFY(isShown(panel));
        QTRY_VERIFY(panel->opacity() < 0.85);
        QVERIFY(panel->opacity() > 0.15 || !isShown(panel));
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 10000);
        QVERIFY(!isShown(panel));
        QVERIFY(near(sceneRect(map), sceneRect(container)));

        // At its own speed the change is over within the 0.3 s (and a little).
        column->setProperty("selectionAnimationDuration", 300);
        QElapsedTimer clock;
        clock.start();
        openTrip->setTripIndex(0);
        QVERIFY(running());
        QTRY_VERIFY(!running());
        QVERIFY(clock.elapsed() >= 250);
        verifyLayout(window, wl::LayoutMode::sideBySide, 0.4);
        saveScreenshot(window, QStringLiteral("main-trip-after-animation"));
    }

    // The window at its narrowest with three columns: the overlay of a trip or a route takes
    // the width of the pane beside the map, its close button stays in the pane and in the
    // window, and the wide table of route points scrolls sideways inside the overlay, leaving
    // the header where it is.
    void aNarrowPaneKeepsTheOverlaysHeaderInView_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("overlayName");
        QTest::addColumn<QString>("closeName");
        QTest::addColumn<QString>("tableName");
        QTest::newRow("trip") << "trips"
                              << "tripRow_Alps"
                              << "tripDetailOverlay"
                              << "tripDetailClose"
                              << "routePointScroller";
        QTest::newRow("route") << "routes"
                               << "routeRow_Pass Loop"
                               << "routeDetailOverlay"
                               << "routeDetailCloseButton"
                               << "routePointScroller";
    }
    void aNarrowPaneKeepsTheOverlaysHeaderInView()
    {
        QFETCH(QString, area);
        QFETCH(QString, row);
        QFETCH(QString, overlayName);
        QFETCH(QString, closeName);
        QFETCH(QString, tableName);

        QTemporaryDir volume;
        QVERIFY(QDir().mkpath(volume.filePath(QStringLiteral(".System/Trips"))));
        QVERIFY(QDir().mkpath(volume.filePath(QStringLiteral("GPX"))));
        wl::test::writeFile(
            volume.filePath(QStringLiteral(".System/Trips/alps.trip")), tripNamed(QStringLiteral("Alps")));
        wl::test::writeFile(volume.filePath(QStringLiteral("GPX/Current.gpx")),
            wl::test::readFile(wl::test::fixturePath(QStringLiteral("gpx/current-navigator~hand.gpx"))));

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        window->resize(window->minimumWidth(), window->height());
        QTRY_COMPARE(window->width(), window->minimumWidth());
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        QVERIFY(appState);
        const wl::DeviceArea shownArea = *wl::fromRawValue<wl::DeviceArea>(area);
        appState->setLayoutMode(wl::LayoutMode::sideBySide, shownArea);
        appState->setSplitRatio(0.4, shownArea);

        const int handled = wl::test::handledSourceChanges(window);
        QVERIFY(
            QMetaObject::invokeMethod(tripList(window), "loadVolume", Q_ARG(QUrl, QUrl::fromLocalFile(volume.path()))));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("tripRow_Alps"))), 20000);
        QTRY_VERIFY(wl::test::handledSourceChanges(window) > handled);
        if (area != QLatin1String("trips")) {
            QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_") + area)));
            click(window, findItem(window, QStringLiteral("areaRow_") + area));
        }
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, row)), 20000);
        click(window, findItem(window, row));
        QTRY_VERIFY(isShown(findItem(window, overlayName)));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointRow_1"))));
        QQuickItem* column = findItem(window, QStringLiteral("detailColumn"));
        QTRY_VERIFY(!column->property("selectionAnimating").toBool());
        QVERIFY(QQuickTest::qWaitForPolish(window));

        // Three columns, the detail column whole within the window.
        QVERIFY(isShown(findItem(window, QStringLiteral("contentColumn"))));
        const QRectF windowRect(0, 0, window->width(), window->height());
        QVERIFY(contains(windowRect, sceneRect(column)));
        const QRectF pane = sceneRect(findItem(window, QStringLiteral("detailPanel")));
        const QRectF overlay = sceneRect(findItem(window, overlayName));
        const QRectF close = sceneRect(findItem(window, closeName));
        QVERIFY(contains(pane, overlay));
        QVERIFY(close.width() > 0);
        QVERIFY(contains(pane, close));
        QVERIFY(contains(windowRect, close));

        // The table is wider than the pane and scrolls sideways within the overlay.
        QQuickItem* table = findItem(window, tableName);
        QVERIFY(table);
        QVERIFY(contains(overlay, sceneRect(table)));
        const double contentWidth = table->property("contentWidth").toDouble();
        QVERIFY2(contentWidth > table->width() + 1,
            qPrintable(QStringLiteral("%1 in %2").arg(contentWidth).arg(table->width())));
        // Its scroll bar says so before the rider scrolls.
        QQuickItem* sidewaysBar = findItem(window, QStringLiteral("routePointHorizontalScrollBar"));
        QVERIFY(sidewaysBar);
        QVERIFY(isShown(sidewaysBar));
        QVERIFY(contains(overlay, sceneRect(sidewaysBar)));
        saveScreenshot(window, QStringLiteral("main-") + QTest::currentDataTag() + QStringLiteral("-narrow-pane"));
        table->setProperty("contentX", contentWidth - table->width());
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QVERIFY(table->property("contentX").toDouble() > 0);
        QCOMPARE(sceneRect(findItem(window, closeName)), close);

        click(window, findItem(window, closeName));
        QTRY_COMPARE(
            window->findChild<wl::DetailColumnState*>(QStringLiteral("detailColumnState"))->detailContentText(),
            QStringLiteral("mapWithPanels"));
    }
    // At the window's default size a trip beside the map leaves the map its room, with its
    // attribution whole on one line and clear of the scale bar; its unnamed shaping points
    // read as unnamed in the list and carry no title on the map, so the titles of its named
    // points do not pile up.
    void aTripLeavesTheMapItsRoomAndTitlesOnlyNamedPoints()
    {
        QTemporaryDir volume;
        QVERIFY(QDir().mkpath(volume.filePath(QStringLiteral(".System/Trips"))));
        wl::test::writeFile(volume.filePath(QStringLiteral(".System/Trips/passes.trip")), tripWithShapingPoints());

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        QCOMPARE(window->size(), QSize(1200, 760));
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        QVERIFY(appState);
        appState->setLayoutMode(wl::LayoutMode::sideBySide, wl::DeviceArea::trips);
        appState->setSplitRatio(wl::AppState::defaultSplitRatio, wl::DeviceArea::trips);

        const int handled = wl::test::handledSourceChanges(window);
        QVERIFY(
            QMetaObject::invokeMethod(tripList(window), "loadVolume", Q_ARG(QUrl, QUrl::fromLocalFile(volume.path()))));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("tripRow_Passes"))), 20000);
        QTRY_VERIFY(wl::test::handledSourceChanges(window) > handled);
        click(window, findItem(window, QStringLiteral("tripRow_Passes")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointRow_9"))));
        QTRY_VERIFY(!findItem(window, QStringLiteral("detailColumn"))->property("selectionAnimating").toBool());
        auto* mapModel = window->findChild<wl::MapViewModel*>(QStringLiteral("mapViewModel"));
        QVERIFY(mapModel);
        QTRY_COMPARE(mapModel->routeWaypoints().value_or(QList<wl::RouteWaypointAnnotation>()).size(), 10);
        QVERIFY(QQuickTest::qWaitForPolish(window));

        // The map keeps its minimum (or its whole share, where that is less) beside details
        // that would take more, and its attribution lies whole on it, on one line, clear of
        // the scale bar.
        QQuickItem* map = findItem(window, QStringLiteral("detailMap"));
        const QRectF mapRect = sceneRect(map);
        wl::test::verifyMapKeepsItsRoom(window, QStringLiteral("a trip beside the map"));
        QQuickItem* attribution = findItem(window, QStringLiteral("mapAttribution"));
        QVERIFY(isShown(attribution));
        QVERIFY2(contains(mapRect, sceneRect(attribution)),
            qPrintable(QStringLiteral("attribution at %1, map from %2").arg(sceneRect(attribution).left()).arg(mapRect.left())));
        QVERIFY(!attribution->property("truncated").toBool());
        QCOMPARE(attribution->property("lineCount").toInt(), 1);
        QVERIFY(!sceneRect(attribution).intersects(sceneRect(findItem(window, QStringLiteral("mapScaleBar")))));

        // The list: named points by their names, the others as unnamed.
        QCOMPARE(wl::test::shownText(window, QStringLiteral("routePointName_0")), QStringLiteral("Meiringen"));
        for (int row = 1; row <= 7; ++row)
            QCOMPARE(wl::test::shownText(window, QStringLiteral("routePointName_%1").arg(row)),
                QStringLiteral("Unnamed Waypoint"));
        QCOMPARE(wl::test::shownText(window, QStringLiteral("routePointName_8")), QStringLiteral("Grimsel Pass"));

        // The map: no shown title names an unnamed point, and no two shown titles overlap.
        const auto shownTitleItems = [map] {
            QList<QQuickItem*> titles;
            wl::test::collectItems(map, QStringLiteral("markerTitle"), titles);
            titles.removeIf([](QQuickItem* title) { return !isShown(title); });
            return titles;
        };
        // The named points keep theirs, as far as they have room.
        QTRY_VERIFY(!shownTitleItems().isEmpty());
        QList<QRectF> shownTitles;
        for (QQuickItem* title : shownTitleItems()) {
            const QString text = title->property("text").toString();
            QVERIFY2(text != QLatin1String("Waypoint") && text != QLatin1String("Unnamed Waypoint"), qPrintable(text));
            for (const QRectF& other : std::as_const(shownTitles))
                QVERIFY2(!other.intersects(sceneRect(title)), qPrintable(text + QStringLiteral(" over another title")));
            shownTitles.append(sceneRect(title));
        }
        saveScreenshot(window, QStringLiteral("main-trip-shaping-points"));
    }
};

QTEST_MAIN(MainWindowDetailColumnTest)
#include "tst_MainWindowDetailColumn.moc"
