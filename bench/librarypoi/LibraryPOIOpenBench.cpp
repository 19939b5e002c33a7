// The library POI area over a GPI file of 50,000 points (written by the application's GPI
// writer): the file opened from its row until its waypoint list and the map with its markers
// are drawn in a window, with the longest time the GUI thread's event loop went without
// turning meanwhile; and the list's search per keystroke.
#include "bench/GuiThread.h"
#include "bench/librarypoi/LargeGPIFile.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "screens/common/SlicedIncubation.h"
#include "screens/librarypoi/LibraryPOIAreaController.h"
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"
#include "screens/librarypoi/POIWaypointFilterModel.h"
#include "screens/map/MapCanvas.h"
#include "screens/map/MapViewModel.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

constexpr int pointCount = wl::bench::largeGPIPointCount;

// The file opened from its row, as the area's screen opens it, until the rider sees the
// result: the waypoint list (its rows sorted by name) and the map with the file's markers,
// both in a window beside each other, with the first frame drawn after the list model was
// filled and the map's markers were all made (the dot of every point, and the delegate of
// every marker in view). Measured: the whole wait, and the longest time the GUI thread's event
// loop went without turning on the way (a 1 ms timer measures the gaps), the list's reset and
// sort and the map's update included, with the CPU time the thread itself spent in its longest
// such gap.
void BM_Open50000PointGPIFile(benchmark::State& state)
{
    QTemporaryDir library;
    wl::bench::writeLargeGPI(library.filePath(QStringLiteral("Large.gpi")));
    // The map's tiles come from a closed port on this machine: the benchmark never reaches
    // the network.
    wl::Settings settings(library.filePath(QStringLiteral("settings.ini")));
    settings.setValue(wl::SettingsKeys::mapTileUrlTemplate, QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    wl::MapViewModel map(&settings);
    map.setAnimateCamera(false);
    wl::LibraryPOIAreaViewModel area(library.path());
    wl::LibraryPOIAreaViewModel* model = &area;
    wl::LibraryPOIAreaController controller(model, nullptr);
    controller.setMapViewModel(&map);
    {
        QEventLoop loop;
        auto listing = [&]() -> QCoro::Task<> {
            co_await model->reload();
            loop.quit();
        };
        QCoro::Task<> listed = listing();
        if (model->allItems().isEmpty())
            loop.exec();
    }
    if (model->allItems().size() != 1) {
        state.SkipWithError("the file was not listed");
        return;
    }
    const QString fileId = model->allItems().constFirst().id();

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Wanderloom.LibraryPOI\nimport Wanderloom.Map\n"
                      "Item {\n"
                      "    id: root\n"
                      "    required property LibraryPOIAreaController controller\n"
                      "    required property MapViewModel map\n"
                      "    LibraryPOIAreaContentView { width: 420; height: root.height; controller: root.controller }\n"
                      "    MapContainerView { x: 420; width: root.width - 420; height: root.height; viewModel: root.map }\n"
                      "}\n",
        QUrl());
    std::unique_ptr<QObject> view(component.createWithInitialProperties(
        { { QStringLiteral("controller"), QVariant::fromValue<QObject*>(&controller) },
            { QStringLiteral("map"), QVariant::fromValue<QObject*>(&map) } }));
    auto* content = qobject_cast<QQuickItem*>(view.get());
    if (!content) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    std::unique_ptr<QQuickWindow> window = wl::bench::showInWindow(content, QSize(1280, 720));
    // As in the application, whose engine makes what a screen loads asynchronously in short
    // slices between the frames of its windows.
    wl::SlicedIncubationController::install(engine);
    auto* canvas = qobject_cast<wl::MapCanvas*>(wl::bench::findItem(window->contentItem(), QStringLiteral("mapCanvas")));
    if (!canvas) {
        state.SkipWithError("the map has no canvas");
        return;
    }
    // The window as the rider finds it before choosing the file: drawn once.
    {
        QEventLoop loop;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        window->update();
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Every row in view shows what it holds (a row's content is made after the row, between
    // frames).
    auto rowsWhole = [&] {
        QQuickItem* list = wl::bench::findItem(window->contentItem(), QStringLiteral("libraryPOIWaypointList"));
        auto* rows = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
        if (!rows)
            return false;
        int shownRows = 0;
        for (QQuickItem* row : rows->childItems()) {
            if (!row->isVisible() || !row->objectName().startsWith(QStringLiteral("poiWaypointRow_")))
                continue;
            ++shownRows;
            auto* content = row->property("contentItem").value<QQuickItem*>();
            if (!content || !wl::bench::childLoadersReady(content))
                return false;
        }
        return shownRows > 0;
    };

    // The first opening also makes the list's and the markers' delegates for the first time.
    double firstStallMs = 0;
    double laterStallMs = 0;
    double firstBusyMs = 0;
    double laterBusyMs = 0;
    double leavingStallMs = 0;
    double leavingBusyMs = 0;
    bool first = true;
    for (auto _ : state) {
        wl::bench::EventLoopGaps gaps;
        QEventLoop loop;
        bool loaded = false;
        bool shown = false;
        QMetaObject::Connection loadedConnection
            = QObject::connect(model, &wl::LibraryPOIAreaViewModel::contentLoaded, &loop, [&] {
                  loaded = true;
                  window->update();
              });
        QMetaObject::Connection markersConnection = QObject::connect(
            canvas, &wl::MapCanvas::markersCompleteChanged, &loop, [&] { window->update(); });
        // The list and the map are drawn in the frame after the list was filled and every
        // marker of the map was made (its dot, and its delegate where it is in view). Frames are
        // asked for with QQuickWindow::update: a bare QWindow::requestUpdate has Qt Quick's
        // software loop render without swapping, and then no frameSwapped ever comes.
        QMetaObject::Connection frames = QObject::connect(window.get(), &QQuickWindow::frameSwapped, &loop, [&] {
            if (!loaded || shown || !canvas->markersComplete())
                return;
            if (!rowsWhole()) {
                window->update();
                return;
            }
            shown = true;
            loop.quit();
        });
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] { gaps.turn(); });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
        giveUp.start(60000);
        ticker.start();
        gaps.start();
        controller.openItem(fileId);
        loop.exec();
        ticker.stop();
        gaps.turn();
        QObject::disconnect(loadedConnection);
        QObject::disconnect(markersConnection);
        QObject::disconnect(frames);
        double& stallMs = first ? firstStallMs : laterStallMs;
        stallMs = std::max(stallMs, gaps.longestStallMs);
        double& busyMs = first ? firstBusyMs : laterBusyMs;
        busyMs = std::max(busyMs, gaps.longestBusyMs);
        first = false;
        const QQuickItem* list = wl::bench::findItem(window->contentItem(), QStringLiteral("libraryPOIWaypointListView"));
        if (!shown || !list || controller.waypointRows()->count() != pointCount || !map.poiAnnotations()
            || map.poiAnnotations()->size() != pointCount
            || canvas->annotations()->rowCount() != wl::MapAnnotationModel::maximumRows) {
            state.SkipWithError("the list and the map were not shown");
            return;
        }
        state.PauseTiming();
        // Back to the folder, drawn, for the next opening, timed apart as the work of leaving
        // the file: the frame without its markers, then the deletion of the delegates the map
        // and the list gave up and the collection of what they left the script engine (the
        // map has it collected then, in a turn of its own, rather than while the next file's
        // markers are made).
        wl::bench::EventLoopGaps leaving;
        QTimer leavingTicker;
        leavingTicker.setInterval(1);
        QObject::connect(&leavingTicker, &QTimer::timeout, [&] { leaving.turn(); });
        leavingTicker.start();
        leaving.start();
        model->clearLoadedContent();
        map.showPOIs({});
        QEventLoop back;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, &back, &QEventLoop::quit);
        window->update();
        QTimer::singleShot(5000, &back, &QEventLoop::quit);
        back.exec();
        leaving.turn();
        // What the frame queued, then the deferred deletions it led to, as the event loop
        // takes them after the frame; then the turns after them.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        leaving.turn();
        QEventLoop settle;
        QTimer::singleShot(0, &settle, &QEventLoop::quit);
        settle.exec();
        leavingTicker.stop();
        leaving.turn();
        leavingBusyMs = std::max(leavingBusyMs, leaving.longestBusyMs);
        leavingStallMs = std::max(leavingStallMs, leaving.longestStallMs);
        state.ResumeTiming();
    }
    window->close();
    state.counters["longest_gui_stall_ms"] = std::max(firstStallMs, laterStallMs);
    state.counters["first_opening_stall_ms"] = firstStallMs;
    state.counters["later_openings_stall_ms"] = laterStallMs;
    // The GUI thread's own work in its longest stretch without a turn (see wl::bench::EventLoopGaps).
    state.counters["first_opening_busy_ms"] = firstBusyMs;
    state.counters["later_openings_busy_ms"] = laterBusyMs;
    // Leaving a file (back to the folder), which the measured openings leave out.
    state.counters["leaving_busy_ms"] = leavingBusyMs;
    state.counters["leaving_stall_ms"] = leavingStallMs;
}
BENCHMARK(BM_Open50000PointGPIFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The waypoint list's search over the 50,000 points of an opened file: one keystroke (the
// search text one character longer, or emptied after the last) filters the sorted rows.
void BM_Filter50000PointsPerKeystroke(benchmark::State& state)
{
    QList<wl::ParsedPOIWaypoint> points;
    points.reserve(pointCount);
    for (int i = 0; i < pointCount; ++i) {
        wl::ParsedPOIWaypoint point;
        point.name = QStringLiteral("Point of interest %1").arg(i);
        points.append(point);
    }
    wl::POIWaypointListModel source;
    source.setWaypoints(points);
    wl::POIWaypointFilterModel rows;
    rows.setSource(&source);
    const QString typed = QStringLiteral("OF INTEREST 4999");
    qsizetype length = 0;
    for (auto _ : state) {
        length = length == typed.size() ? 0 : length + 1;
        rows.setSearchText(typed.left(length));
        benchmark::DoNotOptimize(rows.count());
    }
}
BENCHMARK(BM_Filter50000PointsPerKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
