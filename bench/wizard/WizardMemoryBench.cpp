// What the import wizard leaves behind: ten rounds in one process of opening the wizard's
// window, dropping the 13 MB route-heavy file on it, going on to the data step (its
// waypoints page up with its duplicate marks against the navigator's 1,000 waypoints) and
// Cancel, with the resident memory of the process after each round. A run that closes the
// wizard gives back what it took: after the first round (which pays for the code, the
// screens' types and caches made once) ten rounds grow the process by no more than 30 MB.
//
// Each benchmark starts from the memory the one before it left, so run one per process
// (scripts/wizard-memory.sh does).
#include "bench/GuiThread.h"
#include "bench/wizard/WizardFiles.h"
#include "platform/Settings.h"
#include "screens/common/SlicedIncubation.h"
#include "screens/import/GPXImportWizardViewModel.h"
#include "screens/import/WaypointStepViewModel.h"
#include "screens/import/WizardWaypointsStepViewModel.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// The resident memory of the process, in MB.
double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields.at(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

// Runs the event loop until `done` holds (checked every millisecond) or two minutes passed.
bool runUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start();
    giveUp.start(120000);
    loop.exec();
    return done();
}

// The window has closed: what it dropped is deleted and the work it started has ended
// (the event loop turns for a while, as the application's would).
void settle()
{
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// `toDataStep`: Cancel on the data step (its waypoints page made), else on the file step
// once the file is loaded.
void BM_OpenCancelRounds(benchmark::State& state, bool toDataStep)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dropped.gpx"));
    {
        QFile file(path);
        const QByteArray data = wl::bench::routeHeavyFile();
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    wl::Settings settings(folder.filePath(QStringLiteral("settings.ini")));
    wl::GPXImportWizardViewModel model(settings);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    wl::SlicedIncubationController::install(engine);
    // The wizard's window, made once and shown for each run as the application's window
    // manager does.
    QQmlComponent component(&engine);
    component.setData("import Wanderloom.Import\nGPXImportWizardWindow {}", QUrl());
    std::unique_ptr<QObject> made(
        component.createWithInitialProperties({ { QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model) } }));
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    if (!window) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    window->resize(1060, 680);

    wl::WizardDeviceContext navigator;
    navigator.existingWaypoints = wl::bench::navigatorWaypoints();
    const double before = residentMB();
    std::vector<double> afterRound;
    for (auto _ : state) {
        model.begin(navigator);
        window->show();
        bool loaded = false;
        QMetaObject::Connection finished
            = QObject::connect(&model, &wl::GPXImportWizardViewModel::loadFinished, [&] { loaded = true; });
        model.loadDroppedFile(QUrl::fromLocalFile(path));
        const bool read = runUntil([&] { return loaded; }) && model.session()->parsedDocument().has_value();
        QObject::disconnect(finished);
        if (!read) {
            state.SkipWithError("the file was not read");
            return;
        }
        if (toDataStep) {
            model.goToNextStep();
            const bool shown = runUntil([&] {
                QQuickItem* page = wl::bench::findItem(window->contentItem(), QStringLiteral("wizardWaypointsStepView"));
                auto* pageModel = page ? page->findChild<wl::WizardWaypointsStepViewModel*>() : nullptr;
                return pageModel && pageModel->step() && pageModel->step()->duplicatesMarked();
            });
            if (!shown) {
                state.SkipWithError("the data step was not shown");
                return;
            }
        }
        // The wizard's Cancel.
        model.cancel();
        if (window->isVisible()) {
            state.SkipWithError("Cancel did not close the window");
            return;
        }
        settle();
        afterRound.push_back(residentMB());
        fprintf(stderr, "round %zu: %.1f MB resident\n", afterRound.size(), afterRound.back());
    }
    if (afterRound.empty())
        return;
    state.counters["beforeMB"] = before;
    state.counters["firstRoundMB"] = afterRound.front();
    state.counters["lastRoundMB"] = afterRound.back();
    state.counters["growthAfterFirstMB"] = afterRound.back() - afterRound.front();
}
BENCHMARK_CAPTURE(BM_OpenCancelRounds, data_step, true)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_OpenCancelRounds, file_step, false)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Fusion");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
