// Reading a large GPI file: 50,000 points in 20 categories with two symbol bitmaps,
// comments and proximity alerts, as our writer makes it.

#include "bench/gpi/BenchPoints.h"
#include "formats/gpi/GPIFileBuilder.h"
#include "formats/gpi/GPIFileParser.h"
#include "symbols/POISymbolBitmapCache.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

using namespace wl;

namespace {

constexpr int pointCount = 50000;
constexpr int categoryCount = 20;

QByteArray makeFile(const QTemporaryDir& dir)
{
    const QList<POIImportEntry> entries = bench::makeBenchPoints(dir.path(), pointCount, categoryCount, 200);
    const GPIFileBuilder builder(GPIFileBuilder::Environment {
        std::make_shared<const WaypointSymbolRegistry>(), QString(), [](const QString&) {} });
    return builder.buildNow(QStringLiteral("Benchmark"), entries, true);
}

void BM_ReadFiftyThousandPOIs(benchmark::State& state)
{
    const QTemporaryDir dir;
    const QByteArray file = makeFile(dir);
    const POISymbolBitmapCache::Scope scope { POISymbolBitmapCache::Category::session,
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("benchmark.gpi"))) };
    qsizetype points = 0;
    for (auto _ : state) {
        const GPIFileParser::Result result = GPIFileParser::parseWaypoints(file, scope);
        points = result.waypoints.size();
        benchmark::DoNotOptimize(result.waypoints.constData());
    }
    POISymbolBitmapCache::clear(scope);
    state.counters["file_bytes"] = double(file.size());
    state.counters["points"] = double(points);
}
BENCHMARK(BM_ReadFiftyThousandPOIs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("GPIParserLog");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
