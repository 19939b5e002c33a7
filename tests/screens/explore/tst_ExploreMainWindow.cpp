// The Explore area in the real main window, over a simulated zumo XT3 loaded as the MTP
// source through the built engine library; its Explore.db is built from SQL with xt2 and xt3
// track blobs. The area is reached from the sidebar, a collection opened, a track selected
// (its line and profile, the slider moving the map's marker), a route (its line from the
// trip file) and a waypoint; a download failure switched on while the app runs takes the
// area away and the window to Trips.
#include "app/AppState.h"
#include "app/SourceBoxViewModel.h"
#include "device/MTPSessionSerializer.h"
#include "explore/ExploreDatabaseService.h"
#include "platform/GuardedFileRead.h"
#include "screens/common/AppIcons.h"
#include "screens/explore/ExploreTrackPanelViewModel.h"
#include "screens/explore/ExploreViewModel.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/screens/explore/ExploreNavigator.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QColor>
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

// Whether `inner` lies within `outer`, up to rounding.
bool contains(const QRectF& outer, const QRectF& inner)
{
    return inner.left() >= outer.left() - 0.5 && inner.top() >= outer.top() - 0.5
        && inner.right() <= outer.right() + 0.5 && inner.bottom() <= outer.bottom() + 0.5;
}

bool overlap(const QRectF& a, const QRectF& b)
{
    return a.adjusted(0.5, 0.5, -0.5, -0.5).intersects(b.adjusted(0.5, 0.5, -0.5, -0.5));
}

// The shown items of that name within `scope`.
QList<QQuickItem*> shownItems(QQuickItem* scope, const QString& name)
{
    QList<QQuickItem*> items;
    wl::test::collectItems(scope, name, items);
    items.removeIf([](QQuickItem* item) { return !isShown(item); });
    return items;
}

// A text shown whole: as wide as it needs and not cut by an item that clips it.
QString cutText(QQuickItem* label, const QRectF& room)
{
    const QString text = label->property("text").toString();
    const QRectF rect = wl::test::sceneRect(label);
    if (label->implicitWidth() > label->width() + 0.5 || !contains(room, rect))
        return QStringLiteral("%1 (needs %2, has %3 at %4,%5; room %6,%7 %8×%9)")
            .arg(text)
            .arg(label->implicitWidth())
            .arg(label->width())
            .arg(rect.x())
            .arg(rect.y())
            .arg(room.x())
            .arg(room.y())
            .arg(room.width())
            .arg(room.height());
    return {};
}

// Loads the attached navigator over MTP in the main window and chooses the Explore area once
// the window offers it.
void enterExploreOverMTP(QQuickWindow* window)
{
    auto* sourceBox = window->findChild<SourceBoxViewModel*>(QStringLiteral("sourceBoxViewModel"));
    auto* tripList = window->findChild<TripListViewModel*>(QStringLiteral("tripListViewModel"));
    QVERIFY(sourceBox && tripList);
    sourceBox->setSelectedMode(TripLoadingMode::mtp);
    click(window, findItem(window, QStringLiteral("loadButton")));
    QTRY_VERIFY_WITH_TIMEOUT(tripList->activeSourceKind() == QLatin1String("mtp") && !tripList->isLoading(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("areaRow_explore"))), 30000);
    click(window, findItem(window, QStringLiteral("areaRow_explore")));
}

} // namespace

class ExploreMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        wl::test::useWindowHome(m_home);
    }

    void aTrackProfileLiesWholeOnTheMapBesideTheDetails_data()
    {
        QTest::addColumn<int>("selectionAnimationMs");
        QTest::newRow("animated") << 300;
        // A machine too busy to draw the frames between shows the map wide and then narrow
        // beside the details, in one step.
        QTest::newRow("in one step") << 0;
    }
    // At the window's default size the profile of a track lies whole on the map beside the
    // item's details: the chips whole, their texts on them, clear of each other and of the
    // map's controls, every statistic of the card whole and clear of the picker, no marker
    // title on another or under the panel; after a scrub the chips show the point's values.
    void aTrackProfileLiesWholeOnTheMapBesideTheDetails()
    {
        QFETCH(int, selectionAnimationMs);
        wl::test::SimulatedNavigator navigator;
        wl::test::fillExploreNavigator(navigator);
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        QCOMPARE(window->size(), QSize(1200, 760));
        auto* panel = window->findChild<ExploreTrackPanelViewModel*>(QStringLiteral("exploreTrackPanelViewModel"));
        auto* map = window->findChild<MapViewModel*>(QStringLiteral("mapViewModel"));
        auto* appState = window->findChild<AppState*>(QStringLiteral("appState"));
        QVERIFY(panel && map && appState);
        map->setAnimateCamera(false);
        appState->setLayoutMode(LayoutMode::sideBySide, DeviceArea::explore);
        appState->setSplitRatio(AppState::defaultSplitRatio, DeviceArea::explore);

        enterExploreOverMTP(window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(findItem(window, QStringLiteral("detailColumn"))
                    ->setProperty("selectionAnimationDuration", selectionAnimationMs));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("exploreCollectionRow_Alps")));
        click(window, findShownItem(window, QStringLiteral("exploreCollectionRow_Alps")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("exploreItemRow_Ride 10")));
        click(window, findShownItem(window, QStringLiteral("exploreItemRow_Ride 10")));
        QTRY_VERIFY(panel->isShown());
        QTRY_VERIFY(findShownItem(window, QStringLiteral("exploreTrackDetailPanel")));
        QTRY_VERIFY(!findItem(window, QStringLiteral("detailColumn"))->property("selectionAnimating").toBool());
        settle(window);
        QVERIFY(QQuickTest::qWaitForPolish(window));

        // Read again wherever a check waits: a layout that comes late moves the map with it.
        const auto currentMapRect
            = [window] { return wl::test::sceneRect(findShownItem(window, QStringLiteral("detailMap"))); };
        QQuickItem* card = findShownItem(window, QStringLiteral("trackProfileCard"));
        QVERIFY(card);
        const QRectF cardRect = wl::test::sceneRect(card);
        QVERIFY(contains(currentMapRect(), cardRect));

        // The card: five statistics, each whole within the card, none on another or on the picker.
        const QList<QQuickItem*> statistics = shownItems(card, QStringLiteral("trackStatisticCard"));
        QCOMPARE(statistics.size(), 5);
        const QRectF picker = wl::test::sceneRect(findShownItem(window, QStringLiteral("trackProfileModePicker")));
        QVERIFY(contains(cardRect, picker));
        QList<QRectF> placed { picker };
        for (QQuickItem* statistic : statistics) {
            const QRectF rect = wl::test::sceneRect(statistic);
            for (const QString& name : { QStringLiteral("trackStatisticValue"), QStringLiteral("trackStatisticTitle") }) {
                for (QQuickItem* label : shownItems(statistic, name))
                    QVERIFY2(cutText(label, cardRect).isEmpty(), qPrintable(cutText(label, cardRect) + " is cut"));
            }
            for (const QRectF& other : std::as_const(placed))
                QVERIFY2(!overlap(rect, other), qPrintable(statistic->property("title").toString()));
            placed.append(rect);
        }
        QVERIFY(!overlap(wl::test::sceneRect(findShownItem(window, QStringLiteral("trackLogProfileView"))),
            placed.constLast()));

        // The chips: on the map, clear of each other and of the map's controls, their values whole.
        const auto chipRects = [window] {
            QList<QRectF> rects;
            for (const QString& name : { QStringLiteral("trackSpeedChip"), QStringLiteral("trackLeanChip"),
                     QStringLiteral("trackElevationChip") }) {
                if (QQuickItem* chip = findShownItem(window, name))
                    rects.append(wl::test::sceneRect(chip));
            }
            return rects;
        };
        const QList<QRectF> controls { wl::test::sceneRect(findShownItem(window, QStringLiteral("mapTypeButton"))),
            wl::test::sceneRect(findShownItem(window, QStringLiteral("zoomInButton"))) };
        // Each chip as wide as it asks to be, its text on it (so on the map).
        const auto cutChipText = [window]() -> QString {
            for (const QString& name : { QStringLiteral("trackSpeedChip"), QStringLiteral("trackLeanChip"),
                     QStringLiteral("trackElevationChip") }) {
                QQuickItem* chip = findShownItem(window, name);
                if (!chip)
                    return name + QStringLiteral(" is not shown");
                if (chip->width() < chip->implicitWidth() - 0.5)
                    return QStringLiteral("%1 is %2 wide, needs %3").arg(name).arg(chip->width()).arg(chip->implicitWidth());
                for (QQuickItem* text : shownItems(chip, QStringLiteral("trackValueChipText"))) {
                    const QString cut = cutText(text, wl::test::sceneRect(chip));
                    if (!cut.isEmpty())
                        return cut + QStringLiteral(" is cut");
                }
            }
            return {};
        };
        const auto verifyChips = [&] {
            // A chip takes its new text's width at the next polish, which a slow run (under
            // valgrind, beside other tests) reaches late.
            QTRY_VERIFY2_WITH_TIMEOUT(cutChipText().isEmpty(), qPrintable(cutChipText()), 30000);
            const QList<QRectF> chips = chipRects();
            QCOMPARE(chips.size(), 3);
            for (qsizetype i = 0; i < chips.size(); ++i) {
                QVERIFY(contains(currentMapRect(), chips[i]));
                for (qsizetype k = i + 1; k < chips.size(); ++k)
                    QVERIFY2(!overlap(chips[i], chips[k]), qPrintable(QString::number(i)));
                for (const QRectF& control : controls)
                    QVERIFY(!overlap(chips[i], control));
                QVERIFY(!overlap(chips[i], cardRect));
            }
        };
        verifyChips();
        if (QTest::currentTestFailed())
            return;
        // No point is current before the first scrub; then each chip shows the point's value.
        QCOMPARE(panel->speedText(), QStringLiteral("—"));
        panel->scrub(panel->totalDistance() / 2);
        QTRY_VERIFY(panel->speedText().endsWith(QStringLiteral(" km/h")));
        QVERIFY(panel->leanText().endsWith(QStringLiteral("°")));
        QVERIFY(panel->elevationText().endsWith(QStringLiteral(" m")));
        settle(window);
        verifyChips();

        // The markers' titles: none on another, none under the chips or the card.
        QList<QRectF> titles;
        for (QQuickItem* title : shownItems(findShownItem(window, QStringLiteral("detailMap")),
                 QStringLiteral("markerTitle"))) {
            const QRectF rect = wl::test::sceneRect(title);
            const QString text = title->property("text").toString();
            for (const QRectF& other : std::as_const(titles))
                QVERIFY2(!overlap(rect, other), qPrintable(text));
            for (const QRectF& chip : chipRects())
                QVERIFY2(!overlap(rect, chip), qPrintable(text));
            QVERIFY2(!overlap(rect, cardRect), qPrintable(text));
            titles.append(rect);
        }
        saveScreenshot(window, QStringLiteral("explore-track-default-size"));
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

    // A navigator on a mounted volume whose Explore.db is refused (no regular file, or past the
    // size a navigator keeps): the sidebar says why where the Explore row would be, and the
    // database is never opened.
    void aRefusedDatabaseIsSaidWhereTheAreaWouldBe_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo" << notRegularFileReason;
        QTest::newRow("3 GB") << "large" << fileTooLargeReason(ExploreDatabaseService::maxDatabaseSize);
    }
    void aRefusedDatabaseIsSaidWhereTheAreaWouldBe()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir volume;
        QVERIFY(QDir().mkpath(volume.filePath(QStringLiteral(".System/Trips"))));
        QVERIFY(QDir().mkpath(volume.filePath(QStringLiteral(".System/SQLite"))));
        const QString database = volume.filePath(QStringLiteral(".System/SQLite/Explore.db"));
        std::unique_ptr<wl::test::FifoWatch> watch;
        if (kind == QLatin1String("fifo")) {
            WL_MAKE_HOSTILE_ENTRY(wl::test::HostileEntry::fifo, database);
            watch = wl::test::watchHostileEntry(wl::test::HostileEntry::fifo, database);
        } else {
            wl::test::makeSparseFile(database, qint64(3) << 30, "SQLite format 3");
        }

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* tripList = window->findChild<TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* explore = window->findChild<ExploreViewModel*>(QStringLiteral("exploreViewModel"));
        QVERIFY(tripList && explore);
        tripList->loadVolume(QUrl::fromLocalFile(volume.path()));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("exploreNoticeRow"))), 30000);
        const QString notice = shownText(window, QStringLiteral("exploreNoticeText"));
        QVERIFY2(notice.startsWith(QStringLiteral("Explore is not available: The file \u201cExplore.db\u201d couldn\u2019t be read: "))
                && !notice.contains(volume.path())
                && notice.endsWith(reason),
            qPrintable(notice));
        QVERIFY(!isShown(findItem(window, QStringLiteral("areaRow_explore"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("areaRow_trips"))));
        QVERIFY(!explore->isDatabaseAvailable());
        settle(window);
        saveScreenshot(window, QStringLiteral("explore-refused-") + kind);
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
        // It stays said while the rider goes from area to area.
        click(window, findShownItem(window, QStringLiteral("areaRow_routes")));
        auto* appState = window->findChild<AppState*>(QStringLiteral("appState"));
        QVERIFY(appState);
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("routes"));
        QCOMPARE(shownText(window, QStringLiteral("exploreNoticeText")), notice);

        // Another source without a system folder has no Explore to speak of.
        QTemporaryDir rides;
        wl::test::writeFile(rides.filePath(QStringLiteral("coast.trip")), QByteArray());
        tripList->loadVolume(QUrl::fromLocalFile(rides.path()));
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("areaRow_trips"))));
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("exploreNoticeRow"))));
    }

    void browsesTheNavigatorsExploreCollections()
    {
        wl::test::SimulatedNavigator navigator;
        wl::test::fillExploreNavigator(navigator);
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* appState = window->findChild<AppState*>(QStringLiteral("appState"));
        auto* explore = window->findChild<ExploreViewModel*>(QStringLiteral("exploreViewModel"));
        auto* panel = window->findChild<ExploreTrackPanelViewModel*>(QStringLiteral("exploreTrackPanelViewModel"));
        auto* map = window->findChild<MapViewModel*>(QStringLiteral("mapViewModel"));
        QVERIFY(appState && explore && panel && map);
        map->setAnimateCamera(false);

        // ---- The navigator over MTP; its Explore database is read once its trips are in ----
        enterExploreOverMTP(window);
        if (QTest::currentTestFailed())
            return;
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
        // "Show track" and both boxes on one line beside the map.
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QCOMPARE(wl::test::sceneRect(findShownItem(window, QStringLiteral("exploreShowGPXTrack"))).top(),
            wl::test::sceneRect(findShownItem(window, QStringLiteral("exploreShowTripFileTrack"))).top());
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
        // An option that is on shows a green tick; one that is off an empty place of its size.
        QCOMPARE(findShownItem(window, QStringLiteral("routePointScenicIcon_0"))->property("iconName").toString(),
            QStringLiteral("checkmark.circle.fill"));
        QCOMPARE(findShownItem(window, QStringLiteral("routePointScenicIcon_0"))->property("color").value<QColor>(),
            QColor(QStringLiteral("green")));
        QCOMPARE(findShownItem(window, QStringLiteral("routePointHillsPlace_0"))->size(), QSizeF(16, 16));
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
        // The sidebar says why, in words: the engine's code stays in the log.
        QTRY_COMPARE(shownText(window, QStringLiteral("exploreNoticeText")),
            QStringLiteral("Explore is not available: ") + explore->errorMessageText());
        QVERIFY2(!explore->errorMessageText().contains(QStringLiteral("Error error")),
            qPrintable(explore->errorMessageText()));
        QVERIFY(findShownItem(window, QStringLiteral("areaRow_trips"))->property("marked").toBool());
        QVERIFY(map->explorePolylines().isEmpty());
        settle(window);
        saveScreenshot(window, QStringLiteral("explore-download-failed"));
        QVERIFY(QTest::qWaitFor([] { return MTPSessionSerializer::shared()->inFlight() == 0; }, 30000));
    }
};

WL_TEST_GUI_MAIN(ExploreMainWindowTest)
#include "tst_ExploreMainWindow.moc"
