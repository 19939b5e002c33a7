// The Explore area in the real main window, over a simulated zumo XT3 loaded as the MTP
// source through the built engine library; its Explore.db is built from SQL with xt2 and xt3
// track blobs. The area is reached from the sidebar, a collection opened, a track selected
// (its line and profile, the slider moving the map's marker), a route (its line from the
// trip file) and a waypoint; a download failure switched on while the app runs takes the
// area away and the window to Trips.
#include "app/AppState.h"
#include "app/MainWindowLoader.h"
#include "app/SourceBoxViewModel.h"
#include "device/MTPSessionSerializer.h"
#include "screens/explore/ExploreTrackPanelViewModel.h"
#include "screens/explore/ExploreViewModel.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "screens/common/AppIcons.h"
#include "tests/screens/explore/ExploreNavigator.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using namespace wl;
using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;
using wl::test::saveScreenshot;
using wl::test::settle;
using wl::test::shownText;

namespace {

bool hasLine(const MapViewModel& map, qint64 id, ExplorePolylineType type)
{
    for (const ExplorePolyline& line : map.explorePolylines()) {
        if (line.id == id && line.lineType == type && !line.coordinates.isEmpty())
            return true;
    }
    return false;
}

} // namespace

class ExploreMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        wl::test::useWindowHome(m_home);
    }

    void everyIconOfTheAreaExists()
    {
        const AppIcons icons;
        for (const char* name : { "tray", "folder.fill", "eye", "eye.slash", "chevron.left", "square.grid.2x2",
                 "mappin.circle.fill", "shoeprints.fill",
                 "point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill", "questionmark.circle",
                 "xmark.circle.fill" })
            QVERIFY2(!icons.url(QString::fromLatin1(name)).isEmpty(), name);
    }

    void browsesTheNavigatorsExploreCollections()
    {
        wl::test::SimulatedNavigator navigator;
        wl::test::fillExploreNavigator(navigator);
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = loadMainWindow(engine);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* sourceBox = window->findChild<SourceBoxViewModel*>(QStringLiteral("sourceBoxViewModel"));
        auto* tripList = window->findChild<TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* appState = window->findChild<AppState*>(QStringLiteral("appState"));
        auto* explore = window->findChild<ExploreViewModel*>(QStringLiteral("exploreViewModel"));
        auto* panel = window->findChild<ExploreTrackPanelViewModel*>(QStringLiteral("exploreTrackPanelViewModel"));
        auto* map = window->findChild<MapViewModel*>(QStringLiteral("mapViewModel"));
        QVERIFY(sourceBox && tripList && appState && explore && panel && map);
        map->setAnimateCamera(false);

        // ---- The navigator over MTP; its Explore database is read once its trips are in ----
        sourceBox->setSelectedMode(TripLoadingMode::mtp);
        click(window, findItem(window, QStringLiteral("loadButton")));
        QTRY_VERIFY_WITH_TIMEOUT(tripList->activeSourceKind() == QLatin1String("mtp") && !tripList->isLoading(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("areaRow_explore"))), 30000);
        click(window, findItem(window, QStringLiteral("areaRow_explore")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("explore"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("exploreCollectionRow_Alps")));
        QVERIFY(findShownItem(window, QStringLiteral("exploreCollectionRow_Coast")));
        QVERIFY(findShownItem(window, QStringLiteral("exploreCollectionRow_Unorganized")));
        QCOMPARE(shownText(window, QStringLiteral("exploreTitle")), QStringLiteral("Explore"));
        // The overview: the tracks and the waypoint of "Alps", which is shown on the map.
        QTRY_COMPARE(map->explorePolylines().size(), 3);
        settle(window);
        saveScreenshot(window, QStringLiteral("explore-collections"));

        // ---- Open "Alps" ----
        click(window, findShownItem(window, QStringLiteral("exploreCollectionRow_Alps")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("exploreItemRow_Ride 10")));
        QCOMPARE(shownText(window, QStringLiteral("exploreCollectionTitle")), QStringLiteral("Alps"));
        QVERIFY(findShownItem(window, QStringLiteral("exploreChipAll"))->property("active").toBool());

        // ---- A track: its line, its profile panel, the slider moving the marker ----
        click(window, findShownItem(window, QStringLiteral("exploreItemRow_Ride 10")));
        QTRY_VERIFY(panel->isShown());
        QTRY_VERIFY(findShownItem(window, QStringLiteral("exploreTrackDetailPanel")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("exploreItemDetailView")));
        QTRY_COMPARE(shownText(window, QStringLiteral("exploreDetailName")), QStringLiteral("Ride 10"));
        QCOMPARE(shownText(window, QStringLiteral("exploreDetailPoints")), QStringLiteral("400"));
        QVERIFY(hasLine(*map, 10, ExplorePolylineType::track));
        QVERIFY(map->trackLogAnnotations() && !map->trackLogAnnotations()->isEmpty());
        QVERIFY(!map->trackLogPositionMarker());
        QQuickItem* slider = findShownItem(window, QStringLiteral("trackDistanceSlider"));
        QVERIFY(slider);
        QVERIFY(QQuickTest::qWaitForPolish(window));
        const QPointF middle = slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2));
        QTest::mousePress(window, Qt::LeftButton, {}, middle.toPoint());
        QTest::mouseRelease(window, Qt::LeftButton, {}, middle.toPoint());
        QTRY_VERIFY(map->trackLogPositionMarker());
        QVERIFY(explore->trackSliderDistance() > 0);
        QCOMPARE(map->trackLogPositionMarker()->coordinate, explore->trackCurrentPoint()->coordinate);
        QVERIFY(shownText(window, QStringLiteral("trackElevationChip")) != QStringLiteral("<no trackElevationChip>"));
        settle(window);
        saveScreenshot(window, QStringLiteral("explore-track"));

        // ---- The route: its line from the trip file, its flags and points ----
        click(window, findShownItem(window, QStringLiteral("exploreItemRow_Ride")));
        QTRY_VERIFY(explore->selectedRouteUdbCoords());
        QTRY_VERIFY(hasLine(*map, 14, ExplorePolylineType::tripFileRoute));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("exploreTrackDetailPanel")));
        QVERIFY(!map->trackLogAnnotations() && !map->trackLogPositionMarker());
        QTRY_COMPARE(shownText(window, QStringLiteral("exploreDetailTotalPoints")), QStringLiteral("4"));
        // The route's points in the trips screen's table, every column, nothing to edit.
        QVERIFY(findShownItem(window, QStringLiteral("exploreRoutePointTable")));
        QTRY_COMPARE(shownText(window, QStringLiteral("routePointName_3")), QStringLiteral("Hotel"));
        QCOMPARE(shownText(window, QStringLiteral("routePointName_0")), QStringLiteral("Home"));
        QCOMPARE(shownText(window, QStringLiteral("routePointName_1")), QStringLiteral("47.0200, 11.0100"));
        QCOMPARE(shownText(window, QStringLiteral("routePointPosition_2")), QStringLiteral("47.04000, 11.02000"));
        QVERIFY(findShownItem(window, QStringLiteral("routePointHeader_Hills")));
        QCOMPARE(shownText(window, QStringLiteral("routePointRouting_0")), QStringLiteral("Adventurous (Level 3)"));
        QCOMPARE(shownText(window, QStringLiteral("routePointRouting_1")), QStringLiteral("-"));
        QCOMPARE(shownText(window, QStringLiteral("routePointRouting_2")), QStringLiteral("Faster Time"));
        QCOMPARE(shownText(window, QStringLiteral("routePointRouting_3")), QStringLiteral("-"));
        QVERIFY(findShownItem(window, QStringLiteral("routePointScenicIcon_0")));
        QVERIFY(!findShownItem(window, QStringLiteral("routePointHillsIcon_0")));
        QVERIFY(findShownItem(window, QStringLiteral("routePointHillsIcon_2")));
        QVERIFY(!findShownItem(window, QStringLiteral("routePointLevel_0")));
        QVERIFY(!findShownItem(window, QStringLiteral("routePointScenic_0")));
        QVERIFY(findShownItem(window, QStringLiteral("exploreShowTripFileTrack"))->property("checked").toBool());
        settle(window);
        saveScreenshot(window, QStringLiteral("explore-route"));
        // Without the trip file's line the route is drawn through nothing of its own.
        click(window, findShownItem(window, QStringLiteral("exploreShowTripFileTrack")));
        QTRY_VERIFY(!hasLine(*map, 14, ExplorePolylineType::tripFileRoute));

        // ---- A waypoint ----
        click(window, findShownItem(window, QStringLiteral("exploreItemRow_Pass")));
        QTRY_COMPARE(shownText(window, QStringLiteral("exploreDetailLatitude")), QStringLiteral("47.050000°"));
        QCOMPARE(shownText(window, QStringLiteral("exploreDetailLongitude")), QStringLiteral("11.020000°"));
        QVERIFY(!map->trackLogAnnotations());
        settle(window);
        saveScreenshot(window, QStringLiteral("explore-waypoint"));

        // ---- The navigator stops handing out its database; the device is read again ----
        // The Explore row goes with the database, and the window moves to Trips with its row
        // marked, in place of staying on an area the sidebar no longer offers.
        navigator.setFaults(QJsonObject { { "downloadFails", QJsonArray { QStringLiteral("Explore.db") } } });
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_refreshDevice")));
        click(window, findShownItem(window, QStringLiteral("toolbar_refreshDevice")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("trips"));
        QTRY_VERIFY_WITH_TIMEOUT(explore->errorMessageText().startsWith(
                                     QStringLiteral("Failed to download Explore.db: ")),
            30000);
        QVERIFY(!explore->isDatabaseAvailable());
        QVERIFY(!isShown(findItem(window, QStringLiteral("areaRow_explore"))));
        QVERIFY(findShownItem(window, QStringLiteral("areaRow_trips"))->property("marked").toBool());
        QVERIFY(map->explorePolylines().isEmpty());
        settle(window);
        saveScreenshot(window, QStringLiteral("explore-download-failed"));
        QVERIFY(QTest::qWaitFor([] { return MTPSessionSerializer::shared()->inFlight() == 0; }, 30000));
    }
};

WL_TEST_GUI_MAIN(ExploreMainWindowTest)
#include "tst_ExploreMainWindow.moc"
