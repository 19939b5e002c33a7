// Reading GPI files: a large file of 50,000 points in 20 categories with two symbol
// bitmaps, comments and proximity alerts, as our writer makes it, from memory and from
// disk; and crafted files of 256 KB and 1 MB whose shapes once made the reader slow,
// hungry or write far more than the file (a sound shared by every point, a tiny photo per
// point, points of the smallest record size). A time that grows 4x from 256 KB to 1 MB shows a quadratic path.
//
//   bench_gpi_read [--write-gpi=<path>] [--write-crafted=<folder>] [--read=<path>]
//                  [benchmark options]
//
// --write-gpi saves the 50,000-point file and --write-crafted the crafted files, so other
// tools can read the same bytes; --read reads one file once and exits, for timing and
// peak memory of a whole process (/usr/bin/time -v); its assets stay in the symbol cache
// under $HOME (the comparison script gives it a temporary one).

#include "bench/SaveFile.h"
#include "bench/gpi/BenchPoints.h"
#include "formats/gpi/GPIFileBuilder.h"
#include "formats/gpi/GPIFileParser.h"
#include "symbols/POISymbolBitmapCache.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/formats/gpi/GPIBytes.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

using namespace wl;
using namespace wl::test::gpi;

namespace {

constexpr int pointCount = 50000;
constexpr int categoryCount = 20;

QByteArray makeFile(const QString& folder)
{
    const QList<POIImportEntry> entries = bench::makeBenchPoints(folder, pointCount, categoryCount, 200);
    const GPIFileBuilder builder(GPIFileBuilder::Environment {
        std::make_shared<const WaypointSymbolRegistry>(), QString(), [](const QString&) {} });
    return builder.buildNow(QStringLiteral("Benchmark"), entries, true);
}

enum class Shape { sharedSound, tinyPhotos, tinyPoints };

const char* shapeName(Shape shape)
{
    switch (shape) {
    case Shape::sharedSound:
        return "shared-sound";
    case Shape::tinyPhotos:
        return "tiny-photos";
    case Shape::tinyPoints:
        return "tiny-points";
    }
    return "";
}

// A crafted file of about `size` bytes.
QByteArray craftedFile(Shape shape, qint64 size)
{
    QByteArray points;
    QByteArray extra;
    switch (shape) {
    case Shape::sharedSound: {
        // Half the file one sound, the other half points that all play it.
        const QByteArray sound = QByteArray("ID3") + QByteArray(size / 2, 's');
        extra = media(1, sound);
        const QByteArray point = waypoint(1, 1, "P", alert(10, 1));
        while (points.size() + point.size() < size / 2)
            points += point;
        break;
    }
    case Shape::tinyPhotos: {
        for (quint32 i = 0; points.size() < size; ++i) {
            const QByteArray photo = QByteArray("\xFF\xD8") + u32(i);
            points += waypoint(1, 1, "P", record(13, u8(0) + u32(quint32(photo.size())) + photo));
        }
        break;
    }
    case Shape::tinyPoints: {
        const QByteArray point = record(2, coordinate(1) + coordinate(2) + u16(1) + u8(0));
        while (points.size() < size)
            points += point;
        break;
    }
    }
    return file(group(points, extra));
}

void BM_ReadFiftyThousandPOIs(benchmark::State& state)
{
    const QTemporaryDir dir;
    const QByteArray file = makeFile(dir.path());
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

// The same file read from disk, as the application reads it: the bytes read into a buffer
// that the walk hands back behind itself.
void BM_ReadFiftyThousandPOIsFromFile(benchmark::State& state)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("benchmark.gpi"));
    {
        QFile out(path);
        const QByteArray bytes = makeFile(dir.path());
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    const POISymbolBitmapCache::Scope scope { POISymbolBitmapCache::Category::session, QUrl::fromLocalFile(path) };
    qsizetype points = 0;
    for (auto _ : state) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the file");
            break;
        }
        const std::optional<GPIFileParser::Result> result = GPIFileParser::parseFile(in, scope);
        points = result ? result->waypoints.size() : 0;
        benchmark::DoNotOptimize(points);
    }
    POISymbolBitmapCache::clear(scope);
    state.counters["points"] = double(points);
}
BENCHMARK(BM_ReadFiftyThousandPOIsFromFile)->Unit(benchmark::kMillisecond);

