/*
 * Drives the Track Logs area in a real QML window and checks both what the items show and what the
 * view models hold. A test first puts a GPX file on a temporary volume, then calls open(), which
 * loads that volume, builds the models and the harness window over them, and tells the controller
 * that the area is shown. From there the tests click and drag at scene positions, find items by
 * name, and wait with the QTRY macros wherever loading or delegate creation takes turns of the
 * event loop. The panel and the toolbar title sit in Loaders tied to the selection, so they exist
 * only while a session is selected. Models, engine and window are built anew for each test run and
 * torn down in dependency order.
 */
#include "platform/SettingsKeys.h"
#include "screens/map/MapViewModel.h"
#include "screens/tracklogs/TrackLogPanelViewModel.h"
#include "screens/tracklogs/TrackLogProfileView.h"
#include "screens/tracklogs/TrackLogsAreaController.h"
#include "screens/tracklogs/TrackLogsViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/screens/trips/TripListFixture.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using namespace wl;
using namespace wl::test;

namespace {

// The Track Logs area as the main window lays it out: the session list in the content
// column, the map of the detail column with the track profile panel over it and the
// session's title in the toolbar while a session is selected.
const QByteArray harness = R"(
import QtQuick
import QtQuick.Controls
import Wanderloom.Map
import Wanderloom.TrackLogs

ApplicationWindow {
    id: root
    required property TrackLogsAreaController controller
    readonly property TrackLogsViewModel trackLogs: controller.trackLogs
    readonly property TrackLogPanelViewModel panel: controller.panel
    required property MapViewModel map
    width: 1100
    height: 640
    visible: true

    header: ToolBar {
        Loader {
            anchors.centerIn: parent
            active: root.trackLogs.hasSelection
            sourceComponent: TrackSessionTitleView {
                viewModel: root.trackLogs
            }
        }
    }
    TrackLogsArea {
        x: 0
        width: 320
        height: parent.height
        controller: root.controller
    }
    MapContainerView {
        id: mapView
        x: 320
        width: parent.width - 320
        height: parent.height
        viewModel: root.map
        panelAreas: panelLoader.item ? panelLoader.item.coveredAreas : []
    }
    Loader {
        id: panelLoader
        parent: mapView
        anchors.fill: parent
        z: 10
        active: root.trackLogs.hasSelection
        sourceComponent: TrackLogDetailPanel {
            panel: root.panel
        }
    }
}
)";

// An item that is not shown yields a marker text instead of a null dereference, so a comparison
// fails with a readable value and "not there" stays distinct from "there but empty".
QString textOf(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findShownItem(window, name);
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Gathers the matches under the window's root item; callers that care about visibility still
// filter the result with isShown().
QList<QQuickItem*> itemsNamed(QQuickWindow* window, const QString& name)
{
    QList<QQuickItem*> found;
    collectItems(rootItem(window), name, found);
    return found;
}

} // namespace

class TrackLogsScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TripListFixture> f;
    // The directory that plays the device's volume; it starts empty, and its files have to be in
    // place before open() loads it.
    std::unique_ptr<QTemporaryDir> m_volume;
    // Built on a raw pointer to the fixture's settings, so it has to go before f does.
    std::unique_ptr<MapViewModel> m_map;
    std::unique_ptr<TrackLogsAreaController> m_controller;
    // Borrowed from m_controller, like m_panel: set in open(), null before it, and cleared in
    // cleanup() before the controller is destroyed.
    TrackLogsViewModel* m_trackLogs = nullptr;
    TrackLogPanelViewModel* m_panel = nullptr;
    // Has to outlive m_window, whose QML objects and bindings run in this engine.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    // Loads the volume as the window's source and opens the area over it.
    QQuickWindow* open()
    {
        // A failed load ends here with null, which the tests catch with QVERIFY(window); the
        // members not yet built stay null and cleanup() copes with that.
        if (!f->load([this] { f->viewModel->loadVolume(QUrl::fromLocalFile(m_volume->path())); }))
            return nullptr;
        // Points the map tiles at the local machine, so the test does not depend on a tile server.
        // Written before the map model is created from the same settings.
        f->device.settings->setValue(
            SettingsKeys::mapTileUrlTemplate, QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
        m_map = std::make_unique<MapViewModel>(f->device.settings.get());
        // Without camera animation the map does not glide to a new view, so positions and pixels
        // can be measured without waiting for a flight to end.
        m_map->setAnimateCamera(false);
        m_controller = std::make_unique<TrackLogsAreaController>();
        // The trip list is the controller's way to the loaded volume; no path is handed to it
        // here.
        m_controller->setTripList(f->viewModel.get());
        m_controller->setMapViewModel(m_map.get());
        m_trackLogs = m_controller->trackLogs();
        m_panel = m_controller->panel();
        m_engine = std::make_unique<QQmlEngine>();
        // Lets the engine find the modules imported by the harness among the resources built into
        // the program.
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(m_engine.get());
        // Inline data compiles at once, so errors in the harness can be checked on the next line
        // without waiting for a status change.
        component.setData(harness, QUrl());
        if (component.isError()) {
            qWarning() << component.errors();
            return nullptr;
        }
        // Both are required properties of the harness root, so they must be given at creation;
        // setting them afterwards would be too late and creation would fail.
        QObject* created = component.createWithInitialProperties(
            { { QStringLiteral("controller"), QVariant::fromValue(m_controller.get()) },
                { QStringLiteral("map"), QVariant::fromValue(m_map.get()) } });
        if (!created)
            qWarning() << component.errors();
        // The caller owns an object made by a component, hence the unique_ptr. If creation failed,
        // the cast gives null and open() returns null.
        m_window.reset(qobject_cast<QQuickWindow*>(created));
        // As the window does when it shows the area: the area loads its sessions.
        m_controller->setShown(true);
        return m_window.get();
    }

    // Stores the fixture under the one name used for the track log, whatever the fixture itself is
    // called. Call it before open(); the GPX folder does not exist on a fresh volume and is made
    // first.
    void addTrackLog(const QString& fixtureName)
    {
        const QString path = m_volume->filePath(QStringLiteral("GPX/CurrentTrackLog.gpx"));
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, readFile(fixturePath(QStringLiteral("gpx/") + fixtureName)));
    }

