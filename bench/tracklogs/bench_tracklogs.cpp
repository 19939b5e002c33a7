// The Track Logs area's costs: loading a 20 MB track log of eight rides through the view
// model (off the GUI thread, measured from the call to the published sessions), and the
// profile chart of a 50,000-point session while the user scrubs (each slider step: the
// nearest-point search, the map marker and the chart's cursor) and when its curve must be
// rebuilt (a new session, mode or size). The frame budget is 16 ms.
//
//   build/bench/bin/bench_tracklogs   (or build/bench/bench/tracklogs/bench_tracklogs)

#include "model/TripSource.h"
#include "platform/CLocale.h"
#include "platform/Settings.h"
#include "screens/map/MapViewModel.h"
#include "screens/tracklogs/TrackLogPanelViewModel.h"
#include "screens/tracklogs/TrackLogProfileGeometry.h"
#include "screens/tracklogs/TrackLogsViewModel.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace wl;

namespace {

constexpr qsizetype trackLogBytes = 20 * 1024 * 1024;
constexpr int trackLogRides = 8;
constexpr int sessionPoints = 50'000;

// The navigator's own layout: one trk per ride, both extension blocks on every point.
QByteArray generateTrackLog()
{
    QByteArray out;
    out.reserve(trackLogBytes + 64 * 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"zumo XT2\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\" "
           "xmlns:tmx=\"http://www.garmin.com/xmlschemas/TrackMotoExtension/v1\">\n";
    const qsizetype perRide = trackLogBytes / trackLogRides;
    int i = 0;
    for (int ride = 0; ride < trackLogRides; ++ride) {
        out += cformat("<trk><name>Ride %d</name><trkseg>\n", ride + 1).toUtf8();
        const qsizetype end = (ride + 1) * perRide;
        while (out.size() < end) {
            const double t = i * 0.00005;
            const qint64 s = i;
            out += cformat("<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.2f</ele><time>2026-05-01T%02d:%02d:%02dZ</time>"
                           "<extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>%.2f</gpxtpx:speed>"
                           "<gpxtpx:course>%.1f</gpxtpx:course></gpxtpx:TrackPointExtension><tmx:TrackMotoExtension>"
                           "<tmx:lean>%.1f</tmx:lean></tmx:TrackMotoExtension></extensions></trkpt>\n",
                46.0 + t * 0.6, 7.0 + t * 0.8, 400.0 + 300.0 * std::sin(i * 0.001), int((s / 3600) % 24),
                int((s / 60) % 60), int(s % 60), 20.0 + 10.0 * std::sin(i * 0.01), std::fmod(i * 0.7, 360.0),
                45.0 * std::sin(i * 0.02))
                       .toUtf8();
            ++i;
        }
        out += "</trkseg></trk>\n";
    }
    out += "</gpx>\n";
    return out;
}

void wait(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    QCoro::connect(std::move(task), &loop, [&] {
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
}

TrackLogSession longSession()
{
    TrackLogSession session;
    session.points.reserve(sessionPoints);
    for (int i = 0; i < sessionPoints; ++i) {
        TrackLogPoint p;
        p.coordinate = { 46.0 + i * 0.00003, 7.0 + i * 0.00004 };
        p.distanceFromStart = i * 5.0;
        p.elevation = 400.0 + 300.0 * std::sin(i * 0.001);
        p.speed = 20.0 + 10.0 * std::sin(i * 0.01);
        p.lean = 45.0 * std::sin(i * 0.02);
        p.course = std::fmod(i * 0.7, 360.0);
        session.points.append(p);
    }
    session.totalDistance = session.points.last().distanceFromStart;
    return session;
}

// From the call to the published sessions: the read and the parse run on the thread pool.
void BM_LoadTrackLog20MB(benchmark::State& state)
{
    QTemporaryDir volume;
    QDir().mkpath(volume.filePath(QStringLiteral("GPX")));
    QFile file(volume.filePath(QStringLiteral("GPX/CurrentTrackLog.gpx")));
    if (!file.open(QIODevice::WriteOnly) || file.write(generateTrackLog()) < 0)
        state.SkipWithError("cannot write the track log");
    file.close();
    TrackLogsViewModel vm;
    for (auto _ : state) {
        wait(vm.loadTrackLogs(
            TripSource::volume(QUrl::fromLocalFile(volume.path())), nullptr, nullptr, std::nullopt, 0));
        if (vm.sessionCount() != trackLogRides)
            state.SkipWithError("the rides were not all read");
    }
    state.counters["MB"] = double(file.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadTrackLog20MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// One slider step over a 50,000-point session: the nearest point, the readout and the map's
// marker (the chart itself only moves its cursor bar).
void BM_ScrubStep50k(benchmark::State& state)
{
    QTemporaryDir home;
    Settings settings(home.filePath(QStringLiteral("defaults.ini")));
    MapViewModel map(&settings);
    TrackLogsViewModel trackLogs;
    TrackLogPanelViewModel panel;
    panel.setTrackLogs(&trackLogs);
    panel.setMapViewModel(&map);
    trackLogs.setSelectedSession(longSession());
    const double total = trackLogs.selectedSession()->totalDistance;
    double d = 0;
    for (auto _ : state) {
        d += total / 997;
        if (d > total)
            d -= total;
        panel.scrub(d);
        benchmark::DoNotOptimize(panel.speedText());
    }
}
BENCHMARK(BM_ScrubStep50k)->Unit(benchmark::kMicrosecond);

// The chart's whole curve of a 50,000-point session, 600 px wide: what it redraws when the
// session, the mode or its size changes.
void BM_ProfileCurve50k(benchmark::State& state)
{
    const TrackLogSession session = longSession();
    const auto mode = static_cast<TrackLogProfileMode>(state.range(0));
    for (auto _ : state) {
        const std::vector<QPointF> curve
            = TrackLogProfileGeometry::curve(session.points, session.totalDistance, mode, QSizeF(600, 70));
        const TrackLogProfileGeometry::Vertices v
            = TrackLogProfileGeometry::vertices(curve, TrackLogProfileGeometry::baseline(mode, 70), 1.5);
        benchmark::DoNotOptimize(v.line.data());
    }
}
BENCHMARK(BM_ProfileCurve50k)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
