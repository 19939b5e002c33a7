// Showing an Explore track of ten hours at one point a second (36,000 points): what
// selecting it costs (decoding the stored bytes, the track-log points with their distances,
// the statistics and their markers), drawing its line simplified at a zoom level, its
// profile at the chart's width, and one slider move.
#include "explore/ExploreTrackData.h"
#include "explore/ExploreTrackPoint.h"
#include "formats/gpx/TrackLogParserDelegate.h"
#include "screens/explore/ExploreViewModel.h"
#include "screens/map/MapCamera.h"
#include "screens/map/PolylineSimplifier.h"
#include "screens/tracklogs/TrackLogProfileGeometry.h"
#include "tests/explore/TrackBlobBuilder.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int trackPoints = 36000;

QByteArray longTrack()
{
    QList<wl::test::TrackRecord> records;
    records.reserve(trackPoints);
    for (int i = 0; i < trackPoints; ++i) {
        wl::test::TrackRecord r = wl::test::movingRecord(
            536870912 + i * 100, 134217728 + qint32(50 * i + 4000 * std::sin(i / 300.0)), 1000000000u + quint32(i));
        r.elevation = float(500 + 300 * std::sin(i / 1000.0));
        r.leanBits = wl::test::floatBits(float(40 * std::sin(i / 40.0)));
        records.append(r);
    }
    return wl::test::xt3Blob(records);
}

const QByteArray& blob()
{
    static const QByteArray bytes = longTrack();
    return bytes;
}

QList<wl::TrackLogPoint> selectedPoints()
{
    const wl::ExploreTrackData data(blob(), wl::TrackPointsFormat::xt3);
    return wl::toTrackLogPoints(data.points());
}

// Selecting the track: decoded on first use, then its points, statistics and markers.
void BM_SelectTrack36000(benchmark::State& state)
{
    for (auto _ : state) {
        const wl::ExploreTrackData data(blob(), wl::TrackPointsFormat::xt3);
        const QList<wl::TrackLogPoint> points = wl::toTrackLogPoints(data.points());
        const wl::TrackLogStatistics statistics = wl::TrackLogParserDelegate::computeStatistics(points);
        const QList<wl::TrackLogAnnotation> markers = wl::exploreTrackAnnotations(points, statistics);
        benchmark::DoNotOptimize(markers.size());
    }
    state.SetItemsProcessed(state.iterations() * trackPoints);
}
BENCHMARK(BM_SelectTrack36000)->Unit(benchmark::kMillisecond);

// The line at a zoom level where the whole track fills about 1,000 pixels.
void BM_SimplifyTrack36000(benchmark::State& state)
{
    const QList<wl::TrackLogPoint> points = selectedPoints();
    std::vector<QPointF> world;
    world.reserve(points.size());
    for (const wl::TrackLogPoint& p : points)
        world.push_back(wl::webMercator::project(wl::GeoPoint { p.coordinate.latitude, p.coordinate.longitude }));
    double minX = world.front().x(), maxX = minX;
    for (const QPointF& p : world) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
    }
    const double scale = 1000.0 / std::max(maxX - minX, 1e-9);
    std::vector<QPointF> pixels;
    pixels.reserve(world.size());
    for (const QPointF& p : world)
        pixels.emplace_back(p.x() * scale, p.y() * scale);
    std::size_t kept = 0;
    for (auto _ : state) {
        const std::vector<std::uint32_t> indices = wl::simplifyPolyline(pixels, 0.5);
        kept = indices.size();
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["kept"] = double(kept);
}
BENCHMARK(BM_SimplifyTrack36000)->Unit(benchmark::kMillisecond);

// The profile chart at 800 pixels, in each mode.
void BM_ProfileTrack36000(benchmark::State& state)
{
    const QList<wl::TrackLogPoint> points = selectedPoints();
    const double total = points.constLast().distanceFromStart;
    const auto mode = wl::TrackLogProfileMode(state.range(0));
    for (auto _ : state) {
        const std::vector<QPointF> curve = wl::TrackLogProfileGeometry::curve(points, total, mode, QSizeF(800, 70));
        const auto vertices = wl::TrackLogProfileGeometry::vertices(curve, 70, 1.5);
        benchmark::DoNotOptimize(vertices.line.data());
    }
}
BENCHMARK(BM_ProfileTrack36000)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One slider move: the nearest point of the track.
void BM_SliderMoveTrack36000(benchmark::State& state)
{
    const QList<wl::TrackLogPoint> points = selectedPoints();
    const double total = points.constLast().distanceFromStart;
    double distance = 0;
    for (auto _ : state) {
        distance = std::fmod(distance + total / 977, total);
        benchmark::DoNotOptimize(wl::ExploreViewModel::pointAtDistance(points, distance));
    }
}
BENCHMARK(BM_SliderMoveTrack36000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
