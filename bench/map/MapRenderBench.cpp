// Drawing the map with a 500,000-point ride and 5,000 markers in a real window, through the
// map view the app shows (canvas plus one QML delegate per marker in view): building the
// layers from the map model, and the frame time at the whole-track zoom and while panning.
// Run it on a display (under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24" with
// QT_QPA_PLATFORM=xcb); the offscreen platform's software renderer draws no lines.
#include "screens/map/MapCanvas.h"
#include "screens/map/MapViewModel.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr int trackPoints = 500000;
constexpr int markerCount = 5000;

// A winding ride of about 2,000 km through the Alps, one point every few metres.
QList<wl::Coordinate> ride()
{
    QList<wl::Coordinate> points;
    points.reserve(trackPoints);
    for (int i = 0; i < trackPoints; ++i) {
        const double t = static_cast<double>(i) / trackPoints;
        points.append({ 46.0 + 1.5 * std::sin(t * 40.0) + 0.01 * std::sin(t * 9000.0),
            6.0 + 8.0 * t + 0.01 * std::cos(t * 7000.0) });
    }
    return points;
}

QList<wl::ExploreAnnotation> markers()
{
    QList<wl::ExploreAnnotation> list;
    for (int i = 0; i < markerCount; ++i) {
        const double t = static_cast<double>(i) / markerCount;
        list.append({ i, QStringLiteral("Stop %1").arg(i), { 45.5 + 3.0 * std::fmod(t * 37.0, 1.0), 6.0 + 8.0 * t },
            QColor(255, 59, 48), {}, {}, {} });
    }
    return list;
}

// One window showing the map view bound to a model that holds the ride and the markers.
struct Scene {
    Scene()
    {
        window.resize(1280, 800);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import Wanderloom.Map\nMapView {}", QUrl());
        view = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            { { QStringLiteral("viewModel"), QVariant::fromValue(&model) }, { QStringLiteral("width"), 1280 },
                { QStringLiteral("height"), 800 } }));
        if (!view)
            qFatal("The map view cannot be made: %s", qPrintable(component.errorString()));
        view->setParent(&window);
        view->setParentItem(window.contentItem());
        canvas = view->findChild<wl::MapCanvas*>(QStringLiteral("mapCanvas"));
        if (!canvas)
            qFatal("The map view has no canvas");
        canvas->setTilesEnabled(false);
        model.setAnimateCamera(false);
        // Counts the marker delegates the view makes, so a benchmark can say how many a frame
        // cost besides its time.
        QObject::connect(canvas->annotations(), &QAbstractItemModel::rowsInserted, &window,
            [this](const QModelIndex&, int first, int last) { delegatesMade += last - first + 1; });
        QObject::connect(canvas->annotations(), &QAbstractItemModel::modelReset, &window,
            [this] { delegatesMade += canvas->annotations()->rowCount(); });
        // The render thread's share of a frame, from synchronising with the scene to the swap.
        // With the threaded render loop the GUI thread prepares the next frame meanwhile, so a
        // steady drag runs at the slower of the two; the benchmark's own loop waits for each
        // frame and so measures their sum.
        QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window,
            [this] { renderStart = std::chrono::steady_clock::now(); }, Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] {
                renderNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now() - renderStart)
                                         .count();
            },
            Qt::DirectConnection);
        window.show();
        frame();
    }

    // Renders one frame and waits until it is on screen.
    void frame()
    {
        QEventLoop loop;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        canvas->update();
        window.requestUpdate();
        loop.exec();
    }

    wl::MapViewModel model { nullptr };
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* view = nullptr;
    wl::MapCanvas* canvas = nullptr;
    long long delegatesMade = 0;
    std::chrono::steady_clock::time_point renderStart;
    std::atomic<long long> renderNanoseconds { 0 };
};

// Made on first use and destroyed by main before the application object goes.
std::unique_ptr<Scene>& sceneHolder()
{
    static std::unique_ptr<Scene> holder;
    return holder;
}

Scene& scene()
{
    if (!sceneHolder())
        sceneHolder() = std::make_unique<Scene>();
    return *sceneHolder();
}

void reportRenderShare(benchmark::State& state, const Scene& s, long long renderBefore)
{
    state.counters["renderThreadMs"]
        = static_cast<double>(s.renderNanoseconds - renderBefore) / 1e6 / static_cast<double>(state.iterations());
}

void buildLayersFromTheModel(benchmark::State& state)
{
    const QList<wl::Coordinate> track = ride();
    const QList<wl::ExploreAnnotation> points = markers();
    Scene& s = scene();
    for (auto _ : state) {
        s.model.clearOverlays();
        s.model.showTrackLog(track, {}, 0);
        s.model.showGPXPreview({}, points, false);
        // The layers are built at the next polish, which the frame runs.
        s.frame();
    }
}
BENCHMARK(buildLayersFromTheModel)->Unit(benchmark::kMillisecond)->Iterations(5);

// What a frame costs without lines or markers: the window, the background and the swap.
void frameWithoutContent(benchmark::State& state)
{
    Scene& s = scene();
    s.model.clearOverlays();
    s.frame();
    const long long renderBefore = s.renderNanoseconds;
    for (auto _ : state)
        s.frame();
    reportRenderShare(state, s, renderBefore);
}
BENCHMARK(frameWithoutContent)->Unit(benchmark::kMillisecond);

void frameAtWholeTrackZoom(benchmark::State& state)
{
    Scene& s = scene();
    s.model.clearOverlays();
    s.model.showTrackLog(ride(), {}, 0);
    s.model.showGPXPreview({}, markers(), false);
    s.frame();
    const long long renderBefore = s.renderNanoseconds;
    for (auto _ : state)
        s.frame();
    reportRenderShare(state, s, renderBefore);
    state.counters["zoom"] = s.canvas->zoomLevel();
}
BENCHMARK(frameAtWholeTrackZoom)->Unit(benchmark::kMillisecond);

void frameWhilePanning(benchmark::State& state)
{
    Scene& s = scene();
    s.model.clearOverlays();
    s.model.showTrackLog(ride(), {}, 0);
    s.model.showGPXPreview({}, markers(), false);
    s.canvas->setZoomLevel(static_cast<double>(state.range(0)));
    s.canvas->setCenter(46.5, 9.0);
    s.frame();
    int step = 0;
    const long long madeBefore = s.delegatesMade;
    const long long renderBefore = s.renderNanoseconds;
    double delegatesShown = 0;
    for (auto _ : state) {
        // 20 pixels east per frame, as a steady drag moves the map.
        const double longitude = 9.0 + (++step % 100) * 20.0 * 360.0 / (256.0 * std::exp2(state.range(0)));
        s.canvas->setCenter(46.5, longitude);
        s.frame();
        delegatesShown += s.canvas->annotations()->rowCount();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["delegates"] = delegatesShown / frames;
    state.counters["madePerFrame"] = static_cast<double>(s.delegatesMade - madeBefore) / frames;
    reportRenderShare(state, s, renderBefore);
}
// Twice along the same 100-frame path, so every run averages over the same views.
BENCHMARK(frameWhilePanning)->Arg(7)->Arg(12)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0); // measure drawing, not the display's refresh
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sceneHolder().reset();
    return 0;
}