private slots:
    // Runs once before the first test, whereas init() and cleanup() run around each test function
    // and each data row.
    void initTestCase()
    {
        wl::test::failOnWarnings();
        useOfflineWindowSettings();
        prepareEnvironment();
    }
    void init()
    {
        f = std::make_unique<TripListFixture>();
        m_volume = std::make_unique<QTemporaryDir>();
    }
    // Takes things down from user to used: the window before its engine, both before the models
    // that the bindings read, the map model before the fixture that owns its settings, and the
    // volume last.
    void cleanup()
    {
        m_window.reset();
        m_engine.reset();
        m_panel = nullptr;
        m_trackLogs = nullptr;
        m_controller.reset();
        m_map.reset();
        f.reset();
        m_volume.reset();
    }

    // Shown, the area loads the volume's track log; a session chosen in the list is drawn on
    // the map with its profile; the chart and the slider move the readout and the marker;
    // the title's close button takes it all away again.
    void sessionProfileAndScrubbing()
    {
        addTrackLog(QStringLiteral("tracklog-navigator~hand.gpx"));
        QQuickWindow* window = open();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(m_trackLogs->loadStateText(), QStringLiteral("loaded"));
        // Loaded sessions do not mean finished delegates, so the rows are awaited separately.
        QTRY_COMPARE(itemsNamed(window, QStringLiteral("trackLogSessionRow")).size(), 2);
        QCOMPARE(textOf(window, QStringLiteral("trackLogSessionTitle")), QStringLiteral("Morning Ride"));
        QCOMPARE(textOf(window, QStringLiteral("trackLogSessionDistance")), QStringLiteral("334 m"));
        QVERIFY(!isShown(findItem(window, QStringLiteral("trackLogDetailPanel"))));
        saveScreenshot(window, QStringLiteral("tracklogs-list"));

        click(window, itemsNamed(window, QStringLiteral("trackLogSessionRow")).constFirst());
        QTRY_VERIFY(m_trackLogs->hasSelection());
        QCOMPARE(m_trackLogs->selectedRow(), 0);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("trackLogDetailPanel"))));
        QCOMPARE(textOf(window, QStringLiteral("trackSessionTitleText")), QStringLiteral("Morning Ride"));
        QCOMPARE(textOf(window, QStringLiteral("trackSessionTitleDuration")), QStringLiteral("1 min"));
        QVERIFY(m_map->trackLogPolyline());
        // One vertex for each of the session's four points.
        QCOMPARE(m_map->trackLogPolyline()->size(), 4);
        QCOMPARE(textOf(window, QStringLiteral("trackSliderEnd")), QStringLiteral("334 m"));
        QCOMPARE(textOf(window, QStringLiteral("trackSliderStart")), QStringLiteral("0 km"));
        QCOMPARE(itemsNamed(window, QStringLiteral("trackStatisticCard")).size(), 5);
        // These pointers are kept and read again after each scrub; they hold as long as the panel
        // stays loaded, that is, until the session is closed.
        const QList<QQuickItem*> chips = itemsNamed(window, QStringLiteral("trackValueChipText"));
        QCOMPARE(chips.size(), 3);
        // Before any scrubbing there is no position to report, so the chips show a dash and the
        // map has no marker.
        for (QQuickItem* chip : chips)
            QCOMPARE(chip->property("text").toString(), QStringLiteral("\u2014"));
        QVERIFY(!m_map->trackLogPositionMarker());
        saveScreenshot(window, QStringLiteral("tracklogs-session"));

        // A click a third of the way across the chart: about 111 m, the second point.
        auto* chart = qobject_cast<TrackLogProfileView*>(findShownItem(window, QStringLiteral("trackLogProfileView")));
        QVERIFY(chart);
        // The chart's width is used to work out the click position, so the layout has to be
        // settled first.
        QVERIFY(QQuickTest::qWaitForPolish(window));
        const QPointF third = chart->mapToScene(QPointF(chart->width() / 3, chart->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, third.toPoint());
        QTRY_VERIFY(m_map->trackLogPositionMarker());
        // The track is 333.958 m long, so a third is about 111.3 m. The chart is at most 780
        // pixels wide, which makes a pixel 0.43 m or more; the 2 m tolerance absorbs rounding the
        // click to whole pixels.
        QVERIFY(std::fabs(m_panel->sliderDistance() - 333.958 / 3) < 2);
        // The marker sits on a recorded point and is not interpolated: a click even 0.2 m off
        // would otherwise shift the longitude in the sixth decimal and fail this comparison.
        QCOMPARE(m_map->trackLogPositionMarker()->coordinate.longitude, 0.001);
        QCOMPARE(m_map->trackLogPositionMarker()->course, std::optional<double>(91.0));
        // The chart's cursor and the panel's slider share one distance, whichever of them was
        // moved.
        QCOMPARE(chart->currentDistance(), m_panel->sliderDistance());
        QCOMPARE(chips[0]->property("text").toString(), QStringLiteral("72 km/h"));
        QCOMPARE(chips[1]->property("text").toString(), QStringLiteral("30.0\u00B0"));
        QCOMPARE(chips[2]->property("text").toString(), QStringLiteral("140 m"));

        // The slider dragged to its right end: the last point.
        QQuickItem* slider = findShownItem(window, QStringLiteral("trackDistanceSlider"));
        QVERIFY(slider);
        // Where the current value lies on the slider: left padding plus the fraction travelled
        // times the usable width. With a padding of 10, a fraction of 1/3 and a usable width of
        // 600 that is x = 210.
        const QPointF handle = slider->mapToScene(QPointF(slider->property("leftPadding").toDouble()
                + slider->property("visualPosition").toDouble() * slider->property("availableWidth").toDouble(),
            slider->height() / 2));
        // Aims 20 pixels beyond the right edge, so the value is held at its maximum regardless of
        // padding or rounding.
        const QPointF end = slider->mapToScene(QPointF(slider->width() + 20, slider->height() / 2));
        QTest::mousePress(window, Qt::LeftButton, {}, handle.toPoint());
        // A stop halfway makes the gesture a drag with several moves instead of a single jump.
        QTest::mouseMove(window, ((handle + end) / 2).toPoint());
        QTest::mouseMove(window, end.toPoint());
        QTest::mouseRelease(window, Qt::LeftButton, {}, end.toPoint());
        QTRY_COMPARE(m_map->trackLogPositionMarker()->coordinate.longitude, 0.003);
        QVERIFY(std::fabs(m_panel->sliderDistance() - 333.958) < 0.5);
        QCOMPARE(chips[1]->property("text").toString(), QStringLiteral("40.0\u00B0"));
        QTRY_VERIFY(chart->cursorX() > chart->width() - 1);

        // Set on the model, not through the picker, to show that the chart and the picker both
        // follow it; the picker turns the mode's key into its label.
        m_panel->setProfileModeText(QStringLiteral("lean"));
        QCOMPARE(chart->modeText(), QStringLiteral("lean"));
        QCOMPARE(findShownItem(window, QStringLiteral("trackProfileModePicker"))->property("currentText").toString(),
            QStringLiteral("Lean Angle"));
        m_panel->scrub(150);
        saveScreenshot(window, QStringLiteral("tracklogs-scrubbed-lean"));

        // Closing clears the selection, which unloads the panel and removes line and marker from
        // the map. The chart, slider and chip pointers belong to that panel and must not be used
        // after this.
        click(window, findShownItem(window, QStringLiteral("trackSessionCloseButton")));
        QTRY_VERIFY(!m_trackLogs->hasSelection());
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("trackLogDetailPanel"))));
        QVERIFY(!m_map->trackLogPolyline());
        QVERIFY(!m_map->trackLogPositionMarker());
    }

    // The five extremes of a short ride lie close together: their value titles are put on
    // other sides of their markers or hidden, never printed over one another or under the
    // panel; the scale bar sits above the profile card, on the map.
    void valueTitlesAndScaleBarKeepClearOfEachOtherAndThePanel()
    {
        addTrackLog(QStringLiteral("tracklog-navigator~hand.gpx"));
        QQuickWindow* window = open();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(itemsNamed(window, QStringLiteral("trackLogSessionRow")).size(), 2);
        click(window, itemsNamed(window, QStringLiteral("trackLogSessionRow")).constFirst());
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("trackLogDetailPanel"))));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        // Tests that annotations are present before asking for their number, since the list may
        // not be set yet.
        QTRY_VERIFY(m_map->trackLogAnnotations() && m_map->trackLogAnnotations()->size() >= 4);

        QQuickItem* card = findShownItem(window, QStringLiteral("trackProfileCard"));
        QQuickItem* readout = findShownItem(window, QStringLiteral("trackReadoutBar"));
        QQuickItem* canvas = findShownItem(window, QStringLiteral("mapCanvas"));
        QVERIFY(card && readout && canvas);
        // The rectangles are all in scene coordinates, so items with different parents can be
        // compared directly.
        const QRectF cardRect = sceneRect(card);
        const QRectF readoutRect = sceneRect(readout);
        const QRectF mapRect = sceneRect(canvas);
        // The clearance follows from the panel's covered areas; until it is above zero the scale
        // bar has not yet been told to make room.
        QTRY_VERIFY(canvas->property("bottomLeftClearance").toDouble() > 0);
        // The markers' delegates come over several turns of the event loop.
        const auto shownTitles = [&] {
            QList<QRectF> shown;
            for (QQuickItem* title : itemsNamed(window, QStringLiteral("markerTitle"))) {
                // A title hidden for lack of room takes up no space and so must not count as an
                // overlap.
                if (isShown(title) && !title->property("text").toString().isEmpty())
                    shown.append(sceneRect(title));
            }
            return shown;
        };
        // At least two titles are needed, or the pairwise check below would pass without comparing
        // anything.
        QTRY_VERIFY2(shownTitles().size() >= 2, qPrintable(QString::number(shownTitles().size())));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        // Measured again after the polish, because titles may still move while the layout settles.
        const QList<QRectF> titles = shownTitles();
        for (qsizetype i = 0; i < titles.size(); ++i) {
            QVERIFY(mapRect.contains(titles[i]));
            QVERIFY(!titles[i].intersects(cardRect));
            QVERIFY(!titles[i].intersects(readoutRect));
            // Starting at i + 1 compares each pair once: three titles give 0-1, 0-2 and 1-2.
            // Rectangles that merely touch do not intersect.
            for (qsizetype j = i + 1; j < titles.size(); ++j)
                QVERIFY2(!titles[i].intersects(titles[j]), qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
        }

        // The scale bar: above the card, drawn dark on the light map with the map around it.
        QQuickItem* bar = findShownItem(window, QStringLiteral("scaleBar"));
        QVERIFY(bar);
        const QRectF barRect = sceneRect(bar);
        // Scene y grows downwards, so a bottom edge no greater than the card's top means the bar
        // is above the card.
        QVERIFY2(barRect.bottom() <= cardRect.top(), qPrintable(QString::number(barRect.bottom())));
        const QImage image = window->grabWindow();
        saveScreenshot(window, QStringLiteral("tracklogs-titles-and-scale"));
        // Lightness runs from 0 for black to 255 for white. Scene positions are used as image
        // pixels, which agree at a device pixel ratio of 1.
        const auto lightness = [&](QPointF at) { return image.pixelColor(at.toPoint()).lightness(); };
        const QPointF onBar(barRect.left() + 4, barRect.center().y());
        // Four pixels below the bar the map itself must show. The gap between the limits, 110 and
        // 170, leaves room for shades that are neither clearly bar nor clearly map.
        const QPointF belowBar(barRect.left() + 4, barRect.bottom() + 4);
        QVERIFY2(lightness(onBar) < 110, qPrintable(image.pixelColor(onBar.toPoint()).name()));
        QVERIFY2(lightness(belowBar) > 170, qPrintable(image.pixelColor(belowBar.toPoint()).name()));
    }

    // Each row is a separate run of emptyStates() with its own volume, so no track log carries
    // over from the row before.
    void emptyStates_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("missing") << ""
                                 << "File Not Found"
                                 << "CurrentTrackLog.gpx was not found on the device.\nRecord a ride on the device to "
                                    "create track logs."
                                 << "tracklogs-missing";
        QTest::newRow("empty") << "tracklog-empty~hand.gpx"
                               << "No Track Logs"
                               << "CurrentTrackLog.gpx contains no track sessions."
                               << "tracklogs-empty";
        QTest::newRow("damaged") << "tracklog-damaged~hand.gpx"
                                 << "Error"
                                 << ""
                                 << "tracklogs-error";
    }
    // Without sessions the column says why; an error shows the model's message as it is.
    void emptyStates()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, screenshot);
        // An empty name writes no file at all, leaving the volume without a track log.
        if (!fixtureName.isEmpty())
            addTrackLog(fixtureName);
        QQuickWindow* window = open();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Any state but idle will do here, as the rows end in different ones; the title awaited
        // next tells when the load is done.
        QTRY_VERIFY(m_trackLogs->loadStateText() != QStringLiteral("idle"));
        QTRY_COMPARE(textOf(window, QStringLiteral("trackLogsEmptyTitle")), title);
        const QString shown = textOf(window, QStringLiteral("trackLogsEmptyDescription"));
        // A row with no description expects the model's own error message, so the wording is not
        // repeated in the test.
        QCOMPARE(shown, description.isEmpty() ? m_trackLogs->errorMessage() : description);
        // Needed as well as the comparison: an empty message shown as an empty text would match.
        QVERIFY(!shown.isEmpty());
        QVERIFY(!isShown(findItem(window, QStringLiteral("trackLogSessionList"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("trackLogsLoadingCover"))));
        saveScreenshot(window, screenshot);
    }
};

// The test class is declared in this source file, so its moc output has to be included after it
// for the slots to be found and the program to link.
QTEST_MAIN(TrackLogsScreenTest)
#include "tst_TrackLogsScreen.moc"
