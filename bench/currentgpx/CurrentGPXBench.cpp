// The navigator's Current.gpx listing on three large but valid files of one shape each:
// mostly blanks between elements, one extension element whose text is mostly blanks, and
// one extension element with a very long attribute; and the import's write of a new
// Current.gpx. The benchmarks time files of a few megabytes; the listing's memory and the
// whole process are measured on files of their own:
//
//   bench_current_gpx [--write=<folder>[:<megabytes>]] [--read=<path>]
//                     [--write-navigator=<path>:<waypoints>:<routes>[:<points per route>]]
//                     [--save=<gpx path>:<Current.gpx path>] [benchmark options]
//
// --write saves the three files (274 MB each by default) as blanks.gpx,
// extension-text.gpx and long-attribute.gpx in the folder; --read lists one file as the
// Waypoints area and the import's duplicate checks do (read in pieces straight into the
// parser) and prints the process's peak resident memory and the wall and CPU time (user
// and system) of the whole read. --write-navigator saves a Current.gpx as a navigator keeps it: the waypoints with
// their Garmin extensions, the routes with via and shaping points and the road-snapping
// points between them (40 points a route by default), pretty-printed; 5,000 waypoints and
// 100 routes make about 5 MB. --save reads a GPX file as the import does and writes all
// its waypoints and its first route as a new Current.gpx (made and checked as the import
// makes it), and prints the same figures. Each option skips the benchmarks (see
// scripts/compare-peers-current.sh for the comparison with other programs).

#include "bench/SaveFile.h"
#include "formats/gpx/CurrentGPXListing.h"
#include "formats/gpx/CurrentGPXWriter.h"
#include "formats/gpx/GPXImportParser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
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

// A Current.gpx as the navigator writes it, `waypoints` waypoints and `routes` routes of
// `points` points each.
QByteArray navigatorFile(int waypoints, int routes, int points)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                     "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                     "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
                     "xmlns:wptx1=\"http://www.garmin.com/xmlschemas/WaypointExtension/v1\" "
                     "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\" creator=\"zumo XT2\" "
                     "version=\"1.1\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                     "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd "
                     "http://www.garmin.com/xmlschemas/GpxExtensions/v3 "
                     "http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd "
                     "http://www.garmin.com/xmlschemas/TripExtensions/v1 "
                     "http://www.garmin.com/xmlschemas/TripExtensionsv1.xsd\">\n"
                     "  <metadata>\n    <link href=\"http://www.garmin.com\">\n"
                     "      <text>Garmin International</text>\n    </link>\n"
                     "    <time>2026-05-01T08:00:00Z</time>\n  </metadata>\n";
    const auto at = [](int i, double spread) {
        return "lat=\"" + QByteArray::number(45.5 + std::fmod(i * 0.000731, spread), 'f', 6) + "\" lon=\""
            + QByteArray::number(6.5 + std::fmod(i * 0.000457, spread * 2), 'f', 6) + '"';
    };
    static const char* const symbols[] = { "Flag, Blue", "Restaurant", "Gas Station", "Scenic Area", "Summit" };
    for (int i = 0; i < waypoints; ++i) {
        const QByteArray n = QByteArray::number(i);
        out += "  <wpt " + at(i, 2.0) + ">\n    <ele>" + QByteArray::number(400 + i % 2500)
            + ".5</ele>\n    <time>2026-04-30T17:12:05Z</time>\n    <name>Stop " + n
            + "</name>\n    <cmt>Fuel &amp; coffee " + n + "</cmt>\n    <sym>" + symbols[i % 5]
            + "</sym>\n    <extensions>\n      <gpxx:WaypointExtension>\n"
              "        <gpxx:DisplayMode>SymbolAndName</gpxx:DisplayMode>\n"
              "        <gpxx:Categories>\n          <gpxx:Category>Passes</gpxx:Category>\n"
              "        </gpxx:Categories>\n        <gpxx:Address>\n"
              "          <gpxx:StreetAddress>Furkastrasse "
            + n
            + "</gpxx:StreetAddress>\n          <gpxx:City>Obergoms</gpxx:City>\n"
              "          <gpxx:Country>CH</gpxx:Country>\n        </gpxx:Address>\n"
              "      </gpxx:WaypointExtension>\n    </extensions>\n  </wpt>\n";
    }
    for (int r = 0; r < routes; ++r) {
        out += "  <rte>\n    <name>Tour " + QByteArray::number(r) + "</name>\n    <extensions>\n"
            + "      <trp:Trip>\n        <trp:TransportationMode>Motorcycling</trp:TransportationMode>\n"
              "      </trp:Trip>\n    </extensions>\n";
        for (int p = 0; p < points; ++p) {
            const int i = r * points + p;
            const bool via = p == 0 || p == points - 1 || p % 8 == 0;
            out += "    <rtept " + at(i, 1.0) + ">\n";
            if (via)
                out += "      <name>Via " + QByteArray::number(i) + "</name>\n";
            out += "      <extensions>\n";
            out += via ? "        <trp:ViaPoint>\n          <trp:CalculationMode>FasterTime</trp:CalculationMode>\n"
                         "          <trp:ElevationMode>Standard</trp:ElevationMode>\n        </trp:ViaPoint>\n"
                       : "        <trp:ShapingPoint />\n";
            if (p + 1 < points) {
                out += "        <gpxx:RoutePointExtension>\n"
                       "          <gpxx:Subclass>000000000000FFFFFFFFFFFFFFFFFFFFFFFF</gpxx:Subclass>\n";
                for (int k = 1; k <= 3; ++k)
                    out += "          <gpxx:rpt " + at(i * 4 + k, 1.0) + " />\n";
                out += "        </gpxx:RoutePointExtension>\n";
            }
            out += "      </extensions>\n    </rtept>\n";
        }
        out += "  </rte>\n";
    }
    out += "</gpx>\n";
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

