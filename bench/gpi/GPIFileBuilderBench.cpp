// Writing a large GPI file: 10,000 points in 20 categories drawing two symbol pictures.
// Run with --points-csv=<file> to also write the same points as GPSBabel's unicsv, for
// comparing with `gpsbabel -i unicsv -f <file> -o garmin_gpi -F out.gpi`; with
// --write-once=<file> the process writes the GPI file once and exits, for timing and peak
// memory of a whole process (/usr/bin/time -v).

#include "bench/gpi/BenchPoints.h"
#include "formats/gpi/GPIFileBuilder.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>

using namespace wl;

namespace {

constexpr int pointCount = 10000;
constexpr int categoryCount = 20;

struct Workload {
    QTemporaryDir dir;
    QList<POIImportEntry> entries;

    Workload() { entries = bench::makeBenchPoints(dir.path(), pointCount, categoryCount, 100); }

    void writeCSV(const QString& path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write("Latitude,Longitude,Name,Comment,Proximity\n");
        for (const POIImportEntry& e : entries) {
            file.write(QStringLiteral("%1,%2,\"%3\",\"%4\",%5\n")
                           .arg(e.coordinate.latitude, 0, 'f', 9)
                           .arg(e.coordinate.longitude, 0, 'f', 9)
                           .arg(e.name, e.comment.value_or(QString()))
                           .arg(e.proximityAlertEnabled ? QString::number(e.proximityAlertDistanceMeters) : QString())
                           .toUtf8());
        }
    }
};

void BM_WriteTenThousandPOIs(benchmark::State& state)
{
    static const Workload workload;
    const GPIFileBuilder builder(GPIFileBuilder::Environment {
        std::make_shared<const WaypointSymbolRegistry>(), QString(), [](const QString&) {} });
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray file = builder.buildNow(QStringLiteral("Benchmark"), workload.entries, true);
        bytes = file.size();
        benchmark::DoNotOptimize(file.constData());
    }
    state.counters["file_bytes"] = double(bytes);
    state.counters["points"] = pointCount;
}
BENCHMARK(BM_WriteTenThousandPOIs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--points-csv=", 13) == 0)
            Workload().writeCSV(QString::fromLocal8Bit(argv[i] + 13));
        if (std::strncmp(argv[i], "--write-once=", 13) == 0) {
            const Workload workload;
            const GPIFileBuilder builder(GPIFileBuilder::Environment {
                std::make_shared<const WaypointSymbolRegistry>(), QString(), [](const QString&) {} });
            const QByteArray bytes = builder.buildNow(QStringLiteral("Benchmark"), workload.entries, true);
            QFile out(QString::fromLocal8Bit(argv[i] + 13));
            return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size() ? 0 : 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