void BM_ReadCrafted(benchmark::State& state, Shape shape)
{
    const QTemporaryDir dir;
    const QByteArray file = craftedFile(shape, state.range(0));
    const POISymbolBitmapCache::Scope scope { POISymbolBitmapCache::Category::session,
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("crafted.gpi"))) };
    qsizetype points = 0;
    for (auto _ : state) {
        const GPIFileParser::Result result = GPIFileParser::parseWaypoints(file, scope);
        points = result.waypoints.size();
        benchmark::DoNotOptimize(result.waypoints.constData());
    }
    // What the last read left on disk: files by name, and bytes with the hard links of
    // one file counted once.
    qint64 written = 0;
    qsizetype names = 0;
    QSet<ino_t> inodes;
    const QDir folder(POISymbolBitmapCache::scopeDirectory(scope));
    for (const QString& name : folder.entryList(QDir::Files)) {
        struct stat status { };
        if (::stat(QFile::encodeName(folder.filePath(name)).constData(), &status) != 0)
            continue;
        ++names;
        if (!inodes.contains(status.st_ino))
            written += status.st_size;
        inodes.insert(status.st_ino);
    }
    POISymbolBitmapCache::clear(scope);
    state.counters["file_bytes"] = double(file.size());
    state.counters["points"] = double(points);
    state.counters["asset_files"] = double(names);
    state.counters["asset_bytes"] = double(written);
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK_CAPTURE(BM_ReadCrafted, shared_sound, Shape::sharedSound)
    ->Arg(256 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCrafted, tiny_photos, Shape::tinyPhotos)
    ->Arg(256 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCrafted, tiny_points, Shape::tinyPoints)
    ->Arg(256 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond);

} // namespace

// One read of a file, as the comparison with other readers times it, the way the
// application reads one (the file's bytes let go of behind the walk). The read path needs
// no GUI application (images are QImages, encoded to PNG without a platform plugin), so
// none is made: its platform plugin would add about 1 MB to the peak of the process.
int readFile(int argc, char** argv, const QString& path)
{
    const QCoreApplication app(argc, argv);
    QFile in(path);
    const QTemporaryDir dir;
    const POISymbolBitmapCache::Scope scope { POISymbolBitmapCache::Category::session,
        QUrl::fromLocalFile(QDir(dir.path()).filePath(QStringLiteral("benchmark.gpi"))) };
    // The extracted files stay in the symbol cache under $HOME: removing thousands of
    // them is no part of a read, and would swamp its time.
    const std::optional<GPIFileParser::Result> result
        = in.open(QIODevice::ReadOnly) ? GPIFileParser::parseFile(in, scope) : std::nullopt;
    if (!result) {
        std::fprintf(stderr, "Cannot read %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%lld points\n", static_cast<long long>(result->waypoints.size()));
    return 0;
}

int main(int argc, char** argv)
{
    qunsetenv("GPIParserLog");
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--read=", 7) == 0)
            return readFile(argc, argv, QString::fromLocal8Bit(argv[i] + 7));
    }
    // Making the 50,000-point file draws its symbols, which takes a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QString value = QString::fromLocal8Bit(std::strchr(argv[i], '=') ? std::strchr(argv[i], '=') + 1 : "");
        if (std::strncmp(argv[i], "--write-gpi=", 12) == 0) {
            const QTemporaryDir dir;
            if (!bench::saveFile(value, makeFile(dir.path())))
                return 1;
        } else if (std::strncmp(argv[i], "--write-crafted=", 16) == 0) {
            for (Shape shape : { Shape::sharedSound, Shape::tinyPhotos, Shape::tinyPoints }) {
                for (qint64 size : { qint64(256) * 1024, qint64(1024) * 1024 }) {
                    const QString name
                        = QStringLiteral("%1-%2k.gpi").arg(QLatin1String(shapeName(shape))).arg(size / 1024);
                    if (!bench::saveFile(QDir(value).filePath(name), craftedFile(shape, size)))
                        return 1;
                }
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
