// The navigator's Current.gpx listing on three large but valid files of one shape each:
// mostly blanks between elements, one extension element whose text is mostly blanks, and
// one extension element with a very long attribute; and the import's write of a new
// Current.gpx. The benchmarks time files of a few megabytes; the listing's memory is
// measured on a whole process:
//
//   bench_current_gpx [--write=<folder>[:<megabytes>]] [--read=<path>] [benchmark options]
//
// --write saves the three files (274 MB each by default) as blanks.gpx,
// extension-text.gpx and long-attribute.gpx in the folder; --read reads one file whole and
// lists it as the Waypoints area does (the whole file, then one listing) and prints the
// process's peak resident memory and the wall and CPU time (user and system) of the whole
// read. Each option skips the benchmarks.

#include "bench/SaveFile.h"
#include "formats/gpx/CurrentGPXListing.h"
#include "formats/gpx/CurrentGPXWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include <sys/resource.h>

using namespace wl;

namespace {

const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                        "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">\n";

QByteArray waypoint(int i, const QByteArray& extensions = {})
{
    return "<wpt lat=\"46." + QByteArray::number(i) + "\" lon=\"8.5\"><name>W" + QByteArray::number(i)
        + "</name><sym>Flag, Blue</sym>" + (extensions.isEmpty() ? QByteArray() : "<extensions>" + extensions + "</extensions>")
        + "</wpt>\n";
}

// Line breaks and indentation, as a pretty-printer would leave them, `size` bytes.
QByteArray blanks(qint64 size)
{
    const QByteArray line = "\n" + QByteArray(78, ' ');
    QByteArray out;
    out.reserve(size);
    while (out.size() + line.size() <= size)
        out += line;
    out += QByteArray(size - out.size(), ' ');
    return out;
}

enum class Shape { blanks, extensionText, longAttribute };

QByteArray file(Shape shape, qint64 size)
{
    QByteArray out = head;
    for (int i = 0; i < 10; ++i)
        out += waypoint(i);
    switch (shape) {
    case Shape::blanks:
        out += blanks(size);
        break;
    case Shape::extensionText:
        out += waypoint(10, "<gpxx:WaypointExtension><gpxx:Address><gpxx:StreetAddress>" + blanks(size)
                + "Furkastrasse</gpxx:StreetAddress></gpxx:Address></gpxx:WaypointExtension>");
        break;
    case Shape::longAttribute:
        out += waypoint(10, "<gpxx:WaypointExtension note=\"" + QByteArray(size, 'x') + "\"/>");
        break;
    }
    out += waypoint(11) + "</gpx>\n";
    return out;
}

constexpr std::pair<Shape, const char*> shapes[] { { Shape::blanks, "blanks.gpx" },
    { Shape::extensionText, "extension-text.gpx" }, { Shape::longAttribute, "long-attribute.gpx" } };

// User and system time of the process so far, in milliseconds.
long cpuMilliseconds()
{
    rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    const auto ms = [](const timeval& t) { return long(t.tv_sec) * 1000 + long(t.tv_usec) / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

long peakResidentKB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int readOnce(const char* path)
{
    QElapsedTimer wall;
    wall.start();
    QFile in(QString::fromLocal8Bit(path));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Cannot read %s\n", path);
        return 1;
    }
    const QByteArray bytes = in.readAll();
    const long before = peakResidentKB();
    const CurrentGPXListing listing = CurrentGPXListing::read(bytes);
    std::printf("%s: %lld MB file, waypoints %lld%s; peak resident %ld MB (%ld MB with the file read); "
                "%lld ms, CPU %ld ms\n",
        path, qlonglong(bytes.size() >> 20), qlonglong(listing.waypoints.size()),
        listing.failure ? qPrintable(QStringLiteral(" (") + *listing.failure + u')') : "", peakResidentKB() / 1024,
        before / 1024, qlonglong(wall.elapsed()), cpuMilliseconds());
    return 0;
}

// The import's write of a new Current.gpx: `count` waypoints, each with extra fields and
// a note of another namespace, and a route of `count` points; made, then checked.
void BM_CurrentGPXImportWrite(benchmark::State& state)
{
    QList<GPXImportWaypoint> waypoints;
    GPXImportRoute route;
    route.name = QStringLiteral("Alps");
    for (int i = 0; i < state.range(0); ++i) {
        GPXImportWaypoint waypoint;
        waypoint.name = QStringLiteral("Stop %1").arg(i);
        waypoint.coordinate = { 46.0 + i * 1e-5, 8.5 };
        waypoint.resolvedSymbol = QStringLiteral("Flag, Blue");
        waypoint.extraFieldsXML = QStringLiteral("<ele>1200.5</ele><cmt>water &amp; food</cmt><extensions>"
                                                 "<n:note xmlns:n=\"urn:notes\">open daily</n:note></extensions>");
        waypoints.append(waypoint);
        GPXImportRoutePoint point;
        point.coordinate = waypoint.coordinate;
        route.points.append(point);
    }
    qsizetype written = 0;
    for (auto _ : state) {
        written = CurrentGPXWriter::write(waypoints, route, GarminDeviceType::zumoXT2).size();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(state.iterations() * written);
}
BENCHMARK(BM_CurrentGPXImportWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The listing the Waypoints area and the import's duplicate checks read on the work pool.
void BM_CurrentGPXListing(benchmark::State& state)
{
    const QByteArray bytes = file(Shape(state.range(0)), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(CurrentGPXListing::read(bytes).waypoints.size());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_CurrentGPXListing)
    ->ArgsProduct({ { int(Shape::blanks), int(Shape::extensionText), int(Shape::longAttribute) }, { 4 << 20 } })
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--read=", 7) == 0)
            return readOnce(argv[i] + 7);
        if (std::strncmp(argv[i], "--write=", 8) == 0) {
            QString folder = QString::fromLocal8Bit(argv[i] + 8);
            qint64 megabytes = 274;
            if (const qsizetype colon = folder.lastIndexOf(u':'); colon > 0) {
                megabytes = folder.mid(colon + 1).toLongLong();
                folder.truncate(colon);
            }
            for (const auto& [shape, name] : shapes)
                if (!bench::saveFile(QDir(folder).filePath(QLatin1String(name)), file(shape, megabytes << 20)))
                    return 1;
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
