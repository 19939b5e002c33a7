// Loading a 20 MB GPX file into the import wizard (analysis, then the import read): the
// whole load, and the longest time the GUI thread's event loop went without turning
// meanwhile (a 1 ms timer measures the gaps), which is what the user feels. Then a file
// dropped on the wizard's window until its data step is on screen.
#include "bench/GuiThread.h"
#include "bench/wizard/WizardFiles.h"
#include "model/GPXImportSession.h"
#include "platform/Settings.h"
#include "screens/common/SlicedIncubation.h"
#include "screens/import/GPXImportWizardViewModel.h"
#include "screens/import/WaypointStepViewModel.h"
#include "screens/import/WizardWaypointsStepViewModel.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

void BM_LoadLargeFile(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.gpx"));
    QFile file(path);
    const QByteArray data = wl::bench::largeFile();
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    file.close();
    wl::Settings settings(folder.filePath(QStringLiteral("settings.ini")));
    wl::GPXImportWizardViewModel model(settings);
    double longestStallMs = 0;
    for (auto _ : state) {
        model.reset();
        model.session()->setSourceFileURL(QUrl::fromLocalFile(path));
        QEventLoop loop;
        QObject::connect(&model, &wl::GPXImportWizardViewModel::loadFinished, &loop, &QEventLoop::quit);
        QElapsedTimer sinceLastTurn;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, sinceLastTurn.nsecsElapsed() / 1e6);
            sinceLastTurn.restart();
        });
        ticker.start();
        sinceLastTurn.start();
        model.loadFile();
        loop.exec();
        ticker.stop();
        longestStallMs = std::max(longestStallMs, sinceLastTurn.nsecsElapsed() / 1e6);
        if (!model.session()->parsedDocument()) {
            state.SkipWithError("the file was not read");
            return;
        }
    }
    state.counters["fileMB"] = double(data.size()) / 1e6;
    state.counters["longestGuiStallMs"] = longestStallMs;
}
BENCHMARK(BM_LoadLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The monotonic clock in seconds, as `perf record -k mono` stamps its samples.
double monotonicSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// No wizard window was opened in this process before: the first opening pays for loading
// the screens' code, which later ones find ready.
bool firstOpeningInProcess = true;

// A file dropped on the wizard's first step, through the wizard's frame in a window (offscreen),
// until the data step is on screen with its waypoint table and the table's marks against
// the navigator's 1,000 waypoints are done: the analysis and the import read off the GUI
// thread, then Next, the data step's page with its step model built, and the duplicate
// check. Measured: the whole wait, the part from Next on, and the longest time the GUI
// thread's event loop went without turning on the way (a 1 ms timer measures the gaps),
// with the CPU time the thread itself spent in its longest such gap, overall and on each
// step (the file step until Next, the data step from Next on).
// The goal: no gap over 16 ms of the thread's own work on either step, and the first opening in a process no more than 50 ms
// slower than the later ones (`firstOpeningMs` only for the benchmark that ran first; the
// later ones by their median).
void BM_DropToDataStep(benchmark::State& state, QByteArray (*makeFile)())
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dropped.gpx"));
    qint64 size = 0;
    {
        QFile file(path);
        const QByteArray data = makeFile();
        size = data.size();
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    wl::Settings settings(folder.filePath(QStringLiteral("settings.ini")));
    wl::GPXImportWizardViewModel model(settings);
    // The wizard's frame (header, step screens, Back and Next) as its window shows it.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import Wanderloom.Import\nGPXImportWizardView {}", QUrl());
    std::unique_ptr<QObject> view(
        component.createWithInitialProperties({ { QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model) } }));
    auto* frame = qobject_cast<QQuickItem*>(view.get());
    if (!frame) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    std::unique_ptr<QQuickWindow> window = wl::bench::showInWindow(frame, QSize(1060, 680));
    QQuickItem* root = window->contentItem();
    // As in the application, whose engine makes what a screen loads asynchronously in short
    // slices between the frames of its windows.
    wl::SlicedIncubationController::install(engine);

    wl::WizardDeviceContext navigator;
    navigator.existingWaypoints = wl::bench::navigatorWaypoints();
    wl::bench::EventLoopGaps gaps;
    // The GUI thread's own work in its longest gap on each step, over all rounds and in the
    // first one. WL_BENCH_GAP_LOG_MS=n prints every gap with at least n ms of it.
    double longestFileStepBusyMs = 0;
    double longestDataStepBusyMs = 0;
    double longestFileStepStallMs = 0;
    double longestDataStepStallMs = 0;
    double firstFileStepBusyMs = 0;
    double firstDataStepBusyMs = 0;
    const double gapLogMs = qEnvironmentVariableIntValue("WL_BENCH_GAP_LOG_MS");
    std::vector<double> openings;
    std::vector<double> fromNext;
    for (auto _ : state) {
        model.begin(navigator);
        // The last round's page goes before this round's file is chosen (its deletion waits
        // for an event loop, and the loop below is the first).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QEventLoop loop;
        QElapsedTimer sinceStart;
        QElapsedTimer sinceNext;
        bool nextPressed = false;
        bool waitingForFrame = false;
        // The page is whole (its loader done), its marks are in, and the table shows its
        // first rows with everything in their cells.
        auto pageReady = [&] {
            QQuickItem* loader = wl::bench::findItem(root, QStringLiteral("dataStepLoader"));
            if (!loader || loader->property("status").toInt() != wl::bench::loaderReady)
                return false;
            QQuickItem* page = wl::bench::findItem(loader, QStringLiteral("wizardWaypointsStepView"));
            auto* pageModel = page ? page->findChild<wl::WizardWaypointsStepViewModel*>() : nullptr;
            if (!pageModel || !pageModel->step() || !pageModel->step()->duplicatesMarked())
                return false;
            QQuickItem* table = wl::bench::findItem(page, QStringLiteral("waypointsTable"));
            auto* cells = table ? table->property("contentItem").value<QQuickItem*>() : nullptr;
            if (!cells || table->property("rows").toInt() == 0)
                return false;
            int shownCells = 0;
            for (QQuickItem* cell : cells->childItems()) {
                if (!cell->isVisible())
                    continue;
                ++shownCells;
                if (!wl::bench::childLoadersReady(cell))
                    return false;
            }
            return shownCells > 0;
        };
        QObject::connect(&model, &wl::GPXImportWizardViewModel::loadFinished, &loop, [&] {
            if (nextPressed)
                return;
            nextPressed = true;
            // Next, as its button calls it.
            QTimer::singleShot(0, &model, [&] {
                sinceNext.start();
                model.goToNextStep();
            });
        });
        QMetaObject::Connection frames = QObject::connect(window.get(), &QQuickWindow::frameSwapped, &loop, [&] {
            if (waitingForFrame)
                loop.quit();
        });
        // A gap belongs to the data step once Next ran in it.
        auto turn = [&] {
            const wl::bench::EventLoopGaps::Gap gap = gaps.turn();
            const bool dataStep = sinceNext.isValid();
            double& longest = dataStep ? longestDataStepBusyMs : longestFileStepBusyMs;
            longest = std::max(longest, gap.busyMs);
            double& longestStall = dataStep ? longestDataStepStallMs : longestFileStepStallMs;
            longestStall = std::max(longestStall, gap.stallMs);
            if (openings.empty()) {
                double& first = dataStep ? firstDataStepBusyMs : firstFileStepBusyMs;
                first = std::max(first, gap.busyMs);
            }
            if (gapLogMs > 0 && gap.busyMs >= gapLogMs)
                // With the monotonic clock's time at its end, to find it in a profiler's record.
                fprintf(stderr, "round %zu, %s step, %.1f ms in: gap of %.1f ms, %.1f ms busy, ended at %.6f s\n",
                    openings.size() + 1, dataStep ? "data" : "file", double(sinceStart.nsecsElapsed()) / 1e6,
                    gap.stallMs, gap.busyMs, monotonicSeconds());
        };
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            turn();
            // The page and its marks are there: the wait ends with the next frame drawn.
            if (nextPressed && !waitingForFrame && sinceNext.isValid() && pageReady()) {
                waitingForFrame = true;
                window->requestUpdate();
            }
        });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
        giveUp.start(120000);
        ticker.start();
        gaps.start();
        sinceStart.start();
        model.loadDroppedFile(QUrl::fromLocalFile(path));
        loop.exec();
        ticker.stop();
        QObject::disconnect(frames);
        turn();
        if (!waitingForFrame || model.currentStep() != wl::WizardStep::dataAndPreparation) {
            state.SkipWithError("the data step was not shown");
            return;
        }
        openings.push_back(sinceStart.nsecsElapsed() / 1e6);
        fromNext.push_back(sinceNext.nsecsElapsed() / 1e6);
    }
    window->close();
    auto mean = [](const std::vector<double>& values, size_t from) {
        double sum = 0;
        for (size_t i = from; i < values.size(); ++i)
            sum += values[i];
        return values.size() > from ? sum / double(values.size() - from) : 0.0;
    };
    // Of the rounds from `from` on: one slow round (the machine busy elsewhere) does not move it.
    auto median = [](const std::vector<double>& values, size_t from) {
        if (values.size() <= from)
            return 0.0;
        std::vector<double> later(values.begin() + std::ptrdiff_t(from), values.end());
        std::sort(later.begin(), later.end());
        const size_t middle = later.size() / 2;
        return later.size() % 2 ? later[middle] : (later[middle - 1] + later[middle]) / 2;
    };
    state.counters["fileMB"] = double(size) / 1e6;
    state.counters["longestGuiStallMs"] = gaps.longestStallMs;
    // The GUI thread's own work in its longest stretch without a turn (see wl::bench::EventLoopGaps).
    state.counters["longestGuiBusyMs"] = gaps.longestBusyMs;
    state.counters["fileStepBusyMs"] = longestFileStepBusyMs;
    state.counters["dataStepBusyMs"] = longestDataStepBusyMs;
    // The longest wall time of a gap on each step (with whatever else the machine ran meanwhile).
    state.counters["fileStepStallMs"] = longestFileStepStallMs;
    state.counters["dataStepStallMs"] = longestDataStepStallMs;
    state.counters["firstFileStepBusyMs"] = firstFileStepBusyMs;
    state.counters["firstDataStepBusyMs"] = firstDataStepBusyMs;
    state.counters["nextToShownMs"] = mean(fromNext, 0);
    if (firstOpeningInProcess && !openings.empty()) {
        state.counters["firstOpeningMs"] = openings.front();
        state.counters["laterOpeningsMs"] = median(openings, 1);
        state.counters["firstOpeningExtraMs"] = openings.front() - median(openings, 1);
        state.counters["firstNextToShownMs"] = fromNext.front();
        state.counters["laterNextToShownMs"] = median(fromNext, 1);
    }
    firstOpeningInProcess = false;
}
// About 50 MB: 1,000 waypoints, 5,000 route points and one track of 500,000 points.
BENCHMARK_CAPTURE(BM_DropToDataStep, large_ride, [] { return wl::bench::largeFile(500000); })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);
// About 13 MB with 40,000 route points.
BENCHMARK_CAPTURE(BM_DropToDataStep, route_heavy, wl::bench::routeHeavyFile)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application's style: its controls cost what the rider's do.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Fusion");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
