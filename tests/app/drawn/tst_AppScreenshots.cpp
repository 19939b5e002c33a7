// The main window as a rider finds it, against a sample simulated navigator (a zumo XT2 with a
// trip, two routes and waypoints in its Current.gpx, a ride in its track log, an Explore
// database, a POI file, a map theme and a vehicle icon): each state of every device area and
// library area, and each sheet and extra window a rider opens, is reached by clicks and saved
// as screenshots/app-<state>.png; the map states are checked to show their lines.
// scripts/screenshots.sh runs it under Xvfb for anyone who wants to look at the screens.
#include "app/SourceBoxViewModel.h"
#include "app/WindowManager.h"
#include "screens/library/LibraryGPXFilesViewModel.h"
#include "screens/map/MapCanvas.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/screens/explore/ExploreNavigator.h"
#include "tests/screens/vehicles/DrawnVehicleIcon.h"
#include "tests/formats/trip/TripFixtureBuilder.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <cmath>
#include <numbers>

using namespace wl::test;

namespace {

struct Place {
    const char* name;
    double latitude;
    double longitude;
};

// Passes of the central Alps, in riding order.
const Place grimselLoop[] = { { "Meiringen", 46.7270, 8.1860 }, { "Grimsel Pass", 46.5610, 8.3370 },
    { "Furka Pass", 46.5725, 8.4150 }, { "Andermatt", 46.6356, 8.5940 }, { "Susten Pass", 46.7290, 8.4470 },
    { "Innertkirchen", 46.7060, 8.2290 } };
const Place oberalp[] = { { "Andermatt", 46.6356, 8.5940 }, { "Oberalp Pass", 46.6590, 8.6710 },
    { "Disentis", 46.7030, 8.8520 } };

// Points between two places, bent a little, as a road winds.
QList<QPointF> winding(const Place& from, const Place& to, int steps)
{
    QList<QPointF> points;
    for (int i = 0; i < steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double bend = 0.006 * std::sin(t * std::numbers::pi * 5);
        points.append({ from.latitude + (to.latitude - from.latitude) * t + bend,
            from.longitude + (to.longitude - from.longitude) * t - bend });
    }
    return points;
}

QByteArray routeXml(const QString& name, const Place* places, int count)
{
    QByteArray xml = "  <rte>\n    <name>" + name.toUtf8() + "</name>\n";
    for (int i = 0; i < count; ++i) {
        xml += QStringLiteral("    <rtept lat=\"%1\" lon=\"%2\"><name>%3</name></rtept>\n")
                   .arg(places[i].latitude, 0, 'f', 6)
                   .arg(places[i].longitude, 0, 'f', 6)
                   .arg(QString::fromUtf8(places[i].name))
                   .toUtf8();
        if (i + 1 < count) {
            // Shaping points along the road.
            const QList<QPointF> between = winding(places[i], places[i + 1], 4);
            for (qsizetype k = 1; k < between.size(); ++k) {
                xml += QStringLiteral("    <rtept lat=\"%1\" lon=\"%2\"><extensions><trp:ShapingPoint/></extensions></rtept>\n")
                           .arg(between[k].x(), 0, 'f', 6)
                           .arg(between[k].y(), 0, 'f', 6)
                           .toUtf8();
            }
        }
    }
    return xml + "  </rte>\n";
}

QByteArray currentGPX()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                     "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\" creator=\"zumo XT2\" "
                     "version=\"1.1\">\n";
    xml += "  <wpt lat=\"46.561000\" lon=\"8.337000\"><name>Grimsel Hospiz</name><sym>Restaurant</sym></wpt>\n"
           "  <wpt lat=\"46.572500\" lon=\"8.415000\"><name>Hotel Belvédère</name><sym>Lodging</sym></wpt>\n"
           "  <wpt lat=\"46.635600\" lon=\"8.594000\"><name>Fuel Andermatt</name><sym>Gas Station</sym></wpt>\n";
    xml += routeXml(QStringLiteral("Grimsel Loop"), grimselLoop, static_cast<int>(std::size(grimselLoop)));
    xml += routeXml(QStringLiteral("Oberalp"), oberalp, static_cast<int>(std::size(oberalp)));
    return xml + "</gpx>\n";
}

