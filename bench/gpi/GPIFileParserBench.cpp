// Reading a large GPI file: 50,000 points in 20 categories with two symbol bitmaps,
// comments and proximity alerts, as our writer makes it.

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
    const QString pictures[2] = { dir.filePath(QStringLiteral("fuel.png")), dir.filePath(QStringLiteral("camp.png")) };
    for (int i = 0; i < 2; ++i) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 8; y < 56; ++y)
            for (int x = 8; x < 56; ++x)
                image.setPixelColor(x, y, QColor::fromHsv((x * 5 + y * 3 + i * 90) % 360, 200, 220));
        image.save(pictures[i]);
    }
    QStringList symbols = WaypointSymbolRegistry::nameToIOPName().keys();
    symbols.sort();
    QList<POIImportEntry> entries;
    entries.reserve(pointCount);
    for (int i = 0; i < pointCount; ++i) {
        POIImportEntry entry;
        entry.name = QStringLiteral("Point %1").arg(i);
        entry.coordinate = { 45.0 + (i % 200) * 0.01 + i * 1e-7, 7.0 + (i / 200) * 0.01 };
        entry.symbol = symbols[i % categoryCount];
        entry.bitmapPayloadURL = QUrl::fromLocalFile(pictures[i % 2]);
        if (i % 3 == 0)
            entry.comment = QStringLiteral("Comment of point %1").arg(i);
        if (i % 4 == 0) {
            entry.proximityAlertEnabled = true;
            entry.proximityAlertDistanceMeters = 100 + i % 900;
        }
        entries.append(entry);
    }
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
