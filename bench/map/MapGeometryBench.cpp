// The per-zoom work behind drawing a long track: projecting and simplifying a 500,000-point
// ride, and fitting the camera to it; and the per-frame work of a camera moving over a file's
// 50,000 markers: finding those in view.
#include "screens/map/MapAnnotationModel.h"
#include "screens/map/MapCamera.h"
#include "screens/map/PolylineSimplifier.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A winding ride of about 2,000 km through the Alps, one point every few metres.
std::vector<wl::GeoPoint> ride(std::size_t count)
{
    std::vector<wl::GeoPoint> points;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(count);
        points.push_back({ 46.0 + 1.5 * std::sin(t * 40.0) + 0.01 * std::sin(t * 9000.0),
            6.0 + 8.0 * t + 0.01 * std::cos(t * 7000.0) });
    }
    return points;
}

void simplifyAtZoom(benchmark::State& state)
{
    const std::vector<wl::GeoPoint> points = ride(500000);
    const double size = wl::MapCamera::tileSize * std::exp2(static_cast<double>(state.range(0)));
    std::size_t kept = 0;
    for (auto _ : state) {
        std::vector<QPointF> world;
        world.reserve(points.size());
        for (const wl::GeoPoint& point : points)
            world.push_back(wl::webMercator::project(point) * size);
        kept = wl::simplifyPolyline(world, 0.5).size();
        benchmark::DoNotOptimize(kept);
    }
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(simplifyAtZoom)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond);

void fitCamera(benchmark::State& state)
{
    const std::vector<wl::GeoPoint> points = ride(500000);
    wl::MapCamera camera(QSizeF(1200, 800), { 0, 0 }, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(camera.fit(points, 40));
}
BENCHMARK(fitCamera)->Unit(benchmark::kMillisecond);

// A camera zooming in on a file of 50,000 points of interest, a step a frame as a fit's
// animation does, from the whole region down to a town where few of them are in view.
void markersInViewWhileZooming(benchmark::State& state)
{
    std::vector<wl::MapAnnotation> markers;
    for (const wl::GeoPoint& point : ride(50000)) {
        wl::MapAnnotation marker;
        marker.key = QStringLiteral("poi:%1").arg(markers.size());
        marker.position = point;
        markers.push_back(std::move(marker));
    }
    wl::MapAnnotationModel model;
    wl::MapCamera camera(QSizeF(1200, 800), { 46.0, 10.0 }, 6);
    model.setAnnotations(wl::MapAnnotationList(std::move(markers)), camera);
    int step = 0;
    for (auto _ : state) {
        camera.setZoom(6.0 + (++step % 60) * 0.1);
        model.cameraMoved(camera);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(markersInViewWhileZooming)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