// A morning's ride over the loop: speed, lean and elevation change along the way.
QByteArray trackLog()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                     "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\" "
                     "xmlns:tmx=\"http://www.garmin.com/xmlschemas/TrackMotoExtension/v1\" creator=\"zumo XT2\" "
                     "version=\"1.1\">\n  <trk>\n    <name>Grimsel Morning</name>\n    <trkseg>\n";
    QList<QPointF> points;
    for (std::size_t i = 0; i + 1 < std::size(grimselLoop); ++i)
        points += winding(grimselLoop[i], grimselLoop[i + 1], 60);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(points.size());
        const double elevation = 700 + 1500 * std::sin(t * std::numbers::pi * 3) * std::sin(t * std::numbers::pi * 3);
        const double speed = 14 + 10 * std::sin(t * 23);
        const double lean = 38 * std::sin(t * 61);
        const int seconds = static_cast<int>(i) * 12;
        xml += QStringLiteral("      <trkpt lat=\"%1\" lon=\"%2\"><ele>%3</ele><time>2026-06-01T%4:%5:%6Z</time>"
                              "<extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>%7</gpxtpx:speed>"
                              "</gpxtpx:TrackPointExtension><tmx:TrackMotoExtension><tmx:lean>%8</tmx:lean>"
                              "</tmx:TrackMotoExtension></extensions></trkpt>\n")
                   .arg(points[i].x(), 0, 'f', 6)
                   .arg(points[i].y(), 0, 'f', 6)
                   .arg(elevation, 0, 'f', 1)
                   .arg(8 + seconds / 3600, 2, 10, QLatin1Char('0'))
                   .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                   .arg(speed, 0, 'f', 1)
                   .arg(lean, 0, 'f', 1)
                   .toUtf8();
    }
    return xml + "    </trkseg>\n  </trk>\n</gpx>\n";
}

// The navigator's trip over the pass: three via points and its calculated road.
QByteArray grimselTrip()
{
    using namespace wl::test::trip;
    const auto via = [](const Place& place) {
        return locationBlock(stringRecord("mName", QString::fromUtf8(place.name)) + cardinalRecord("mAttr", 0)
                + positionRecord(place.latitude, place.longitude),
            3);
    };
    HandleSpec line;
    QList<QPointF> road = winding(grimselLoop[0], grimselLoop[1], 40) + winding(grimselLoop[1], grimselLoop[2], 20);
    road.append({ grimselLoop[2].latitude, grimselLoop[2].longitude });
    for (const QPointF& point : std::as_const(road))
        line.points.append(routePoint(0, point.x(), point.y(), QByteArray()));
    line.pointCount = static_cast<quint16>(road.size());
    return tripFile({ stringRecord("mTripName", QStringLiteral("Grimsel")), boolRecord("mImported", 0),
        locationsRecord({ via(grimselLoop[0]), via(grimselLoop[1]), via(grimselLoop[2]) }),
        allRoutesRecord({ routeHandle(line) }) });
}

// The first shown item whose object name starts with `prefix`.
QQuickItem* findShownPrefixed(QQuickWindow* window, const QString& prefix)
{
    QList<QQuickItem*> pending { rootItem(window) };
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName().startsWith(prefix) && isShown(item))
            return item;
        pending += item->childItems();
    }
    return nullptr;
}

// How many pixels of the map look like a drawn line: strongly blue or purple, unlike the
// background, the graticule and the panels.
int linePixels(QQuickWindow* window, const QImage& image)
{
    QQuickItem* canvas = findShownItem(window, QStringLiteral("mapCanvas"));
    if (!canvas)
        return -1;
    const QRect map = sceneRect(canvas).toRect().intersected(image.rect());
    int count = 0;
    for (int y = map.top(); y <= map.bottom(); ++y) {
        for (int x = map.left(); x <= map.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 170 && c.blue() - c.green() > 60 && c.red() < 190)
                ++count;
        }
    }
    return count;
}

} // namespace

class AppScreenshotsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<SimulatedNavigator> m_navigator;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
    wl::MapViewModel* m_map = nullptr;
    wl::MapCanvas* m_canvas = nullptr;

    void chooseArea(const QString& area)
    {
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("areaRow_") + area)));
        click(m_window, findItem(m_window, QStringLiteral("areaRow_") + area));
    }

    // Saves the state once the map has settled, after checking that it shows lines and keeps
    // its room beside the details.
    void shoot(const QString& state, bool withLines)
    {
        QTRY_VERIFY(!m_canvas->isAnimating());
        // The details slide in; the map is still while they do.
        QTest::qWait(500);
        QTRY_VERIFY(!m_canvas->isAnimating());
        QVERIFY(QQuickTest::qWaitForPolish(m_window));
        const QImage image = m_window->grabWindow();
        if (withLines)
            QVERIFY2(linePixels(m_window, image) > 150, qPrintable(state + QStringLiteral(": no line on the map")));
        verifyMapKeepsItsRoom(m_window, state);
        saveScreenshot(m_window, QStringLiteral("app-") + state);
    }

private slots:
    void initTestCase()
    {
        useWindowHome(m_home);
        m_navigator = std::make_unique<SimulatedNavigator>();
        m_navigator->addFile(QStringLiteral(".System/Trips/Grimsel.trip"), grimselTrip());
        m_navigator->addFile(QStringLiteral("GPX/Current.gpx"), currentGPX());
        m_navigator->addFile(QStringLiteral("GPX/CurrentTrackLog.gpx"), trackLog());
        m_navigator->addFile(QStringLiteral("Vehicle/Tourer.srf"), drawnIcon(QColor(200, 40, 30)));
        m_navigator->addFile(
            QStringLiteral("POI/Cafés.gpi"), readFile(fixturePath(QStringLiteral("gpi/two-waypoints~hand.gpi"))));
        m_navigator->addFile(
            QStringLiteral("Themes/Map/Alpine.kmtf"), readFile(fixturePath(QStringLiteral("themes/extras~hand.kmtf"))));
        {
            QTemporaryDir folder;
            const QString database = folder.filePath(QStringLiteral("Explore.db"));
            buildDatabase(database, exploreDatabaseSql());
            m_navigator->addFile(QStringLiteral(".System/SQLite/Explore.db"), readFile(database));
        }
        m_navigator->activate();

        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = wl::test::openMainWindow(*m_engine);
        QVERIFY(m_window);
        m_map = m_window->findChild<wl::MapViewModel*>(QStringLiteral("mapViewModel"));
        QVERIFY(m_map);
        auto* sourceBox = m_window->findChild<wl::SourceBoxViewModel*>(QStringLiteral("sourceBoxViewModel"));
        QVERIFY(sourceBox);
        saveScreenshot(m_window, QStringLiteral("app-empty"));
        sourceBox->setSelectedMode(wl::TripLoadingMode::mtp);
        click(m_window, findItem(m_window, QStringLiteral("loadButton")));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(m_window, QStringLiteral("tripRow_Grimsel"))), 30000);
        m_canvas = qobject_cast<wl::MapCanvas*>(findShownItem(m_window, QStringLiteral("mapCanvas")));
        QVERIFY(m_canvas);
    }
    void cleanupTestCase()
    {
        m_engine.reset();
        m_navigator.reset();
    }

    void trips()
    {
        chooseArea(QStringLiteral("trips"));
        click(m_window, findItem(m_window, QStringLiteral("tripRow_Grimsel")));
        QTRY_VERIFY(m_map->routePolyline());
        QTRY_COMPARE(findShownItem(m_window, QStringLiteral("tripDetailOverlay"))->opacity(), 1.0);
        shoot(QStringLiteral("trip"), true);

        // Looked at elsewhere, then fitted again.
        QQuickItem* canvas = m_canvas;
        const QPointF from = canvas->mapToScene(QPointF(canvas->width() / 3, canvas->height() * 0.7));
        QTest::mousePress(m_window, Qt::LeftButton, {}, from.toPoint());
        QTest::mouseMove(m_window, (from + QPointF(60, -40)).toPoint());
        QTest::mouseMove(m_window, (from + QPointF(120, -80)).toPoint());
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, (from + QPointF(120, -80)).toPoint());
        click(m_window, findShownItem(m_window, QStringLiteral("fitToContentButton")));
        shoot(QStringLiteral("trip-fitted"), true);
    }

    void routes()
    {
        chooseArea(QStringLiteral("routes"));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(m_window, QStringLiteral("routeRow_Grimsel Loop"))), 15000);
        shoot(QStringLiteral("routes"), false);
        click(m_window, findItem(m_window, QStringLiteral("routeRow_Grimsel Loop")));
        QTRY_VERIFY(!m_map->explorePolylines().isEmpty());
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("routeDetailOverlay"))));
        shoot(QStringLiteral("route"), true);
    }

    void waypoints()
    {
        chooseArea(QStringLiteral("waypoints"));
        QTRY_VERIFY_WITH_TIMEOUT(m_map->allWaypoints() && m_map->allWaypoints()->size() == 3, 15000);
        shoot(QStringLiteral("waypoints"), false);
    }

    void trackLogs()
    {
        chooseArea(QStringLiteral("trackLogs"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("trackLogSessionRow")), 15000);
        click(m_window, findShownItem(m_window, QStringLiteral("trackLogSessionRow")));
        QTRY_VERIFY(m_map->trackLogPolyline());
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("trackLogDetailPanel"))));
        shoot(QStringLiteral("tracklog"), true);
    }

    void explore()
    {
        chooseArea(QStringLiteral("explore"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("exploreCollectionRow_Alps")), 30000);
        shoot(QStringLiteral("explore"), false);
        click(m_window, findShownItem(m_window, QStringLiteral("exploreCollectionRow_Alps")));
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("exploreItemRow_Ride 10")));
        click(m_window, findShownItem(m_window, QStringLiteral("exploreItemRow_Ride 10")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("exploreTrackDetailPanel")), 15000);
        shoot(QStringLiteral("explore-track"), false);
        click(m_window, findShownItem(m_window, QStringLiteral("exploreItemRow_Ride")));
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("exploreRoutePointTable")));
        shoot(QStringLiteral("explore-route"), false);
    }

    void poi()
    {
        chooseArea(QStringLiteral("poi"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("poiFileRow_Cafés")), 20000);
        shoot(QStringLiteral("poi"), false);
        click(m_window, findShownItem(m_window, QStringLiteral("poiFileRow_Cafés")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownPrefixed(m_window, QStringLiteral("poiWaypointRow_")), 20000);
        shoot(QStringLiteral("poi-file"), false);
        click(m_window, findShownPrefixed(m_window, QStringLiteral("poiWaypointRow_")));
        shoot(QStringLiteral("poi-waypoint"), false);
    }

    void themes()
    {
        chooseArea(QStringLiteral("themes"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("themeRow_Alpine")), 20000);
        click(m_window, findShownItem(m_window, QStringLiteral("themeRow_Alpine")));
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("themeDetailColumn")));
        shoot(QStringLiteral("theme"), false);
    }

    void vehicles()
    {
        chooseArea(QStringLiteral("vehicles"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("vehicleRow_Tourer")), 20000);
        shoot(QStringLiteral("vehicles"), false);
        click(m_window, findShownItem(m_window, QStringLiteral("vehicleRow_Tourer")));
        QTRY_VERIFY_WITH_TIMEOUT(!isShown(findItem(m_window, QStringLiteral("vehicleDetailPlaceholder"))), 15000);
        QTest::qWait(1000);
        shoot(QStringLiteral("vehicle"), false);
    }

    void fileManager()
    {
        chooseArea(QStringLiteral("fileManager"));
        QTest::qWait(2000);
        shoot(QStringLiteral("file-manager"), false);
    }

    // The library's five areas; a GPX file put into the library is previewed on the map.
    void library()
    {
        auto* gpxFiles = m_window->findChild<wl::LibraryGPXFilesViewModel*>(QStringLiteral("libraryGPXFilesViewModel"));
        QVERIFY(gpxFiles);
        QVERIFY(QDir().mkpath(gpxFiles->rootPath()));
        writeFile(gpxFiles->rootPath() + QStringLiteral("/Alps.gpx"), currentGPX());
        for (const char* area : { "gpxFiles", "poi", "themes", "vehicles", "symbols" }) {
            const QString name = QString::fromLatin1(area);
            QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("libraryRow_") + name)));
            click(m_window, findItem(m_window, QStringLiteral("libraryRow_") + name));
            QTest::qWait(1000);
            // The file put into the library is previewed once the area lists it.
            if (name == QLatin1String("gpxFiles")
                && QTest::qWaitFor(
                    [this] { return findShownItem(m_window, QStringLiteral("libraryGPXRow_Alps")) != nullptr; }, 10000)) {
                click(m_window, findShownItem(m_window, QStringLiteral("libraryGPXRow_Alps")));
                QTest::qWait(1000);
            }
            verifyMapKeepsItsRoom(m_window, QStringLiteral("library-") + name);
            saveScreenshot(m_window, QStringLiteral("app-library-") + name);
        }
    }

    // The sheets of the main window a rider opens from its menu and sidebar.
    void sheets()
    {
        QObject* contentView = m_window->findChild<QObject*>(QStringLiteral("contentView"));
        QVERIFY(contentView);
        chooseArea(QStringLiteral("trips"));
        QVERIFY(QMetaObject::invokeMethod(contentView, "showDeviceSnapshot"));
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("snapshotSelectionForm")));
        QTest::qWait(500);
        saveScreenshot(m_window, QStringLiteral("app-sheet-device-snapshot"));
        contentView->setProperty("showDeviceSnapshotSheet", false);
        QTRY_VERIFY(!findShownItem(m_window, QStringLiteral("snapshotSelectionForm")));

        contentView->setProperty("showExtendedFeaturesSheet", true);
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("extendedFeaturesScroll")));
        QTest::qWait(500);
        saveScreenshot(m_window, QStringLiteral("app-sheet-extended-features"));
        contentView->setProperty("showExtendedFeaturesSheet", false);
        QTRY_VERIFY(!findShownItem(m_window, QStringLiteral("extendedFeaturesScroll")));
    }

    // The extra windows: the GPX import (or the sheet that prepares the navigator for it),
    // "Generate POI File", "Create Vehicle" and the settings, each as it opens.
    void extraWindows()
    {
        auto* windows = m_window->findChild<wl::WindowManager*>(QStringLiteral("windowManager"));
        QVERIFY(windows);
        click(m_window, findItem(m_window, QStringLiteral("gpxImportButton")));
        QTest::qWait(2000);
        if (QQuickWindow* wizard = windows->window(QStringLiteral("gpx-import-wizard"));
            wizard && wizard->isVisible()) {
            saveScreenshot(wizard, QStringLiteral("app-window-gpx-import"));
            wizard->close();
        } else {
            saveScreenshot(m_window, QStringLiteral("app-sheet-prepare-device"));
            QTest::keyClick(m_window, Qt::Key_Escape);
        }
        const struct {
            const char* id;
            const char* shot;
        } extra[] = { { "generate-poi-window", "app-window-generate-poi" },
            { "vehicle-creation", "app-window-create-vehicle" }, { "settings", "app-window-settings" } };
        for (const auto& window : extra) {
            const QString id = QString::fromLatin1(window.id);
            if (!windows->isRegistered(id))
                continue;
            QVERIFY(windows->openWindow(id));
            QQuickWindow* opened = windows->window(id);
            QVERIFY(opened);
            QVERIFY(QTest::qWaitForWindowExposed(opened));
            QTest::qWait(1000);
            saveScreenshot(opened, QString::fromLatin1(window.shot));
            opened->close();
        }
    }
};

int main(int argc, char** argv)
{
    wl::test::prepareEnvironment();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    AppScreenshotsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AppScreenshots.moc"