// The read the Waypoints area and the import's duplicate checks take: the file in pieces
// straight into the parser.
int readOnce(const char* path)
{
    QElapsedTimer wall;
    wall.start();
    const QString name = QString::fromLocal8Bit(path);
    try {
        const CurrentGPXListing listing = CurrentGPXListing::readFile(name);
        std::printf("%s: %lld MB file, waypoints %lld%s; peak resident %ld MB; %lld ms, CPU %ld ms\n", path,
            qlonglong(QFileInfo(name).size() >> 20), qlonglong(listing.waypoints.size()),
            listing.failure ? qPrintable(QStringLiteral(" (") + *listing.failure + u')') : "", peakResidentKB() / 1024,
            qlonglong(wall.elapsed()), cpuMilliseconds());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

ImportDefaults importDefaults()
{
    return { QStringLiteral("Flag, Blue"), RoutingMode::fasterTime, 1, false, false, false,
        GPXTransportationMode::motorcycling };
}

// The import's write of a Current.gpx from a GPX file: read as the import reads it, then
// every waypoint and the first route written and checked, then saved.
int saveOnce(const char* request)
{
    const QString text = QString::fromLocal8Bit(request);
    const qsizetype colon = text.indexOf(u':');
    QElapsedTimer wall;
    wall.start();
    QFile in(text.left(colon));
    if (colon < 0 || !in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Cannot read %s\n", request);
        return 1;
    }
    try {
        const GPXImportDocument document = GPXImportParser(importDefaults()).parse(in);
        const qint64 read = wall.elapsed();
        const std::optional<GPXImportRoute> route
            = document.routes.isEmpty() ? std::nullopt : std::optional<GPXImportRoute>(document.routes.first());
        const QByteArray written = CurrentGPXWriter::write(document.waypoints, route, GarminDeviceType::zumoXT2);
        const qint64 made = wall.elapsed() - read;
        if (!bench::saveFile(text.mid(colon + 1), written))
            return 1;
        std::printf("%s: %lld MB file, waypoints %lld, route points %lld; wrote %lld MB; peak resident %ld MB; "
                    "%lld ms (read %lld ms, made and checked %lld ms), CPU %ld ms\n",
            qPrintable(in.fileName()), qlonglong(in.size() >> 20), qlonglong(document.waypoints.size()),
            qlonglong(route ? route->points.size() : 0), qlonglong(written.size() >> 20), peakResidentKB() / 1024,
            qlonglong(wall.elapsed()), qlonglong(read), qlonglong(made), cpuMilliseconds());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// The import's write of a new Current.gpx: `count` waypoints, each with extra fields and
// a note of another namespace, and a route of `count` points; made, then checked.
void BM_CurrentGPXImportWrite(benchmark::State& state)
{
    QList<GPXImportWaypoint> waypoints;
    GPXImportRoute route;
    route.name = QStringLiteral("Alps");
    // Made in place: a point copied in from the stack trips GCC's maybe-uninitialized
    // warning on its optional texts in optimised builds.
    route.points.resize(state.range(0));
    for (int i = 0; i < state.range(0); ++i) {
        GPXImportWaypoint waypoint;
        waypoint.name = QStringLiteral("Stop %1").arg(i);
        waypoint.coordinate = { 46.0 + i * 1e-5, 8.5 };
        waypoint.resolvedSymbol = QStringLiteral("Flag, Blue");
        waypoint.extraFieldsXML = QStringLiteral("<ele>1200.5</ele><cmt>water &amp; food</cmt><extensions>"
                                                 "<n:note xmlns:n=\"urn:notes\">open daily</n:note></extensions>");
        waypoints.append(waypoint);
        route.points[i].coordinate = waypoint.coordinate;
    }
    qsizetype written = 0;
    for (auto _ : state) {
        written = CurrentGPXWriter::write(waypoints, route, GarminDeviceType::zumoXT2).size();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(state.iterations() * written);
}
BENCHMARK(BM_CurrentGPXImportWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Times the listing of `bytes` saved as a Current.gpx, read from the file as the app reads it.
void listFromFile(benchmark::State& state, const QByteArray& bytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Current.gpx"));
    if (!bench::saveFile(path, bytes)) {
        state.SkipWithError("the file cannot be written");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CurrentGPXListing::readFile(path).waypoints.size());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The listing the Waypoints area and the import's duplicate checks read on the work pool.
void BM_CurrentGPXListing(benchmark::State& state)
{
    const QByteArray bytes = file(Shape(state.range(0)), state.range(1));
    listFromFile(state, bytes);
}
BENCHMARK(BM_CurrentGPXListing)
    ->ArgsProduct({ { int(Shape::blanks), int(Shape::extensionText), int(Shape::longAttribute) }, { 4 << 20 } })
    ->Unit(benchmark::kMillisecond);

// The same listing of a Current.gpx as the navigator keeps it: `waypoints` waypoints and a
// route for every 50 of them (5,000 make about 5 MB).
void BM_CurrentGPXNavigatorListing(benchmark::State& state)
{
    const int waypoints = int(state.range(0));
    listFromFile(state, navigatorFile(waypoints, waypoints / 50, 40));
}
BENCHMARK(BM_CurrentGPXNavigatorListing)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--read=", 7) == 0)
            return readOnce(argv[i] + 7);
        if (std::strncmp(argv[i], "--save=", 7) == 0)
            return saveOnce(argv[i] + 7);
        if (std::strncmp(argv[i], "--write-navigator=", 18) == 0) {
            const QStringList parts = QString::fromLocal8Bit(argv[i] + 18).split(u':');
            if (parts.size() < 3) {
                std::fprintf(stderr, "--write-navigator=<path>:<waypoints>:<routes>[:<points per route>]\n");
                return 1;
            }
            const QByteArray bytes = navigatorFile(parts[1].toInt(), parts[2].toInt(), parts.value(3, "40").toInt());
            return bench::saveFile(parts[0], bytes) ? 0 : 1;
        }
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
