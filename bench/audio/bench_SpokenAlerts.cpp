// Spoken alerts are made for hundreds of points at once; these measure the cost per name.

#include "formats/audio/MP3Encoder.h"
#include "formats/audio/TTSPCMRecorder.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Each benchmark handles exactly this many names per iteration. setPerNameCounters relies on that,
// so a loop over a different number would skew the per-name figures.
constexpr int nameCount = 100;

QStringList shortNames()
{
    const QStringList places = {QStringLiteral("Fuel stop"),   QStringLiteral("Scenic viewpoint"), QStringLiteral("Mountain pass"),
                                QStringLiteral("Café"),        QStringLiteral("Camping"),          QStringLiteral("Speed camera"),
                                QStringLiteral("Ferry"),       QStringLiteral("Hotel Alpenrose"),  QStringLiteral("Tyre service"),
                                QStringLiteral("Lake shore")};
    QStringList names;
    // The ten places repeat while the number keeps rising, so no two names are equal: i = 0 gives
    // "Fuel stop 1", i = 10 "Fuel stop 11" and i = 99 "Lake shore 100".
    for (int i = 0; i < nameCount; ++i)
        names << QStringLiteral("%1 %2").arg(places[i % places.size()]).arg(i + 1);
    return names;
}

// Call this after the timing loop, when state.iterations() holds the final count.
void setPerNameCounters(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * nameCount);
    // The flags multiply the value by the iterations, divide by the elapsed time and invert the
    // result, which leaves seconds per name: 5 iterations in 10 s are 500 names, or 0.02 s each.
    state.counters["per_name"] = benchmark::Counter(nameCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One name after another, as a loop over points awaiting each alert would do.
void BM_SynthesizeMP3_OneAfterAnother(benchmark::State& state)
{
    const QStringList names = shortNames();
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const QString& name : names) {
            const wl::TemporaryAudioFile mp3 = wl::test::awaitTask(wl::TTSPCMRecorder::synthesizeMP3(name));
            bytes += QFileInfo(mp3.path()).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    setPerNameCounters(state);
}
// Wall time is used because the main thread's CPU time would leave out waiting and work done on
// other threads.
BENCHMARK(BM_SynthesizeMP3_OneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();

// All names started at once: renders queue on the speech engine, encodings overlap them.
void BM_SynthesizeMP3_AllAtOnce(benchmark::State& state)
{
    const QStringList names = shortNames();
    for (auto _ : state) {
        std::vector<QCoro::Task<wl::TemporaryAudioFile>> tasks;
        tasks.reserve(names.size());
        // A QCoro task starts running when it is called, so this loop already sets all the names
        // going; `names` is declared outside the timing loop and outlives them.
        for (const QString& name : names)
            tasks.push_back(wl::TTSPCMRecorder::synthesizeMP3(name));
        qint64 bytes = 0;
        // Awaited in starting order. A task that finishes early just keeps its result until its
        // turn, so the iteration lasts until the slowest one is done.
        for (auto& task : tasks)
            bytes += QFileInfo(wl::test::awaitTask(std::move(task)).path()).size();
        benchmark::DoNotOptimize(bytes);
    }
    setPerNameCounters(state);
}
BENCHMARK(BM_SynthesizeMP3_AllAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves alone: speech rendering, and encoding of already rendered speech.
void BM_RenderOnly(benchmark::State& state)
{
    const QStringList names = shortNames();
    for (auto _ : state) {
        for (const QString& name : names) {
            // A new recorder for each name, so its construction is part of the measured cost.
            wl::TTSPCMRecorder recorder;
            benchmark::DoNotOptimize(wl::test::awaitTask(recorder.render(name)));
        }
    }
    setPerNameCounters(state);
}
BENCHMARK(BM_RenderOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeOnly(benchmark::State& state)
{
    // Filled before the timing loop, so rendering is not measured. The vector keeps the rendered
    // files for all iterations, which read them again by path.
    std::vector<wl::TemporaryAudioFile> speech;
    for (const QString& name : shortNames()) {
        wl::TTSPCMRecorder recorder;
        speech.push_back(wl::test::awaitTask(recorder.render(name)));
    }
    for (auto _ : state) {
        for (const wl::TemporaryAudioFile& pcm : speech)
            wl::MP3Encoder::encodeNow(pcm.path(), 128, 44100.0, pcm.path() + QStringLiteral(".mp3"));
    }
    setPerNameCounters(state);
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the benchmarks run, as the awaited tasks depend on Qt's event handling.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the options it knows from argv, so whatever is left is a mistyped or
    // unknown one and ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
