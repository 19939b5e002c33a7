// The main window as a rider finds it, against a sample simulated navigator (a zumo XT2 with a
// trip, two routes and waypoints in its Current.gpx, a ride in its track log, an Explore
// database, a POI file, a map theme and a vehicle icon) and a library holding a GPX file, a
// POI file, a theme and a vehicle: each state of every device area and library area, and each
// sheet and extra window a rider opens, is reached by clicks, filled with real content and
// saved as screenshots/app-<state>.png once drawn; the map states are checked to show their
// lines. scripts/screenshots.sh runs it under Xvfb for anyone who wants to look at the screens.
#include "app/GPXImportLauncher.h"
#include "app/GeneratePOILauncher.h"
#include "app/SourceBoxViewModel.h"
#include "app/WindowManager.h"
#include "formats/trip/ReferenceTripManager.h"
#include "model/ExtractedDeviceData.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/filemanager/FileManagerViewModel.h"
#include "screens/library/LibraryGPXFilesViewModel.h"
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"
#include "screens/map/MapCanvas.h"
#include "screens/map/MapViewModel.h"
#include "screens/themes/LibraryThemesAreaViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "screens/vehicles/LibraryVehiclesAreaViewModel.h"
#include "screens/vehicles/VehicleCreationViewModel.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/screens/explore/ExploreNavigator.h"
#include "tests/screens/filemanager/FileManagerCells.h"
#include "tests/screens/vehicles/DrawnVehicleIcon.h"
#include "tests/formats/trip/TripFixtureBuilder.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/vehicles/SharedFixtures.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <atomic>
#include <cmath>
#include <memory>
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

// The popup (sheet, alert, menu) that shows `item`; null when it is in none.
QObject* popupOf(QQuickItem* item)
{
    for (QQuickItem* up = item; up; up = up->parentItem()) {
        if (up->inherits("QQuickPopupItem"))
            return up->parent();
    }
    return nullptr;
}

