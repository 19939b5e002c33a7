// The GPX readers on a large ride: a generated file of about 20 MB with 200,000 track
// points (time and elevation on each) and one 500-point route that follows the track;
// and the track log reader on a generated navigator track log of about 20 MB (time,
// elevation, speed, course, lean, acceleration and millisecond stamp on every point,
// several rides).
//
//   bench_gpx [--write-gpx=<path>] [--write-track-log=<path>] [benchmark options]
//
// --write-gpx and --write-track-log save the generated files, so other tools can be timed
// on the same bytes; --write-ride-file saves the larger ride below (8 tracks, waypoints,
// a route), --write-blank-file a file of about 256 MB that is mostly blanks between
// elements, --write-comment-file a file of about 275 MB that is one comment between two
// waypoints (for the peak memory of a reader, see scripts/compare-peers.sh). --read=<import|analysis|track-log>:<path> runs one reader once on a file and
// exits, so the whole process can be timed against other programs (see
// scripts/compare-peers.sh). Either kind of option skips the benchmarks.

#include "bench/SaveFile.h"
#include "formats/gpx/CurrentGPXListing.h"
#include "formats/gpx/GPXAnalysisParser.h"
#include "formats/gpx/GPXImportParser.h"
#include "formats/gpx/GeodesicDistance.h"
#include "formats/gpx/TrackLogParserDelegate.h"
#include "formats/gpx/TrackProximityIndex.h"
#include "platform/CLocale.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <utility>

using namespace wl;

