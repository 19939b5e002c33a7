#include "import/WizardGPXWriter.h"

#include <benchmark/benchmark.h>

#include <QLoggingCategory>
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

// A source's GPX 1.1 opening tag with `kib` KiB of attributes as the import reader keeps
// it: attributes of a declared foreign namespace, or of a prefix declared nowhere. Both
// kinds are left out of the written tag, the work is in finding them.
QString largeOpenTag(qsizetype kib, bool undeclared)
{
    QString tag = QStringLiteral("<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                                 "xmlns:x=\"urn:example:x\"");
    const qsizetype size = kib * 1024;
    for (int i = 0; tag.size() < size; ++i)
        tag += (undeclared ? QStringLiteral(" u:a%1=\"value %1\"") : QStringLiteral(" x:a%1=\"value %1\"")).arg(i);
    tag += u'>';
    return tag;
}

// The whole file written from a source whose only oddity is its huge opening tag.
void writeWithOpenTag(benchmark::State& state, bool undeclared)
{
    // The log names what is left out; the terminal is not what is measured.
    QLoggingCategory::setFilterRules(QStringLiteral("Wanderloom.WizardGPXWriter.info=false"));
    const std::optional<QString> tag = largeOpenTag(state.range(0), undeclared);
    GPXImportWaypoint waypoint;
    waypoint.editedName = QStringLiteral("Furka");
    waypoint.resolvedSymbol = QStringLiteral("Flag, Blue");
    waypoint.coordinate = { 46.5725, 8.4153 };
    const QList<GPXImportWaypoint> waypoints { waypoint };
    for (auto _ : state) {
        const QByteArray bytes = WizardGPXWriter::documentBytes(
            tag, std::nullopt, QStringLiteral("passes"), waypoints, {}, {}, true, std::nullopt, true);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1024);
}

void BM_WriteOpenTagForeignAttributes(benchmark::State& state)
{
    writeWithOpenTag(state, false);
}
BENCHMARK(BM_WriteOpenTagForeignAttributes)
    ->RangeMultiplier(2)
    ->Range(128, 1024)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_WriteOpenTagUndeclaredPrefixes(benchmark::State& state)
{
    writeWithOpenTag(state, true);
}
BENCHMARK(BM_WriteOpenTagUndeclaredPrefixes)
    ->RangeMultiplier(2)
    ->Range(128, 1024)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