// True while an image of the window is still being read.
bool imagesLoading(QQuickWindow* window)
{
    QList<QQuickItem*> pending { rootItem(window) };
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        // QQuickImageBase::Loading
        if (item->inherits("QQuickImageBase") && item->property("status").toInt() == 2)
            return true;
        pending += item->childItems();
    }
    return false;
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
    wl::WindowManager* m_windows = nullptr;

    template <typename T> T* part(const char* name) { return m_window->findChild<T*>(QString::fromLatin1(name)); }

    void chooseArea(const QString& area)
    {
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("areaRow_") + area)));
        click(m_window, findItem(m_window, QStringLiteral("areaRow_") + area));
    }

    void chooseLibraryArea(const QString& area)
    {
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("libraryRow_") + area)));
        click(m_window, findItem(m_window, QStringLiteral("libraryRow_") + area));
    }

    // Waits until the window shows what it will go on showing: its images read, its layout
    // polished, and two frames in a row drawn alike (slides, fades and the map's flights over).
    // Text carets do not blink in this run (see main), so a focused field keeps still too.
    void waitUntilDrawn(QQuickWindow* window, const QString& state)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(
            !imagesLoading(window), qPrintable(state + QStringLiteral(": images still loading")), 20000);
        QImage last;
        for (int frame = 0; frame < 300; ++frame) {
            QVERIFY(QQuickTest::qWaitForPolish(window));
            // The render thread says a frame was swapped, maybe while this thread already goes
            // on: the count it adds to is shared with the connection, not kept on this stack.
            const auto swapped = std::make_shared<std::atomic_int>(0);
            const QMetaObject::Connection counting = connect(
                window, &QQuickWindow::frameSwapped, window, [swapped] { ++*swapped; }, Qt::DirectConnection);
            window->update();
            QTRY_VERIFY2_WITH_TIMEOUT(*swapped > 0, qPrintable(state + QStringLiteral(": no frame drawn")), 10000);
            disconnect(counting);
            const QImage image = window->grabWindow();
            QVERIFY(!image.isNull());
            if (image == last)
                return;
            last = image;
        }
        QFAIL(qPrintable(state + QStringLiteral(": the window never stood still")));
    }

    void shootWindow(QQuickWindow* window, const QString& state)
    {
        waitUntilDrawn(window, state);
        if (QTest::currentTestFailed())
            return;
        saveScreenshot(window, QStringLiteral("app-") + state);
    }

    // A sheet of the main window, once it has opened (its entrance over) and is drawn.
    void shootSheet(const QString& inside, const QString& state)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(findShownItem(m_window, inside), qPrintable(state), 20000);
        QObject* sheet = popupOf(findShownItem(m_window, inside));
        QVERIFY2(sheet, qPrintable(state + QStringLiteral(": not in a sheet")));
        QTRY_VERIFY(sheet->property("opened").toBool());
        shootWindow(m_window, state);
    }

    // Closes a sheet of the main window with its own button and waits until it is gone.
    void closeSheet(const QString& button)
    {
        QQuickItem* item = findShownItem(m_window, button);
        QVERIFY2(item, qPrintable(button));
        QPointer<QObject> sheet = popupOf(item);
        click(m_window, item);
        QTRY_VERIFY(!sheet || !sheet->property("visible").toBool());
    }

    // Saves the state once the map has settled and the window is drawn, after checking that
    // the map shows lines and keeps its room beside the details.
    void shoot(const QString& state, bool withLines)
    {
        QTRY_VERIFY(!m_canvas->isAnimating());
        waitUntilDrawn(m_window, state);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(!m_canvas->isAnimating());
        const QImage image = m_window->grabWindow();
        if (withLines)
            QVERIFY2(linePixels(m_window, image) > 150, qPrintable(state + QStringLiteral(": no line on the map")));
        verifyMapKeepsItsRoom(m_window, state);
        saveScreenshot(m_window, QStringLiteral("app-") + state);
    }

    // Picks `file` in the chooser once the click before has asked it for one.
    static void pick(wl::DialogFileChooser* chooser, const QString& file)
    {
        QVERIFY(chooser);
        QTRY_VERIFY(chooser->isWaiting());
        chooser->accept(QUrl::fromLocalFile(file));
    }

    // "GPX Import" pressed in the sidebar; the wizard's window when it comes, else null (the
    // window then shows the sheet that prepares the navigator first).
    QQuickWindow* pressGPXImport()
    {
        auto* launcher = part<wl::GPXImportLauncher>("gpxImportLauncher");
        if (!launcher)
            return nullptr;
        QSignalSpy presented(launcher, &wl::GPXImportLauncher::wizardPresented);
        click(m_window, findShownItem(m_window, QStringLiteral("gpxImportButton")));
        if (!QTest::qWaitFor([&] { return !presented.isEmpty() || launcher->showAcquireReferenceSheet(); }, 30000))
            return nullptr;
        if (presented.isEmpty())
            return nullptr;
        QQuickWindow* wizard = m_windows->window(wl::gpxImportWizardWindowId);
        return wizard && QTest::qWaitForWindowExposed(wizard) ? wizard : nullptr;
    }

    QQuickWindow* openExtraWindow(const QString& id)
    {
        if (!m_windows->openWindow(id))
            return nullptr;
        QQuickWindow* opened = m_windows->window(id);
        return opened && QTest::qWaitForWindowExposed(opened) ? opened : nullptr;
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        useWindowHome(m_home);
        // Qt Positioning leaves out the position sources that call themselves untestable (the
        // desktop's own, geoclue, among them) in any process QTest runs; a rider's session has
        // it, so the map's controls offer the own location as they do for a rider.
        qunsetenv("QT_QTESTLIB_RUNNING");
        m_navigator = std::make_unique<SimulatedNavigator>();
        m_navigator->addFile(QStringLiteral("Garmin/GarminDevice.xml"),
            readFile(fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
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
        // Wide enough for the details beside the map to show their tables whole.
        m_window = wl::test::openMainWindow(*m_engine, QSize(1600, 1000));
        QVERIFY(m_window);
        m_map = part<wl::MapViewModel>("mapViewModel");
        m_windows = part<wl::WindowManager>("windowManager");
        auto* sourceBox = part<wl::SourceBoxViewModel>("sourceBoxViewModel");
        QVERIFY(m_map && m_windows && sourceBox);
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("mapCanvas")));
        shootWindow(m_window, QStringLiteral("empty"));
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
        // The route points' table whole beside the map, no column cut off at the right.
        QVERIFY(findShownItem(m_window, QStringLiteral("routePointHeader_Hills")));
        QVERIFY(!isShown(findItem(m_window, QStringLiteral("routePointHorizontalScrollBar"))));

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

    // The navigator's POI files, one opened and a waypoint picked; "Import POI file" with a
    // GPI file chosen in the window's open panel.
    void poi()
    {
        chooseArea(QStringLiteral("poi"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("poiFileRow_Cafés")), 20000);
        shoot(QStringLiteral("poi"), false);

        const QString picked = m_home.filePath(QStringLiteral("Alpine Passes.gpi"));
        writeFile(picked, readFile(fixturePath(QStringLiteral("gpi/two-waypoints~hand.gpi"))));
        click(m_window, findShownItem(m_window, QStringLiteral("importPOIFileButton")));
        pick(part<wl::DialogFileChooser>("fileChooser"), picked);
        QTRY_VERIFY_WITH_TIMEOUT(
            shownText(m_window, QStringLiteral("importSheetTitle")).contains(QStringLiteral("Alpine Passes")), 20000);
        shootSheet(QStringLiteral("importCancelButton"), QStringLiteral("sheet-import-poi"));
        closeSheet(QStringLiteral("importCancelButton"));

        click(m_window, findShownItem(m_window, QStringLiteral("poiFileRow_Cafés")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownPrefixed(m_window, QStringLiteral("poiWaypointRow_")), 20000);
        shoot(QStringLiteral("poi-file"), false);
        click(m_window, findShownPrefixed(m_window, QStringLiteral("poiWaypointRow_")));
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("overlayTitle")));
        shoot(QStringLiteral("poi-waypoint"), false);
    }

    // The navigator's theme with its styles, and "Copy Theme".
    void themes()
    {
        chooseArea(QStringLiteral("themes"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("themeRow_Alpine")), 20000);
        click(m_window, findShownItem(m_window, QStringLiteral("themeRow_Alpine")));
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("themeDetailColumn")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("themeCopyButton")), 20000);
        shoot(QStringLiteral("theme"), false);
        click(m_window, findShownItem(m_window, QStringLiteral("themeCopyButton")));
        QTRY_COMPARE(shownText(m_window, QStringLiteral("themeCopyName")), QStringLiteral("Alpine Copy"));
        shootSheet(QStringLiteral("themeCopyConfirm"), QStringLiteral("sheet-copy-theme"));
        closeSheet(QStringLiteral("themeCopyCancel"));
    }

    void vehicles()
    {
        chooseArea(QStringLiteral("vehicles"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("vehicleRow_Tourer")), 20000);
        shoot(QStringLiteral("vehicles"), false);
        click(m_window, findShownItem(m_window, QStringLiteral("vehicleRow_Tourer")));
        QTRY_VERIFY_WITH_TIMEOUT(!isShown(findItem(m_window, QStringLiteral("vehicleDetailPlaceholder"))), 15000);
        shoot(QStringLiteral("vehicle"), false);
    }

    void fileManager()
    {
        chooseArea(QStringLiteral("fileManager"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("cell_0_0")), 20000);
        shoot(QStringLiteral("file-manager"), false);

        // A GPX file of the navigator opened from its folder: the map shows the whole file,
        // its routes' lines drawn in sight.
        auto* files = part<wl::FileManagerViewModel>("fileManagerViewModel");
        QVERIFY(files);
        QVERIFY(doubleClickNameCell(m_window, *files, QStringLiteral("GPX")));
        QVERIFY(doubleClickNameCell(m_window, *files, QStringLiteral("Current.gpx")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("previewRow_0")), 20000);
        QTRY_VERIFY(!m_map->explorePolylines().isEmpty());
        shoot(QStringLiteral("file-manager-preview"), true);
        click(m_window, findShownItem(m_window, QStringLiteral("previewBackButton")));
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("cell_0_0")));
    }

    // The library's areas, each with a file of its own: a GPX file previewed on the map and
    // "Save on Device" for it, a POI file and "Convert to POI Package…", a theme, a vehicle
    // and a symbol imported.
    void library()
    {
        auto* gpxFiles = part<wl::LibraryGPXFilesViewModel>("libraryGPXFilesViewModel");
        auto* poi = part<wl::LibraryPOIAreaViewModel>("libraryPOIAreaViewModel");
        auto* themes = part<wl::LibraryThemesAreaViewModel>("libraryThemesAreaViewModel");
        auto* vehicles = part<wl::LibraryVehiclesAreaViewModel>("libraryVehiclesAreaViewModel");
        QVERIFY(gpxFiles && poi && themes && vehicles);
        for (const QString& root : { gpxFiles->rootPath(), poi->rootPath(), themes->rootPath(), vehicles->rootPath() })
            QVERIFY(QDir().mkpath(root));
        writeFile(gpxFiles->rootPath() + QStringLiteral("/Alps.gpx"), currentGPX());
        writeFile(poi->rootPath() + QStringLiteral("/Cafés.gpi"),
            readFile(fixturePath(QStringLiteral("gpi/two-waypoints~hand.gpi"))));
        writeFile(themes->rootPath() + QStringLiteral("/Alpine.kmtf"),
            readFile(fixturePath(QStringLiteral("themes/extras~hand.kmtf"))));
        writeFile(vehicles->rootPath() + QStringLiteral("/Tourer.srf"), drawnIcon(QColor(30, 90, 200)));

        chooseLibraryArea(QStringLiteral("gpxFiles"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("libraryGPXRow_Alps.gpx")), 20000);
        click(m_window, findShownItem(m_window, QStringLiteral("libraryGPXRow_Alps.gpx")));
        QTRY_VERIFY_WITH_TIMEOUT(m_map->hasContent(), 20000);
        shoot(QStringLiteral("library-gpxFiles"), true);
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("toolbar_librarySaveOnDevice"))
            && findShownItem(m_window, QStringLiteral("toolbar_librarySaveOnDevice"))->isEnabled());
        click(m_window, findShownItem(m_window, QStringLiteral("toolbar_librarySaveOnDevice")));
        shootSheet(QStringLiteral("saveSheetSave"), QStringLiteral("sheet-save-on-device"));
        closeSheet(QStringLiteral("saveSheetCancel"));

        chooseLibraryArea(QStringLiteral("poi"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("libraryPOIRow_Cafés.gpi")), 20000);
        click(m_window, findShownItem(m_window, QStringLiteral("libraryPOIRow_Cafés.gpi")));
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("libraryPOIConvertButton"))
            && findShownItem(m_window, QStringLiteral("libraryPOIConvertButton"))->isEnabled());
        shoot(QStringLiteral("library-poi"), false);
        click(m_window, findShownItem(m_window, QStringLiteral("libraryPOIConvertButton")));
        QTRY_COMPARE(shownText(m_window, QStringLiteral("convertPOITitle")), QStringLiteral("Convert \"Cafés.gpi\""));
        shootSheet(QStringLiteral("convertPOIConfirm"), QStringLiteral("sheet-convert-poi"));
        closeSheet(QStringLiteral("convertPOICancel"));

        chooseLibraryArea(QStringLiteral("themes"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("libraryThemeRow_Alpine.kmtf")), 20000);
        click(m_window, findShownItem(m_window, QStringLiteral("libraryThemeRow_Alpine.kmtf")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("themeDetailColumn")), 20000);
        shoot(QStringLiteral("library-themes"), false);

        chooseLibraryArea(QStringLiteral("vehicles"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("libraryVehicleRow_Tourer.srf")), 20000);
        click(m_window, findShownItem(m_window, QStringLiteral("libraryVehicleRow_Tourer.srf")));
        QTRY_VERIFY_WITH_TIMEOUT(!isShown(findItem(m_window, QStringLiteral("vehicleDetailPlaceholder"))), 20000);
        shoot(QStringLiteral("library-vehicles"), false);

        // A symbol of its own, through "Import Symbol…" with a picture from the open panel.
        chooseLibraryArea(QStringLiteral("symbols"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("importSymbolButton")), 20000);
        click(m_window, findShownItem(m_window, QStringLiteral("importSymbolButton")));
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("symbolDropZone")));
        click(m_window, findShownItem(m_window, QStringLiteral("symbolDropZone")));
        const QString picture = m_home.filePath(QStringLiteral("Fuel stop.png"));
        writeFile(picture, readFile(fixturePath(QStringLiteral("librarysymbols/fuel-stop~hand.png"))));
        pick(part<wl::DialogFileChooser>("fileChooser"), picture);
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("addToLibraryButton"))->isEnabled(), 20000);
        shootSheet(QStringLiteral("addToLibraryButton"), QStringLiteral("sheet-import-symbol"));
        click(m_window, findShownItem(m_window, QStringLiteral("addToLibraryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(m_window, QStringLiteral("symbolCell_Fuel stop")), 20000);
        shoot(QStringLiteral("library-symbols"), false);
    }

    // The sheets of the main window a rider opens from its menu and sidebar.
    void sheets()
    {
        QObject* contentView = part<QObject>("contentView");
        QVERIFY(contentView);
        chooseArea(QStringLiteral("trips"));
        QVERIFY(QMetaObject::invokeMethod(contentView, "showDeviceSnapshot"));
        shootSheet(QStringLiteral("snapshotSelectionForm"), QStringLiteral("sheet-device-snapshot"));
        contentView->setProperty("showDeviceSnapshotSheet", false);
        QTRY_VERIFY(!findShownItem(m_window, QStringLiteral("snapshotSelectionForm")));

        contentView->setProperty("showExtendedFeaturesSheet", true);
        shootSheet(QStringLiteral("extendedFeaturesScroll"), QStringLiteral("sheet-extended-features"));
        contentView->setProperty("showExtendedFeaturesSheet", false);
        QTRY_VERIFY(!findShownItem(m_window, QStringLiteral("extendedFeaturesScroll")));
    }

    // "GPX Import" for a navigator whose data were never taken: the sheet that prepares it
    // first. Once its data are stored, the wizard with a GPX file: its file step with the
    // file's checklist, its data step and its summary.
    void gpxImport()
    {
        auto* launcher = part<wl::GPXImportLauncher>("gpxImportLauncher");
        QVERIFY(launcher);
        QVERIFY(!pressGPXImport());
        QTRY_VERIFY(launcher->showAcquireReferenceSheet());
        shootSheet(QStringLiteral("acquireReferenceCancelButton"), QStringLiteral("sheet-prepare-device"));
        closeSheet(QStringLiteral("acquireReferenceCancelButton"));

        wl::ExtractedDeviceData data;
        data.avoidancesChangedTimeAtSave = 1081000000;
        data.insertProfile(
            { 5, 1005, QStringLiteral("Scout"), 0, QStringLiteral("00112233445566778899AABBCCDDEEFF"), 9, 2 });
        wl::test::awaitTask(wl::ReferenceTripManager::shared().storeDeviceData(data, QStringLiteral("3400000001"),
            QStringLiteral("zumo XT2"), wl::GarminDeviceType::zumoXT2, std::nullopt));
        QQuickWindow* wizard = pressGPXImport();
        QVERIFY(wizard);
        click(wizard, findShownItem(wizard, QStringLiteral("destination_device")));
        const QString file = m_home.filePath(QStringLiteral("Grimsel Loop.gpx"));
        writeFile(file, currentGPX());
        click(wizard, findShownItem(wizard, QStringLiteral("chooseFileButton")));
        pick(wizard->findChild<wl::DialogFileChooser*>(QStringLiteral("wizardFileChooser")), file);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(wizard, QStringLiteral("wizardNextButton"))->isEnabled(), 30000);
        QTRY_VERIFY(findShownItem(wizard, QStringLiteral("analysedDisplay")));
        shootWindow(wizard, QStringLiteral("window-gpx-import"));
        click(wizard, findShownItem(wizard, QStringLiteral("wizardNextButton")));
        QTRY_VERIFY(findShownItem(wizard, QStringLiteral("wizardDataAndPreparationStepView")));
        shootWindow(wizard, QStringLiteral("window-gpx-import-data"));
        click(wizard, findShownItem(wizard, QStringLiteral("wizardNextButton")));
        QTRY_VERIFY(findShownItem(wizard, QStringLiteral("wizardSummaryStepView")));
        shootWindow(wizard, QStringLiteral("window-gpx-import-summary"));
        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }

    // "Generate POI File" with a GPX file chosen: its points in the table.
    void generatePOIWindow()
    {
        QQuickWindow* window = openExtraWindow(wl::generatePOIWindowId);
        QVERIFY(window);
        const QString file = m_home.filePath(QStringLiteral("Grimsel Loop.gpx"));
        writeFile(file, currentGPX());
        click(window, findShownItem(window, QStringLiteral("selectGPXFileButton")));
        pick(window->findChild<wl::DialogFileChooser*>(QStringLiteral("generatePOIFileChooser")), file);
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("entryArea")), 20000);
        shootWindow(window, QStringLiteral("window-generate-poi"));
        window->close();
    }

    // "Create Vehicle" with a 3D model chosen, its frames rendered and a name typed.
    void createVehicleWindow()
    {
        QQuickWindow* window = openExtraWindow(QStringLiteral("vehicle-creation"));
        QVERIFY(window);
        auto* model = window->findChild<wl::VehicleCreationViewModel*>(QStringLiteral("vehicleCreationViewModel"));
        QVERIFY(model);
        click(window, findShownItem(window, QStringLiteral("selectModelButton")));
        pick(window->findChild<wl::DialogFileChooser*>(QStringLiteral("vehicleCreationFileChooser")),
            sharedFixture(QStringLiteral("BoxAnimated.usdz")));
        QTRY_VERIFY_WITH_TIMEOUT(model->hasRenderResult() && !model->isRendering(), 300000);
        QTRY_VERIFY_WITH_TIMEOUT(!model->isPreviewInFlight() && !model->preview2DImage().isNull(), 60000);
        click(window, findShownItem(window, QStringLiteral("vehicleNameField")));
        typeText(window, QStringLiteral("Box Tourer"));
        QTRY_COMPARE(model->vehicleName(), QStringLiteral("Box Tourer"));
        shootWindow(window, QStringLiteral("window-create-vehicle"));
        window->close();
    }

    void settingsWindow()
    {
        QQuickWindow* window = openExtraWindow(QStringLiteral("settings"));
        QVERIFY(window);
        shootWindow(window, QStringLiteral("window-settings"));
        window->close();
    }
};

int main(int argc, char** argv)
{
    wl::test::prepareEnvironment();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    // A still caret: a shot is taken once two frames in a row are drawn alike.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    AppScreenshotsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AppScreenshots.moc"