namespace {

constexpr int trackPointCount = 200'000;
constexpr int routePointCount = 500;

// A winding ride of about 5 m between points.
Coordinate ridePoint(int i)
{
    const double t = i * 0.00005;
    return { 46.0 + t * 0.6 + 0.01 * std::sin(t * 40.0), 7.0 + t * 0.8 + 0.01 * std::cos(t * 30.0) };
}

QByteArray generateGPX()
{
    QByteArray out;
    out.reserve(21 * 1024 * 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"Wanderloom bench\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
           "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\">\n"
           "<metadata><name>Bench ride</name><time>2024-05-01T06:00:00Z</time></metadata>\n";
    out += "<rte><name>Planned</name>\n";
    for (int i = 0; i < routePointCount; ++i) {
        const Coordinate c = ridePoint(i * (trackPointCount / routePointCount));
        out += cformat("<rtept lat=\"%.7f\" lon=\"%.7f\"><name>RP %d</name><extensions><trp:ViaPoint>"
                       "<trp:CalculationMode>FasterTime</trp:CalculationMode></trp:ViaPoint></extensions></rtept>\n",
            c.latitude, c.longitude, i)
                   .toUtf8();
    }
    out += "</rte>\n<trk><name>Recorded</name><trkseg>\n";
    const qint64 start = 1714543200; // 2024-05-01T06:00:00Z
    for (int i = 0; i < trackPointCount; ++i) {
        const Coordinate c = ridePoint(i);
        const qint64 s = start + i;
        const int hh = int((s / 3600) % 24), mm = int((s / 60) % 60), ss = int(s % 60);
        const int day = 1 + int((s - 1714521600) / 86400);
        out += cformat("<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>2024-05-%02dT%02d:%02d:%02dZ</time>"
                       "</trkpt>\n",
            c.latitude, c.longitude, 400.0 + 300.0 * std::sin(i * 0.001), day, hh, mm, ss)
                   .toUtf8();
    }
    out += "</trkseg></trk>\n</gpx>\n";
    return out;
}

const QByteArray& rideGPX()
{
    static const QByteArray data = generateGPX();
    return data;
}

constexpr int rideFileTracks = 8;
constexpr int rideFileWaypoints = 300;

// A day's ride as riders share it, about 20 MB: 300 waypoints, a 500-point route and
// 200,000 timed track points in 8 tracks.
QByteArray generateRideFile()
{
    QByteArray out;
    out.reserve(21 * 1024 * 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"Wanderloom bench\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
           "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\">\n"
           "<metadata><name>Bench ride</name><time>2024-05-01T06:00:00Z</time></metadata>\n";
    for (int i = 0; i < rideFileWaypoints; ++i) {
        const Coordinate c = ridePoint(i * (trackPointCount / rideFileWaypoints) + 7);
        out += cformat("<wpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><name>Stop %d</name><sym>Flag, Blue</sym>"
                       "</wpt>\n",
            c.latitude, c.longitude, 500.0 + i, i)
                   .toUtf8();
    }
    out += "<rte><name>Planned</name>\n";
    for (int i = 0; i < routePointCount; ++i) {
        const Coordinate c = ridePoint(i * (trackPointCount / routePointCount));
        out += cformat("<rtept lat=\"%.7f\" lon=\"%.7f\"><name>RP %d</name><extensions><trp:ViaPoint>"
                       "<trp:CalculationMode>FasterTime</trp:CalculationMode></trp:ViaPoint></extensions></rtept>\n",
            c.latitude, c.longitude, i)
                   .toUtf8();
    }
    out += "</rte>\n";
    const qint64 start = 1714543200; // 2024-05-01T06:00:00Z
    for (int i = 0; i < trackPointCount; ++i) {
        if (i % (trackPointCount / rideFileTracks) == 0)
            out += cformat("<trk><name>Leg %d</name><trkseg>\n", i / (trackPointCount / rideFileTracks) + 1).toUtf8();
        const Coordinate c = ridePoint(i);
        const qint64 s = start + i;
        const int hh = int((s / 3600) % 24), mm = int((s / 60) % 60), ss = int(s % 60);
        const int day = 1 + int((s - 1714521600) / 86400);
        out += cformat("<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>2024-05-%02dT%02d:%02d:%02dZ</time>"
                       "</trkpt>\n",
            c.latitude, c.longitude, 400.0 + 300.0 * std::sin(i * 0.001), day, hh, mm, ss)
                   .toUtf8();
        if ((i + 1) % (trackPointCount / rideFileTracks) == 0)
            out += "</trkseg></trk>\n";
    }
    out += "</gpx>\n";
    return out;
}

const QByteArray& rideFile()
{
    static const QByteArray data = generateRideFile();
    return data;
}

// About 256 MB, nearly all of it blanks between elements: 64 tracks of 1,000 timed points
// between two runs of 128 MB of blanks and line breaks, one in front of a start tag, one
// in front of an end tag. A reader that keeps the text between two tags holds a run whole,
// in one encoding or two.
QByteArray generateBlankFile()
{
    constexpr int tracks = 64;
    constexpr int pointsPerTrack = 1000;
    const QByteArray blanks = QByteArray("    \n").repeated(128 * 1024 * 1024 / 5);
    QByteArray out;
    out.reserve(2 * blanks.size() + tracks * pointsPerTrack * 120 + 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"Wanderloom bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    out += blanks;
    const qint64 start = 1714543200; // 2024-05-01T06:00:00Z
    for (int t = 0; t < tracks; ++t) {
        out += cformat("<trk><name>Leg %d</name><trkseg>\n", t + 1).toUtf8();
        for (int p = 0; p < pointsPerTrack; ++p) {
            const int i = t * pointsPerTrack + p;
            const Coordinate c = ridePoint(i);
            const qint64 s = start + i;
            out += cformat("<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>2024-05-01T%02d:%02d:%02dZ</time>"
                           "</trkpt>\n",
                c.latitude, c.longitude, 400.0 + 300.0 * std::sin(i * 0.001), int((s / 3600) % 24), int((s / 60) % 60),
                int(s % 60))
                       .toUtf8();
        }
        out += "</trkseg></trk>\n";
    }
    out += blanks;
    out += "</gpx>\n";
    return out;
}

const QByteArray& blankFile()
{
    static const QByteArray data = generateBlankFile();
    return data;
}

// Two waypoints with one comment of about 275 MB between them: a reader passes the comment
// over as it arrives, never holding it.
QByteArray generateCommentFile()
{
    QByteArray out;
    const QByteArray line = "  a long remark about the ride, - and - more of it ...\n";
    const qsizetype lines = 275 * 1000 * 1000 / line.size();
    out.reserve(lines * line.size() + 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"Wanderloom bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
           "<wpt lat=\"47.1\" lon=\"11.2\"><name>Before</name></wpt>\n<!--\n";
    for (qsizetype i = 0; i < lines; ++i)
        out += line;
    out += "-->\n<wpt lat=\"47.2\" lon=\"11.3\"><name>After</name></wpt>\n</gpx>\n";
    return out;
}

const QByteArray& commentFile()
{
    static const QByteArray data = generateCommentFile();
    return data;
}

// One start tag carrying `bytes` worth of attributes: a crafted file's way of making a
// parser quadratic. Timed at two sizes so a quadratic path shows as a 4x jump.
QByteArray attributeFlood(qsizetype bytes)
{
    QByteArray out = "<gpx><wpt lat=\"1\" lon=\"2\"";
    for (int i = 0; out.size() < bytes; ++i)
        out += " a" + QByteArray::number(i) + "=\"x\"";
    out += "/></gpx>";
    return out;
}

constexpr qsizetype trackLogBytes = 20 * 1024 * 1024;
constexpr int trackLogRides = 8;

// The navigator's own layout: one trk per ride, Garmin's and the navigator's extension
// blocks on every point.
QByteArray generateTrackLog()
{
    QByteArray out;
    out.reserve(trackLogBytes + 64 * 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"zumo XT2\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\" "
           "xmlns:tmx=\"http://www.garmin.com/xmlschemas/TrackMotoExtension/v1\">\n"
           "<metadata><time>2024-05-01T06:00:00Z</time></metadata>\n";
    const qsizetype perRide = trackLogBytes / trackLogRides;
    int i = 0;
    for (int ride = 0; ride < trackLogRides; ++ride) {
        out += cformat("<trk><name>Ride %d</name><trkseg>\n", ride + 1).toUtf8();
        const qsizetype end = (ride + 1) * perRide;
        while (out.size() < end) {
            const Coordinate c = ridePoint(i);
            const qint64 s = 1714543200 + i; // from 2024-05-01T06:00:00Z
            const int hh = int((s / 3600) % 24), mm = int((s / 60) % 60), ss = int(s % 60);
            const int day = 1 + int((s - 1714521600) / 86400);
            out += cformat("<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.2f</ele><time>2024-05-%02dT%02d:%02d:%02dZ</time>"
                           "<extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>%.2f</gpxtpx:speed>"
                           "<gpxtpx:course>%.1f</gpxtpx:course></gpxtpx:TrackPointExtension><tmx:TrackMotoExtension>"
                           "<tmx:lean>%.1f</tmx:lean><tmx:accel>%.2f</tmx:accel><tmx:timestamp_ms>%d"
                           "</tmx:timestamp_ms></tmx:TrackMotoExtension></extensions></trkpt>\n",
                c.latitude, c.longitude, 400.0 + 300.0 * std::sin(i * 0.001), day, hh, mm, ss,
                20.0 + 10.0 * std::sin(i * 0.01), std::fmod(i * 0.7, 360.0), 45.0 * std::sin(i * 0.02),
                std::cos(i * 0.03), (i * 37) % 1000)
                       .toUtf8();
            ++i;
        }
        out += "</trkseg></trk>\n";
    }
    out += "</gpx>\n";
    return out;
}

const QByteArray& trackLog()
{
    static const QByteArray data = generateTrackLog();
    return data;
}

qsizetype pointCount(const QList<TrackLogSession>& sessions)
{
    qsizetype n = 0;
    for (const TrackLogSession& s : sessions)
        n += s.points.size();
    return n;
}

void BM_TrackLogReader(benchmark::State& state)
{
    const QByteArray& data = trackLog();
    for (auto _ : state) {
        QList<TrackLogSession> sessions = TrackLogParserDelegate::parse(data);
        benchmark::DoNotOptimize(sessions);
        if (sessions.size() != trackLogRides || !sessions[0].statistics.maxLeanLeft)
            state.SkipWithError("unexpected sessions");
        state.counters["points"] = double(pointCount(sessions));
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_TrackLogReader)->Unit(benchmark::kMillisecond);

// The same log streamed from a file, as the track logs screen reads it.
void BM_TrackLogFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CurrentTrackLog.gpx"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(trackLog()) != trackLog().size()) {
            state.SkipWithError("cannot write the track log");
            return;
        }
    }
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open the track log");
            break;
        }
        QList<TrackLogSession> sessions = TrackLogParserDelegate::parse(file);
        benchmark::DoNotOptimize(sessions);
        if (sessions.size() != trackLogRides)
            state.SkipWithError("unexpected sessions");
    }
    state.SetBytesProcessed(state.iterations() * trackLog().size());
}
BENCHMARK(BM_TrackLogFile)->Unit(benchmark::kMillisecond);

ImportDefaults importDefaults()
{
    return { QStringLiteral("Flag, Blue"), RoutingMode::fasterTime, 1, false, false, false,
        GPXTransportationMode::motorcycling };
}

void BM_ImportReader(benchmark::State& state)
{
    const QByteArray& data = rideGPX();
    for (auto _ : state) {
        GPXImportDocument document = GPXImportParser(importDefaults()).parse(data);
        benchmark::DoNotOptimize(document);
        if (document.tracks.size() != 1 || document.tracks[0].segments[0].points.size() != trackPointCount)
            state.SkipWithError("unexpected document");
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_ImportReader)->Unit(benchmark::kMillisecond);

void BM_Analysis(benchmark::State& state)
{
    const QByteArray& data = rideGPX();
    for (auto _ : state) {
        GPXAnalysisResult result = GPXAnalysisParser(QStringLiteral("ride.gpx"), 10).parse(data);
        benchmark::DoNotOptimize(result);
        if (result.routes.size() != 1 || !result.routes[0].rpxCorrelation
            || !result.routes[0].rpxCorrelation->canGenerateRPX)
            state.SkipWithError("the route should follow the track");
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_Analysis)->Unit(benchmark::kMillisecond);

// The correlation alone: a route of 500 points against a track of 100,000 points.
void BM_RouteOnTrack(benchmark::State& state)
{
    QList<Coordinate> track;
    for (int i = 0; i < 100'000; ++i)
        track << ridePoint(i);
    QList<Coordinate> route;
    for (int i = 0; i < routePointCount; ++i)
        route << ridePoint(i * 200);
    for (auto _ : state) {
        const bool lies = TrackProximityIndex(track, 10).routeLiesOnTrack(route);
        if (!lies)
            state.SkipWithError("the route should follow the track");
        benchmark::DoNotOptimize(lies);
    }
}
BENCHMARK(BM_RouteOnTrack)->Unit(benchmark::kMillisecond);

// The hard case for a proximity search: 100,000 points recorded while parked (all within
// a few metres) and 500 positions each about the tolerance away from them, every one
// searched in full.
void BM_RouteBesideParkedCluster(benchmark::State& state)
{
    QList<Coordinate> track;
    for (int i = 0; i < 100'000; ++i)
        track << Coordinate { 46.0 + 0.00002 * std::sin(i), 7.0 + 0.00002 * std::cos(i * 1.3) };
    QList<Coordinate> route;
    for (int i = 0; i < routePointCount; ++i) // about 10 to 15 m north of the cluster's centre
        route << Coordinate { 46.00009 + 0.0000001 * i, 7.0 };
    for (auto _ : state) {
        const TrackProximityIndex index(track, 10);
        int near = 0;
        for (const Coordinate& p : route)
            near += index.hasPointWithin(p);
        benchmark::DoNotOptimize(near);
    }
}
BENCHMARK(BM_RouteBesideParkedCluster)->Unit(benchmark::kMillisecond);

// Crafted analysis inputs at 256 KB and 1 MB; a path quadratic in the file shows as a 4x
// jump in time per byte between the two sizes.

// Route points each with a ring of track points just outside the tolerance (0.4 % out:
// beyond what the sphere can settle) and one point inside, found last.
QByteArray ringsJustOutside(qint64 size)
{
    QByteArray routes = "<rte><name>R</name>";
    QByteArray track = "<trk><name>T</name><trkseg>";
    for (int n = 0; (routes.size() + track.size()) < size; ++n) {
        const Coordinate centre { 46.0 + 0.01 * n, 7.0 };
        routes += cformat("<rtept lat=\"%.8f\" lon=\"%.8f\"/>", centre.latitude, centre.longitude).toUtf8();
        for (int i = 0; i < 400; ++i) {
            const double b = 2.0 * M_PI * i / 400.0;
            const double d = 10.04 / 6371008.8 * 180.0 / M_PI;
            track += cformat("<trkpt lat=\"%.8f\" lon=\"%.8f\"/>", centre.latitude + d * std::cos(b),
                centre.longitude + d * std::sin(b) / std::cos(centre.latitude * M_PI / 180.0))
                         .toUtf8();
        }
        track += cformat("<trkpt lat=\"%.8f\" lon=\"%.8f\"/>", centre.latitude, centre.longitude).toUtf8();
    }
    return "<gpx>" + routes + "</rte>" + track + "</trkseg></trk></gpx>";
}

// Waypoints with distinct symbols.
QByteArray distinctSymbols(qint64 size)
{
    QByteArray out = "<gpx>";
    for (int i = 0; out.size() < size; ++i)
        out += "<wpt lat=\"1\" lon=\"2\"><sym>Symbol " + QByteArray::number(i) + "</sym></wpt>";
    return out + "</gpx>";
}

// Many one-point routes and as many short tracks, none sharing a name.
QByteArray onePointRoutes(qint64 size)
{
    QByteArray routes;
    QByteArray tracks;
    for (int i = 0; routes.size() + tracks.size() < size; ++i) {
        const double lat = 40.0 + 0.001 * i;
        routes += cformat("<rte><name>R%d</name><rtept lat=\"%.6f\" lon=\"8\"/></rte>", i, lat).toUtf8();
        tracks += cformat("<trk><name>T%d</name><trkseg><trkpt lat=\"%.6f\" lon=\"8.5\"/></trkseg></trk>", i, lat)
                      .toUtf8();
    }
    return "<gpx>" + routes + tracks + "</gpx>";
}

// A point `north` and `east` metres from a position (flat-earth steps, fine at these
// distances).
Coordinate offsetBy(const Coordinate& from, double north, double east)
{
    constexpr double metresPerDegree = 6371008.8 * M_PI / 180.0;
    return { from.latitude + north / metresPerDegree,
        from.longitude + east / (metresPerDegree * std::cos(from.latitude * M_PI / 180.0)) };
}

QByteArray point(const char* tag, const Coordinate& c)
{
    return cformat("<%s lat=\"%.8f\" lon=\"%.8f\"/>", tag, c.latitude, c.longitude).toUtf8();
}

// The corner of four cells of the proximity index's degree grid at a tolerance of 10 m
// (cells four reaches wide), near 46 N 7 E.
Coordinate coarseCorner(double* step)
{
    const double outside = 2.0 * std::sin((10.0 * 1.01 + 0.5) / 6371008.8 / 2.0);
    const double reach = 2.0 * std::asin(outside / 2.0) * 180.0 / M_PI * (1.0 + 1e-9) + 1e-9;
    *step = 4.0 * reach;
    return { std::floor((46.0 + 90.0) / *step) * *step - 90.0, std::floor((7.0 + 180.0) / *step) * *step - 180.0 };
}

// Half the file a route whose points all lie within a metre of one spot, half a track
// through that spot that winds back and forth between the far corners of the two grid
// cells north of it (40 m away, outside every cell a question around the spot reads), so
// that each of its points starts a run of its own in a cell every question visits.
QByteArray clusterBesideWindingTrack(qint64 size)
{
    double step = 0;
    const Coordinate corner = coarseCorner(&step);
    const Coordinate spot = offsetBy(corner, 0.5, 0.5);
    QByteArray route = "<rte><name>R</name>";
    for (int i = 0; route.size() < size / 2; ++i)
        route += point("rtept", offsetBy(spot, 0.3 * std::sin(i), 0.3 * std::cos(i)));
    QByteArray track = "<trk><name>T</name><trkseg>" + point("trkpt", spot);
    const Coordinate west { corner.latitude + 0.9 * step, corner.longitude - 0.5 * step };
    const Coordinate east { corner.latitude + 0.9 * step, corner.longitude + 0.5 * step };
    for (int i = 0; track.size() < size / 2; ++i)
        track += point("trkpt", i % 2 == 0 ? west : east);
    return "<gpx>" + route + "</rte>" + track + "</trkseg></trk></gpx>";
}

// Half the file a route whose points all lie within a metre of one spot, half a track
// that circles the spot just outside the tolerance (where the sphere cannot settle a
// point) and passes through the spot only at its end.
QByteArray clusterInsideRing(qint64 size)
{
    const Coordinate spot { 46.0, 7.0 };
    QByteArray route = "<rte><name>R</name>";
    for (int i = 0; route.size() < size / 2; ++i)
        route += point("rtept", offsetBy(spot, 0.3 * std::sin(i), 0.3 * std::cos(i)));
    QByteArray track = "<trk><name>T</name><trkseg>";
    for (int i = 0; track.size() < size / 2; ++i) {
        const double bearing = i * 0.001;
        track += point("trkpt", offsetBy(spot, 10.4 * std::cos(bearing), 10.4 * std::sin(bearing)));
    }
    track += point("trkpt", spot);
    return "<gpx>" + route + "</rte>" + track + "</trkseg></trk></gpx>";
}

// Half the file one-point tracks at one spot, half a route through the spot ending far
// away, so that it lies on none of them: every track is a candidate.
QByteArray clusterOnManyTracks(qint64 size)
{
    const Coordinate spot { 46.0, 7.0 };
    QByteArray route = "<rte><name>R</name>";
    for (int i = 0; route.size() < size / 2; ++i)
        route += point("rtept", offsetBy(spot, 0.3 * std::sin(i), 0.3 * std::cos(i)));
    route += point("rtept", offsetBy(spot, 1000, 0));
    QByteArray tracks;
    for (int i = 0; tracks.size() < size / 2; ++i)
        tracks += "<trk><trkseg>" + point("trkpt", offsetBy(spot, 0.2 * std::cos(i), 0.2 * std::sin(i)))
            + "</trkseg></trk>";
    return "<gpx>" + route + "</rte>" + tracks + "</gpx>";
}

// Half the file one-point routes named R1, R2, ... at one spot, half one track whose
// points all lie within 0.2 m of it: every route has every track point near its start.
QByteArray routesAtOneCrowdedSpot(qint64 size)
{
    const Coordinate spot { 46.0, 7.0 };
    QByteArray routes;
    for (int i = 1; routes.size() < size / 2; ++i)
        routes += "<rte><name>R" + QByteArray::number(i) + "</name>" + point("rtept", spot) + "</rte>";
    QByteArray track = "<trk><name>T</name><trkseg>";
    for (int i = 0; track.size() < size / 2; ++i)
        track += point("trkpt", offsetBy(spot, 0.2 * std::cos(i), 0.2 * std::sin(i)));
    return "<gpx>" + routes + track + "</trkseg></trk></gpx>";
}

void craftedAnalysis(benchmark::State& state, QByteArray (*make)(qint64))
{
    const QByteArray data = make(state.range(0));
    for (auto _ : state) {
        GPXAnalysisResult result = GPXAnalysisParser(QStringLiteral("crafted.gpx"), 10).parse(data);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK_CAPTURE(craftedAnalysis, ringsJustOutside, ringsJustOutside)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(craftedAnalysis, distinctSymbols, distinctSymbols)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(craftedAnalysis, onePointRoutes, onePointRoutes)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(craftedAnalysis, clusterBesideWindingTrack, clusterBesideWindingTrack)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(craftedAnalysis, clusterInsideRing, clusterInsideRing)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(craftedAnalysis, clusterOnManyTracks, clusterOnManyTracks)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(craftedAnalysis, routesAtOneCrowdedSpot, routesAtOneCrowdedSpot)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

// Many routes starting in one spot that as many one-point tracks pass, each route leaving
// for a place 1 km away (the count of each is the first argument; 6,400 make a file of
// about 1.3 MB). With the second argument 0 no track reaches those places; with 1 one more
// track, a ring, passes all of them but not the spot, so that every route point has a track
// nearby but no track has them all. Either way a route lies on no track, and its work must
// not grow with the tracks of the crowd: "track_measurements" counts the routes measured
// against a whole track.
QByteArray routesLeavingACrowd(int count, bool ring)
{
    const Coordinate spot { 46.0, 7.0 };
    QByteArray out = "<gpx>";
    for (int i = 0; i < count; ++i)
        out += "<rte><name>R" + QByteArray::number(i) + "</name>"
            + point("rtept", offsetBy(spot, 0.3 * std::sin(i), 0.3 * std::cos(i)))
            + point("rtept", offsetBy(spot, 1000 * std::cos(i), 1000 * std::sin(i))) + "</rte>";
    for (int i = 0; i < count; ++i)
        out += "<trk><name>T" + QByteArray::number(i) + "</name><trkseg>"
            + point("trkpt", offsetBy(spot, 0.2 * std::cos(i), 0.2 * std::sin(i))) + "</trkseg></trk>";
    if (ring) {
        out += "<trk><name>Ring</name><trkseg>";
        for (int i = 0; i < count; ++i)
            out += point("trkpt", offsetBy(spot, 1000 * std::cos(i), 1000 * std::sin(i)));
        out += "</trkseg></trk>";
    }
    return out + "</gpx>";
}

// The analysis of a file of state.range(0) routes none of which lies on a track, at the
// tolerance given.
void analyseRoutesOnNoTrack(benchmark::State& state, const QByteArray& data, double tolerance)
{
    std::uint64_t measurements = 0;
    std::uint64_t visits = 0;
    for (auto _ : state) {
        GPXAnalysisParser parser(QStringLiteral("crowd.gpx"), tolerance);
        GPXAnalysisResult result = parser.parse(data);
        benchmark::DoNotOptimize(result);
        measurements = parser.trackMeasurements();
        visits = parser.proximityVisits();
        if (result.routes.size() != state.range(0) || result.routes[0].rpxCorrelation)
            state.SkipWithError("no route should lie on a track");
    }
    state.counters["track_measurements"] = double(measurements);
    // The track points and runs the route-on-track tests looked at: work that grows with the
    // file where the time does.
    state.counters["proximity_visits"] = double(visits);
    state.counters["file_kb"] = double(data.size()) / 1024.0;
}

void BM_RoutesLeavingACrowdOfTracks(benchmark::State& state)
{
    analyseRoutesOnNoTrack(state, routesLeavingACrowd(int(state.range(0)), state.range(1) != 0), 10);
}
BENCHMARK(BM_RoutesLeavingACrowdOfTracks)
    ->ArgNames({ "routes", "ring" })
    ->ArgsProduct({ { 400, 3200, 6400 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond);

// Routes of five points through five spots 1 km apart, and as many tracks that each pass four
// of the five (track i leaves out spot i mod 5), every point within `spread` metres of its
// spot: every route point lies in a crowd of tracks, and no track carries a route. The time
// must grow with the file (about 92 KB for 200 routes), not with routes times tracks, also
// where the points of a spot lie too far apart for one route point to stand for another.
QByteArray routesThroughSpotsTracksPassInParts(int count, double spread = 0.3)
{
    const Coordinate first { 46.0, 7.0 };
    const auto spot = [&](int s, int i) {
        return offsetBy(
            offsetBy(first, 0, 1000.0 * s), spread * std::sin(i * 7.0 + s), spread * std::cos(i * 1.3 + s));
    };
    QByteArray out = "<gpx>";
    for (int i = 0; i < count; ++i) {
        out += "<rte><name>R" + QByteArray::number(i) + "</name>";
        for (int s = 0; s < 5; ++s)
            out += point("rtept", spot(s, i));
        out += "</rte>";
    }
    for (int i = 0; i < count; ++i) {
        out += "<trk><name>T" + QByteArray::number(i) + "</name><trkseg>";
        for (int s = 0; s < 5; ++s) {
            if (s != i % 5)
                out += point("trkpt", spot(s, i + 1));
        }
        out += "</trkseg></trk>";
    }
    return out + "</gpx>";
}

// Each row names its tolerance in metres and its spread in decimetres: the wizard's 10 m and
// the library's 50 m, with the points of a spot a few decimetres apart, and spread about as
// far as the tolerance reaches, where a route point's neighbours in the crowd differ from
// one route to the next.
void BM_RoutesThroughSpotsTracksPassInParts(benchmark::State& state)
{
    analyseRoutesOnNoTrack(state,
        routesThroughSpotsTracksPassInParts(int(state.range(0)), double(state.range(2)) / 10.0),
        double(state.range(1)));
}
BENCHMARK(BM_RoutesThroughSpotsTracksPassInParts)
    ->ArgNames({ "routes", "tolerance_m", "spread_dm" })
    ->ArgsProduct({ { 200, 400, 800, 1600, 3200 }, { 10 }, { 3, 100 } })
    ->ArgsProduct({ { 200, 400, 800, 1600, 3200 }, { 50 }, { 3, 100, 400 } })
    // Where the points of a spot spread about as far as the tolerance reaches, a file four
    // times larger than the others (about 6 MB) and one twice as large at the library's
    // tolerance.
    ->Args({ 12800, 10, 100 })
    ->Args({ 6400, 50, 400 })
    ->Unit(benchmark::kMillisecond);

// The three GPX readers on the shared 20 MB ride (8 tracks, waypoints and a route).
void BM_RideFileImport(benchmark::State& state)
{
    const QByteArray& data = rideFile();
    for (auto _ : state) {
        GPXImportDocument document = GPXImportParser(importDefaults()).parse(data);
        benchmark::DoNotOptimize(document);
        if (document.tracks.size() != rideFileTracks || document.waypoints.size() != rideFileWaypoints)
            state.SkipWithError("unexpected document");
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_RideFileImport)->Unit(benchmark::kMillisecond);

void BM_RideFileAnalysis(benchmark::State& state)
{
    const QByteArray& data = rideFile();
    for (auto _ : state) {
        GPXAnalysisResult result = GPXAnalysisParser(QStringLiteral("ride.gpx"), 10).parse(data);
        benchmark::DoNotOptimize(result);
        if (result.routes.size() != 1)
            state.SkipWithError("unexpected analysis");
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_RideFileAnalysis)->Unit(benchmark::kMillisecond);

void BM_RideFileTrackLog(benchmark::State& state)
{
    const QByteArray& data = rideFile();
    for (auto _ : state) {
        QList<TrackLogSession> sessions = TrackLogParserDelegate::parse(data);
        if (sessions.size() != rideFileTracks || pointCount(sessions) != trackPointCount)
            state.SkipWithError("unexpected sessions");
        benchmark::DoNotOptimize(sessions);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_RideFileTrackLog)->Unit(benchmark::kMillisecond);

// Import and analysis of the same ride streamed from a file, as whole-process reads do:
// no copy of the file is held in memory.
template <typename Read> void rideFromFile(benchmark::State& state, Read read)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ride.gpx"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(rideFile()) != rideFile().size()) {
            state.SkipWithError("cannot write the ride");
            return;
        }
    }
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open the ride");
            break;
        }
        if (!read(file))
            state.SkipWithError("unexpected result");
    }
    state.SetBytesProcessed(state.iterations() * rideFile().size());
}

void BM_RideFileImportFromFile(benchmark::State& state)
{
    rideFromFile(state, [](QFile& file) {
        GPXImportDocument document = GPXImportParser(importDefaults()).parse(file);
        benchmark::DoNotOptimize(document);
        return document.tracks.size() == rideFileTracks && document.waypoints.size() == rideFileWaypoints;
    });
}
BENCHMARK(BM_RideFileImportFromFile)->Unit(benchmark::kMillisecond);

void BM_RideFileAnalysisFromFile(benchmark::State& state)
{
    rideFromFile(state, [](QFile& file) {
        GPXAnalysisResult result = GPXAnalysisParser(QStringLiteral("ride.gpx"), 10).parse(file);
        benchmark::DoNotOptimize(result);
        return result.routes.size() == 1;
    });
}
BENCHMARK(BM_RideFileAnalysisFromFile)->Unit(benchmark::kMillisecond);

void BM_AttributeFlood(benchmark::State& state)
{
    const QByteArray data = attributeFlood(state.range(0));
    for (auto _ : state) {
        QList<TrackLogSession> sessions = TrackLogParserDelegate::parse(data);
        benchmark::DoNotOptimize(sessions);
        GPXImportDocument document = GPXImportParser(importDefaults()).parse(data);
        if (document.waypoints.size() != 1)
            state.SkipWithError("the waypoint should be read");
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_AttributeFlood)->Arg(256 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

// The same flood read from a device, in pieces: a token longer than a piece is where a
// streaming parser can turn quadratic.
void BM_AttributeFloodFromDevice(benchmark::State& state)
{
    const QByteArray data = attributeFlood(state.range(0));
    for (auto _ : state) {
        QBuffer device;
        device.setData(data);
        device.open(QIODevice::ReadOnly);
        QList<TrackLogSession> sessions = TrackLogParserDelegate::parse(device);
        benchmark::DoNotOptimize(sessions);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_AttributeFloodFromDevice)
    ->Arg(256 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(4 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond);

// A file whose root declares `declarations` namespaces and whose `elements` waypoints each
// declare one more: a reader that looked for a prefix among every binding in scope, or
// forgot all it had resolved at each declaration, would take time growing with their
// product. Both double from row to row; the time should double with them, not quadruple.
QByteArray namespaceFlood(qint64 declarations, qint64 elements)
{
    QByteArray data = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"b\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\"";
    for (qint64 i = 0; i < declarations; ++i)
        data += " xmlns:n" + QByteArray::number(i) + "=\"urn:n" + QByteArray::number(i) + '"';
    data += ">\n";
    for (qint64 i = 0; i < elements; ++i)
        data += "<wpt lat=\"46.5\" lon=\"7.5\" xmlns:w=\"urn:w\"><name>P" + QByteArray::number(i)
            + "</name><w:note>n</w:note></wpt>\n";
    return data + "</gpx>\n";
}

void BM_NamespaceDeclarations(benchmark::State& state)
{
    const QByteArray data = namespaceFlood(state.range(0), state.range(1));
    // The listing reads a navigator's Current.gpx from its file.
    QTemporaryDir folder;
    const QString current = folder.filePath(QStringLiteral("Current.gpx"));
    if (!bench::saveFile(current, data)) {
        state.SkipWithError("the file cannot be written");
        return;
    }
    for (auto _ : state) {
        GPXImportDocument document = GPXImportParser(importDefaults()).parse(data);
        if (document.waypoints.size() != state.range(1))
            state.SkipWithError("every waypoint should be read");
        benchmark::DoNotOptimize(document);
        CurrentGPXListing listing = CurrentGPXListing::readFile(current);
        if (listing.waypoints.size() != state.range(1))
            state.SkipWithError("every waypoint should be listed");
        benchmark::DoNotOptimize(listing);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_NamespaceDeclarations)
    ->ArgNames({ "declarations", "elements" })
    ->Args({ 1024, 8192 })
    ->Args({ 2048, 16384 })
    ->Args({ 4096, 32768 })
    ->Unit(benchmark::kMillisecond);

// --read=<reader>:<path>: one reader, once, on a file; prints what it found.
int readOnce(const char* request)
{
    const QString text = QString::fromLocal8Bit(request);
    const qsizetype colon = text.indexOf(u':');
    const QString reader = text.left(colon);
    QFile file(text.mid(colon + 1));
    if (colon < 0 || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Cannot read %s\n", request);
        return 1;
    }
    try {
        if (reader == u"track-log") {
            const QList<TrackLogSession> sessions = TrackLogParserDelegate::parse(file);
            std::printf("%lld sessions, %lld points\n", qlonglong(sessions.size()), qlonglong(pointCount(sessions)));
        } else if (reader == u"import") {
            const GPXImportDocument document = GPXImportParser(importDefaults()).parse(file);
            std::printf("%lld waypoints, %lld routes, %lld tracks\n", qlonglong(document.waypoints.size()),
                qlonglong(document.routes.size()), qlonglong(document.tracks.size()));
        } else if (reader == u"analysis") {
            const GPXAnalysisResult result = GPXAnalysisParser(file.fileName(), 10).parse(file);
            std::printf("%lld waypoints, %lld routes\n", qlonglong(result.waypointCount), qlonglong(result.routes.size()));
        } else {
            std::fprintf(stderr, "Unknown reader %s\n", qPrintable(reader));
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::pair<const char*, const QByteArray& (*)()> outputs[] = {
        { "--write-gpx=", rideGPX },
        { "--write-track-log=", trackLog },
        { "--write-ride-file=", rideFile },
        { "--write-blank-file=", blankFile },
        { "--write-comment-file=", commentFile },
    };
    int kept = 1;
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--read=", 7) == 0)
            return readOnce(argv[i] + 7);
        bool consumed = false;
        for (const auto& [flag, content] : outputs) {
            if (std::strncmp(argv[i], flag, std::strlen(flag)) != 0)
                continue;
            consumed = true;
            QFile file(QString::fromLocal8Bit(argv[i] + std::strlen(flag)));
            if (!file.open(QIODevice::WriteOnly) || file.write(content()) != content().size()) {
                std::fprintf(stderr, "Cannot write %s\n", argv[i] + std::strlen(flag));
                return 1;
            }
        }
        if (!consumed)
            argv[kept++] = argv[i];
        filesOnly = filesOnly || consumed;
    }
    if (filesOnly)
        return 0;
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
