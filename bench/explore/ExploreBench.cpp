// Decoding a long recorded track, and opening a navigator's Explore database with many
// tracks and reading a collection of them.
#include "explore/ExploreDatabaseService.h"
#include "explore/TrackPointsFormat.h"
#include "tests/device/SqlFixture.h"
#include "tests/explore/TrackBlobBuilder.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Ten hours at one point a second.
QByteArray longTrack(int points)
{
    QList<wl::test::TrackRecord> records;
    records.reserve(points);
    // From point to point the first two values grow by 100 and 50 and the last by 1. For 36,000
    // points the first ends at 540,470,812, still well inside a 32-bit signed integer.
    for (int i = 0; i < points; ++i)
        records.append(wl::test::movingRecord(536870912 + i * 100, 134217728 + i * 50, 1000000000u + quint32(i)));
    return wl::test::xt3Blob(records);
}

void BM_DecodeTrack36000(benchmark::State& state)
{
    const QByteArray blob = longTrack(36000);
    for (auto _ : state) {
        // Detection is timed together with decoding. Its result is dereferenced at once, so
        // longTrack() has to keep producing a layout that detect() recognises.
        const std::optional<wl::TrackPointsFormat> format = wl::TrackPoints::detect(blob);
        QList<wl::ExploreTrackPoint> points = wl::TrackPoints::decode(blob, *format);
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * 36000);
}
BENCHMARK(BM_DecodeTrack36000)->Unit(benchmark::kMillisecond);

// A database of 300 tracks of 3,600 points each, all in one collection.
struct Volume {
    // The folder lives as long as this object, so the database stays on disk until the Volume is
    // destroyed.
    QTemporaryDir dir;
    Volume()
    {
        const QString path = dir.filePath(".System/SQLite/Explore.db");
        QDir().mkpath(QFileInfo(path).path());
        // The track is built and converted once and then shared by the 300 rows. An SQL blob
        // literal takes two hex digits per byte, so the text is twice the size of the blob.
        const QString hex = QString::fromLatin1(longTrack(3600).toHex());
        QString sql = QStringLiteral(
            "CREATE TABLE collections (id INTEGER PRIMARY KEY, name TEXT, show_on_map INTEGER);"
            "CREATE TABLE items (id INTEGER PRIMARY KEY, type INTEGER, name TEXT, lat INTEGER, lon INTEGER,"
            " track_points BLOB, route_points TEXT, color INTEGER, icon INTEGER, uuid BLOB, metadata TEXT);"
            "CREATE TABLE tags (item_id INTEGER, collection_id INTEGER, included INTEGER);"
            "INSERT INTO collections VALUES (1, 'Rides', 1);");
        for (int i = 1; i <= 300; ++i) {
            // One arg() call replaces every %1, so i = 7 gives item 7 named "Ride 7" and a tag
            // that puts item 7 into collection 1. That tag is what makes fetchItems(1) find the
            // track.
            sql += QStringLiteral("INSERT INTO items VALUES (%1, 2, 'Ride %1', 0, 0, X'%2', NULL, 1, NULL, NULL, NULL);"
                                  "INSERT INTO tags VALUES (%1, 1, 1);")
                       .arg(i)
                       .arg(hex);
        }
        wl::test::buildDatabase(path, sql);
    }
};

const Volume& sharedVolume()
{
    // Built on the first call and kept until the process ends, so both database benchmarks pay for
    // it once and outside their timed loops. They share the same file, so neither may change it.
    static Volume volume;
    return volume;
}

void BM_OpenDatabaseWith300Tracks(benchmark::State& state)
{
    const Volume& volume = sharedVolume();
    // Declared before the service, so that it is destroyed after it and the service's folder
    // exists for as long as the service does.
    QTemporaryDir temporary;
    wl::ExploreDatabaseService service(temporary.path());
    const wl::TripSource source = wl::TripSource::volume(QUrl::fromLocalFile(volume.dir.path()));
    for (auto _ : state) {
        // The load is awaited before the items are fetched, because the fetch reads from the
        // database opened here. Loading again in each pass keeps the cost of opening in the
        // measurement.
        wl::test::awaitTask(service.loadDatabase(source, nullptr, std::nullopt));
        const QList<wl::ExploreItem> items = wl::test::awaitTask(service.fetchItems(1));
        benchmark::DoNotOptimize(items.size());
    }
}
BENCHMARK(BM_OpenDatabaseWith300Tracks)->Unit(benchmark::kMillisecond);

// The same, with every point of every track decoded (what showing all lines needs).
void BM_OpenDatabaseWith300TracksDecodingAll(benchmark::State& state)
{
    const Volume& volume = sharedVolume();
    QTemporaryDir temporary;
    wl::ExploreDatabaseService service(temporary.path());
    const wl::TripSource source = wl::TripSource::volume(QUrl::fromLocalFile(volume.dir.path()));
    for (auto _ : state) {
        wl::test::awaitTask(service.loadDatabase(source, nullptr, std::nullopt));
        const QList<wl::ExploreItem> items = wl::test::awaitTask(service.fetchItems(1));
        // Asking each item for its points is the one difference from the benchmark above, so the
        // gap between the two times is the cost of decoding. The sum should come to 300 × 3,600 =
        // 1,080,000 points and gives the optimiser a result it must keep.
        qsizetype points = 0;
        for (const wl::ExploreItem& item : items)
            points += item.trackPoints.points().size();
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_OpenDatabaseWith300TracksDecodingAll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt's event loop needs an application object, so it is created before the benchmarks run and
    // outlives them.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
