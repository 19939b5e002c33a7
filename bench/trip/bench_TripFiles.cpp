#include "bench/SaveFile.h"
#include "formats/trip/TripFileDumper.h"
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripFileService.h"
#include "formats/trip/TripTemplateBuilder.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include <malloc.h>

using namespace wl;

namespace {

// A route of `points` points in which every fourth one is a via point.
TripTemplateBuilder builderWithPoints(int points, GarminDeviceType type)
{
    TripTemplateBuilder builder;
    builder.tripName = QStringLiteral("Alpine loop");
    builder.tripFilename = QStringLiteral("1135000000.trip");
    builder.exploreUuid = QStringLiteral("0f8e9c3a-1b2d-4e5f-8a9b-0c1d2e3f4a5b");
    builder.deviceType = type;
    for (int i = 0; i < points; ++i) {
        const bool via = i % 4 == 0 || i == points - 1;
        builder.locations.push_back(LocationData {
            QStringLiteral("Point %1").arg(i), Coordinate { 46.0 + i * 0.001, 8.0 + i * 0.002 }, via, {} });
        if (via && i != points - 1) {
            builder.routePreferences.routePreferences.append(char(7));
            builder.routePreferences.adventurousMode.append(char(2));
            builder.routePreferences.scenicRoads.append(char(100));
            builder.routePreferences.popularPaths.append(char(0));
            builder.routePreferences.hillsAndCurves.append(char(100));
        }
    }
    return builder;
}

void BM_BuildTrip500Points(benchmark::State& state)
{
    const TripTemplateBuilder builder = builderWithPoints(500, GarminDeviceType(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(builder.build());
}
BENCHMARK(BM_BuildTrip500Points)
    ->Arg(int(GarminDeviceType::zumoXT))
    ->Arg(int(GarminDeviceType::zumoXT2))
    ->Arg(int(GarminDeviceType::zumoXT3))
    ->Unit(benchmark::kMillisecond);

void BM_DumpTypicalTrip(benchmark::State& state)
{
    const QByteArray file = builderWithPoints(60, GarminDeviceType::zumoXT2).build();
    for (auto _ : state)
        benchmark::DoNotOptimize(TripFileDumper::dumpBytes(file, QStringLiteral("/bench/typical.trip")));
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_DumpTypicalTrip)->Unit(benchmark::kMillisecond);

void BM_DumpOneMegabyteTrip(benchmark::State& state)
{
    // About 1 MB: each point has a location block and a route point record.
    const QByteArray file = builderWithPoints(720, GarminDeviceType::zumoXT3).build();
    state.counters["fileBytes"] = double(file.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(TripFileDumper::dumpBytes(file, QStringLiteral("/bench/large.trip")));
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_DumpOneMegabyteTrip)->Unit(benchmark::kMillisecond);

// The reader logs a line per file and per damaged record to standard output; run
// these with `| grep -v '^\['` to keep only the benchmark's own table.
void BM_ParseOneMegabyteTrip(benchmark::State& state)
{
    const QByteArray file = builderWithPoints(720, GarminDeviceType::zumoXT3).build();
    state.counters["fileBytes"] = double(file.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(TripFileParser::parseItems(file, QStringLiteral("large.trip")));
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_ParseOneMegabyteTrip)->Unit(benchmark::kMillisecond);

void BM_SummariseOneMegabyteTrip(benchmark::State& state)
{
    const QByteArray file = builderWithPoints(720, GarminDeviceType::zumoXT3).build();
    for (auto _ : state)
        benchmark::DoNotOptimize(TripFileParser::parseSummary(file, QStringLiteral("large.trip")));
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_SummariseOneMegabyteTrip)->Unit(benchmark::kMillisecond);

// Crafted files at 256 KB and 1 MB; a path quadratic in the file shows as a 4x jump in
// time per byte between the two sizes.
QByteArray craftedBE32(quint32 v)
{
    const char bytes[4] = { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
    return QByteArray(bytes, 4);
}

QByteArray craftedRecord(const QByteArray& name, quint8 datatype, const QByteArray& value)
{
    return '\x09' + craftedBE32(quint32(name.size())) + name + craftedBE32(quint32(value.size() + 1)) + char(datatype)
        + value;
}

QByteArray craftedTrip(const QByteArray& body, quint32 itemCount)
{
    return "TRPL" + craftedBE32(quint32(body.size() + 5)) + '\x0A' + craftedBE32(itemCount) + body;
}

// Damaged at every byte: an item count of 0xFFFFFFFF followed by 0x09 bytes.
QByteArray damagedEverywhere(qint64 size)
{
    return craftedTrip(QByteArray(size, '\x09'), 0xFFFFFFFF);
}

// One list of one-byte elements as large as the file.
QByteArray oneByteElements(qint64 size)
{
    return craftedTrip(craftedRecord("mBytes", 0x80, craftedBE32(quint32(size)) + QByteArray(size, '\x01')), 1);
}

// One route-preference list of two-byte elements.
QByteArray routePreferenceElements(qint64 size)
{
    const qint64 count = size / 2;
    return craftedTrip(
        craftedRecord("mRoutePreferences", 0x80, craftedBE32(quint32(count)) + QByteArray("\x01\x07").repeated(count)),
        1);
}

void craftedParse(benchmark::State& state, QByteArray (*make)(qint64))
{
    const QByteArray file = make(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TripFileParser::parseItems(file, QStringLiteral("crafted.trip")));
    state.SetBytesProcessed(state.iterations() * file.size());
}

void craftedDump(benchmark::State& state, QByteArray (*make)(qint64))
{
    const QByteArray file = make(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TripFileDumper::dumpBytes(file, QStringLiteral("/bench/crafted.trip")));
    state.SetBytesProcessed(state.iterations() * file.size());
}

BENCHMARK_CAPTURE(craftedParse, damagedEverywhere, damagedEverywhere)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(craftedParse, oneByteElements, oneByteElements)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(craftedParse, routePreferenceElements, routePreferenceElements)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(craftedDump, damagedEverywhere, damagedEverywhere)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(craftedDump, oneByteElements, oneByteElements)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(craftedDump, routePreferenceElements, routePreferenceElements)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

// A folder of 200 typical trips, listed as the trips screen lists a directory.
void BM_ListFolderOf200Trips(benchmark::State& state)
{
    QTemporaryDir folder;
    const QByteArray file = builderWithPoints(60, GarminDeviceType::zumoXT2).build();
    for (int i = 0; i < 200; ++i) {
        QFile out(folder.filePath(QStringLiteral("%1.trip").arg(1135000000 + i)));
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
            state.SkipWithError("could not write the trips");
            return;
        }
    }
    TripFileService service;
    for (auto _ : state) {
        const QList<TripItem> items = wl::test::awaitTask(service.listDirectoryTrips(folder.path()));
        if (items.size() != 200)
            state.SkipWithError("the listing lost trips");
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_ListFolderOf200Trips)->Unit(benchmark::kMillisecond);

// One dump of a file, as the trips screen asks for it, for the time and peak memory of a
// whole process (/usr/bin/time -v).
int dumpFile(const QString& path)
{
    try {
        const QString text = TripFileDumper::dump(path);
        std::printf("%lld characters\n", static_cast<long long>(text.size()));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

} // namespace

//   bench_trip [--write-crafted=<folder>] [--dump=<path>] [benchmark options]
//
// --write-crafted saves the crafted files at both sizes; --dump dumps one file once and
// exits.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const char* equals = std::strchr(argv[i], '=');
        const QString value = QString::fromLocal8Bit(equals ? equals + 1 : "");
        if (std::strncmp(argv[i], "--dump=", 7) == 0) {
            QLoggingCategory::setFilterRules(QStringLiteral("Wanderloom.TripFileDumper.info=false"));
            return dumpFile(value);
        }
        if (std::strncmp(argv[i], "--write-crafted=", 16) == 0) {
            const std::pair<const char*, QByteArray (*)(qint64)> shapes[]
                = { { "damaged-everywhere", damagedEverywhere }, { "one-byte-elements", oneByteElements },
                      { "route-preference-elements", routePreferenceElements } };
            for (const auto& [name, make] : shapes) {
                for (qint64 size : { qint64(256) * 1024, qint64(1024) * 1024 }) {
                    if (!bench::saveFile(QDir(value).filePath(QStringLiteral("%1-%2k.trip").arg(QLatin1String(name)).arg(size / 1024)),
                            make(size)))
                        return 1;
                }
            }
            return 0;
        }
    }
    // A fixed threshold for mapped blocks: otherwise glibc raises it after the first free
    // of a large block (up to 32 MB), so the 256 KB dumps reuse warm heap memory while the
    // 1 MB dump's text (above 32 MB) is mapped and faulted in afresh at every iteration,
    // and the two sizes could not be compared. In the app a dump is a one-off: its text is
    // always fresh memory.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // The dump's progress lines would swamp the benchmark's own output.
    QLoggingCategory::setFilterRules(QStringLiteral("Wanderloom.TripFileDumper.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
