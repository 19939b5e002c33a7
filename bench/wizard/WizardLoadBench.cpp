// Loading a 20 MB GPX file into the import wizard (analysis, then the import read): the
// whole load, and the longest time the GUI thread's event loop went without turning
// meanwhile (a 1 ms timer measures the gaps), which is what the user feels. Then a file
// dropped on the wizard's window until its data step is on screen.
#include "bench/GuiThread.h"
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
#include <memory>
#include <vector>

namespace {

// About 20 MB: 1,000 waypoints, 50 routes of 100 points and one track of 190,000 points
// (`trackPoints`; 500,000 make about 50 MB).
QByteArray largeFile(int trackPoints = 190000)
{
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"bench\">\n";
    for (int i = 0; i < 1000; ++i)
        gpx += QStringLiteral("<wpt lat=\"%1\" lon=\"%2\"><name>Waypoint %3</name><sym>Flag, Blue</sym></wpt>\n")
                   .arg(46.0 + i * 0.0001, 0, 'f', 7)
                   .arg(8.0 + i * 0.0001, 0, 'f', 7)
                   .arg(i)
                   .toUtf8();
    for (int r = 0; r < 50; ++r) {
        gpx += QStringLiteral("<rte><name>Route %1</name>\n").arg(r).toUtf8();
        for (int i = 0; i < 100; ++i)
            gpx += QStringLiteral("<rtept lat=\"%1\" lon=\"%2\"><name>Point %3</name></rtept>\n")
                       .arg(45.0 + r * 0.01 + i * 0.0001, 0, 'f', 7)
                       .arg(7.0 + i * 0.0001, 0, 'f', 7)
                       .arg(i)
                       .toUtf8();
        gpx += "</rte>\n";
    }
    gpx += "<trk><name>Long ride</name><trkseg>\n";
    for (int i = 0; i < trackPoints; ++i)
        gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>%3</ele><time>2026-05-01T08:%4:%5Z</time></trkpt>\n")
                   .arg(45.0 + i * 0.00001, 0, 'f', 7)
                   .arg(7.0 + i * 0.00001, 0, 'f', 7)
                   .arg(500.0 + (i % 1000), 0, 'f', 1)
                   .arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    gpx += "</trkseg></trk>\n</gpx>\n";
    return gpx;
}

void BM_LoadLargeFile(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.gpx"));
    QFile file(path);
    const QByteArray data = largeFile();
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

// A route-heavy file of about 13 MB: 40 routes of 1,000 points each, every point with its
// road-snapping points, a few waypoints and a short track.
QByteArray routeHeavyFile()
{
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"bench\" "
                     "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
                     "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\">\n";
    for (int i = 0; i < 20; ++i)
        gpx += QStringLiteral("<wpt lat=\"%1\" lon=\"%2\"><name>Stop %3</name><sym>Flag, Blue</sym></wpt>\n")
                   .arg(46.0 + i * 0.001, 0, 'f', 7)
                   .arg(8.0 + i * 0.001, 0, 'f', 7)
                   .arg(i)
                   .toUtf8();
    for (int r = 0; r < 40; ++r) {
        gpx += QStringLiteral("<rte><name>Day %1</name>\n").arg(r + 1).toUtf8();
        for (int i = 0; i < 1000; ++i) {
            const double lat = 45.0 + r * 0.05 + i * 0.00005;
            const double lon = 7.0 + i * 0.00005;
            gpx += QStringLiteral("<rtept lat=\"%1\" lon=\"%2\"><name>Point %3-%4</name><extensions>")
                       .arg(lat, 0, 'f', 7)
                       .arg(lon, 0, 'f', 7)
                       .arg(r)
                       .arg(i)
                       .toUtf8();
            gpx += i % 10 == 0 ? "<trp:ViaPoint><trp:CalculationMode>FasterTime</trp:CalculationMode></trp:ViaPoint>"
                               : "<trp:ShapingPoint/>";
            gpx += "<gpxx:RoutePointExtension><gpxx:Subclass>000000000000FFFFFFFFFFFFFFFFFFFFFFFF</gpxx:Subclass>";
            for (int k = 1; k <= 3; ++k)
                gpx += QStringLiteral("<gpxx:rpt lat=\"%1\" lon=\"%2\"/>")
                           .arg(lat + k * 0.00001, 0, 'f', 7)
                           .arg(lon + k * 0.00001, 0, 'f', 7)
                           .toUtf8();
            gpx += "</gpxx:RoutePointExtension></extensions></rtept>\n";
        }
        gpx += "</rte>\n";
    }
    gpx += "<trk><name>Short ride</name><trkseg>\n";
    for (int i = 0; i < 2000; ++i)
        gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>500.0</ele></trkpt>\n")
                   .arg(45.0 + i * 0.00001, 0, 'f', 7)
                   .arg(7.0 + i * 0.00001, 0, 'f', 7)
                   .toUtf8();
    gpx += "</trkseg></trk>\n</gpx>\n";
    return gpx;
}

// A navigator holding 1,000 waypoints; every tenth carries the name of a route point of
// the route-heavy file (half of them at its position), so the duplicate marks have work.
QList<wl::ExistingDeviceWaypoint> navigatorWaypoints()
{
    QList<wl::ExistingDeviceWaypoint> waypoints;
    for (int i = 0; i < 1000; ++i) {
        if (i % 10 == 0) {
            const int r = i / 25;
            const int p = i % 1000;
            const double shift = i % 20 == 0 ? 0.0 : 0.01;
            waypoints.append({ QStringLiteral("Point %1-%2").arg(r).arg(p), 45.0 + r * 0.05 + p * 0.00005 + shift,
                7.0 + p * 0.00005 });
        } else {
            waypoints.append({ QStringLiteral("Saved place %1").arg(i), 47.0 + i * 0.001, 9.0 + i * 0.001 });
        }
    }
    return waypoints;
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
// with the CPU time the thread itself spent in its longest such gap.
// The goal: no gap over 16 ms, and the first opening in a process no more than 50 ms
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
    navigator.existingWaypoints = navigatorWaypoints();
    wl::bench::EventLoopGaps gaps;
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
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            gaps.turn();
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
        gaps.turn();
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
BENCHMARK_CAPTURE(BM_DropToDataStep, large_ride, [] { return largeFile(500000); })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);
// About 13 MB with 40,000 route points.
BENCHMARK_CAPTURE(BM_DropToDataStep, route_heavy, routeHeavyFile)->Unit(benchmark::kMillisecond)->Iterations(4);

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
