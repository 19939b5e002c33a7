// A 10,000-point GPI file (two symbol bitmaps, comments, alerts) turned into a POI package
// and the package built back into a GPI file.

#include "formats/gpi/GPIFileBuilder.h"
#include "formats/poi/POIPackageConverter.h"
#include "formats/poi/POIPackageGPIBuilder.h"
#include "formats/poi/POIPackageStore.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/support/AwaitTask.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

using namespace wl;

namespace {

// Writes one GPI file as the source, then in each timed pass converts it to a package, loads that
// package and builds it back into GPI bytes. The source, its pictures and the output share one
// temporary folder, which has to outlive the loop. The same writer setup makes the source and does
// the build back, and the size of the last result is reported as a counter.
constexpr int pointCount = 10000;

GPIFileBuilder quietWriter()
{
    return GPIFileBuilder(GPIFileBuilder::Environment {
        std::make_shared<const WaypointSymbolRegistry>(), QString(), [](const QString&) {} });
}

QString makeFile(const QTemporaryDir& dir)
{
    const QString pictures[2] = { dir.filePath(QStringLiteral("fuel.png")), dir.filePath(QStringLiteral("camp.png")) };
    for (int i = 0; i < 2; ++i) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // Colour covers pixels 8 to 55 each way, a 48 × 48 square inside a transparent border. The
        // i * 90 term keeps the two pictures different: pixel (8, 8) has hue 64 in the first and
        // 154 in the second.
        for (int y = 8; y < 56; ++y)
            for (int x = 8; x < 56; ++x)
                image.setPixelColor(x, y, QColor::fromHsv((x * 5 + y * 3 + i * 90) % 360, 200, 220));
        image.save(pictures[i]);
    }
    QList<POIImportEntry> entries;
    entries.reserve(pointCount);
    for (int i = 0; i < pointCount; ++i) {
        POIImportEntry entry;
        entry.name = QStringLiteral("Point %1").arg(i);
        // A grid of 100 × 100 points: point 250 lies at 45.500025, 7.02. The i * 1e-7 term stays
        // below 0.001, well under the 0.01 step, so no two points coincide.
        entry.coordinate = { 45.0 + (i % 100) * 0.01 + i * 1e-7, 7.0 + (i / 100) * 0.01 };
        entry.symbol = QStringLiteral("Flag, Blue");
        entry.bitmapPayloadURL = QUrl::fromLocalFile(pictures[i % 2]);
        if (i % 3 == 0)
            entry.comment = QStringLiteral("Comment of point %1").arg(i);
        if (i % 4 == 0) {
            entry.proximityAlertEnabled = true;
            entry.proximityAlertDistanceMeters = 100 + i % 900;
        }
        entries.append(entry);
    }
    const QString path = dir.filePath(QStringLiteral("Benchmark.gpi"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // The file closes as the function returns, so the bytes are flushed before the benchmark reads
    // them by path.
    file.write(quietWriter().buildNow(QStringLiteral("Benchmark"), entries, false));
    return path;
}

void BM_GPIToPackageAndBack(benchmark::State& state)
{
    const QTemporaryDir dir;
    const QString source = makeFile(dir);
    POIPackageStore store;
    const POIPackageGPIBuilder builder(POIPackageGPIBuilder::Environment { QString(), quietWriter(), {} });
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QString proposal = dir.filePath(QStringLiteral("out/Benchmark.wlpoi"));
        // Each pass starts with an empty output folder; removing and remaking it is part of the
        // measured time.
        QDir(dir.filePath(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        const QUrl url = test::awaitTask(
            POIPackageConverter::convert(QUrl::fromLocalFile(source), QUrl::fromLocalFile(proposal), store))
                             .url;
        // The inner task must finish first, since the build takes the loaded package. It is loaded
        // from the URL the conversion returned, not from the proposed one.
        const QByteArray gpi = test::awaitTask(builder.build(test::awaitTask(store.load(url))));
        bytes = gpi.size();
        benchmark::DoNotOptimize(gpi.constData());
    }
    state.counters["points"] = double(pointCount);
    state.counters["gpi_bytes"] = double(bytes);
}
BENCHMARK(BM_GPIToPackageAndBack)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
