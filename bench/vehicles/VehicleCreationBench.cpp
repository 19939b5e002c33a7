// The "Create Vehicle" window's model at work on a public model: one live preview as a
// slider drag asks for it (a new scale, then the wait until its 3D and 2D images land), and
// a full render of all frames for the small and the large icon, each off the GUI thread.
#include "screens/vehicles/VehicleCreationViewModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

using namespace wl;

namespace {

QUrl benchModel()
{
    return QUrl::fromLocalFile(QStringLiteral(WL_BENCH_SHARED_FIXTURES "/usd/BoxAnimated.usdz"));
}

// Runs the event loop until `done` holds.
template <typename Done> void spinUntil(Done done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(0);
    if (!done())
        loop.exec();
}

void loadInto(VehicleCreationViewModel& model, SRFVariant variant)
{
    model.setVariant(variant);
    model.loadModel(benchModel());
    spinUntil([&] { return model.isModelLoaded() && model.hasRenderResult() && !model.isRendering(); });
}

void BM_PreviewAtSliderSpeed(benchmark::State& state)
{
    VehicleCreationViewModel model;
    loadInto(model, state.range(0) == 0 ? SRFVariant::small : SRFVariant::large);
    spinUntil([&] { return !model.isPreviewInFlight(); });
    double scale = 1.0;
    for (auto _ : state) {
        scale = scale > 2.5 ? 1.0 : scale + 0.01;
        const int landed = model.previewsLanded();
        model.setScale(scale);
        spinUntil([&] { return model.previewsLanded() > landed && !model.isPreviewInFlight(); });
    }
}

void BM_FullRender(benchmark::State& state)
{
    VehicleCreationViewModel model;
    loadInto(model, state.range(0) == 0 ? SRFVariant::small : SRFVariant::large);
    for (auto _ : state) {
        model.startRender();
        spinUntil([&] { return !model.isRendering(); });
        benchmark::DoNotOptimize(model.renderResult()->spriteSheet.constBits());
    }
}

} // namespace

BENCHMARK(BM_PreviewAtSliderSpeed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
