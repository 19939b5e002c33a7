#include "import/WizardGPXWriter.h"

#include <benchmark/benchmark.h>

#include <QTimeZone>

using namespace wl;

namespace {

// One track of 500,000 points in ten segments, each point with elevation and time, as a
// long recorded ride brings it.
GPXImportTrack largeTrack()
{
    GPXImportTrack track;
    track.name = QStringLiteral("Long ride");
    const QDateTime start(QDate(2026, 6, 1), QTime(6, 0), Qt::UTC);
    for (int s = 0; s < 10; ++s) {
        GPXTrackSegment segment;
        segment.points.reserve(50'000);
        for (int i = 0; i < 50'000; ++i) {
            const int n = s * 50'000 + i;
            segment.points.append(GPXTrackPoint { { 46.0 + n * 0.0000137, 7.0 + n * 0.0000213 },
                500.0 + (n % 997) * 0.1, start.addSecs(n), std::nullopt });
        }
        track.segments.append(std::move(segment));
    }
    return track;
}

void BM_WriteTrack500k(benchmark::State& state)
{
    const QList<GPXImportTrack> tracks { largeTrack() };
    for (auto _ : state) {
        // The bytes the import writes to the file.
        const QByteArray bytes = WizardGPXWriter::documentBytes(
            std::nullopt, std::nullopt, QStringLiteral("ride"), {}, {}, tracks, true, std::nullopt, false);
        benchmark::DoNotOptimize(bytes.data());
        state.counters["bytes"] = double(bytes.size());
    }
    state.SetItemsProcessed(state.iterations() * 500'000);
}
BENCHMARK(BM_WriteTrack500k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
