// The navigator's Current.gpx readers on three large but valid files of one shape each:
// mostly blanks between elements, one extension element whose text is mostly blanks, and
// one extension element with a very long attribute. The benchmarks time files of a few
// megabytes; the reader's memory is measured on a whole process:
//
//   bench_current_gpx [--write=<folder>[:<megabytes>]] [--read=<path>] [--rewrite=<path>]
//                     [--save=<path>] [benchmark options]
//
// --write saves the three files (274 MB each by default) as blanks.gpx,
// extension-text.gpx and long-attribute.gpx in the folder; --read reads one file whole and
// parses it for a rewrite (the whole file, then one parse) and prints the process's peak
// resident memory and the wall and CPU time (user and system) of the whole read;
// --rewrite does the same for a save that adds one waypoint to the file (read, parse,
// write the document, check it); --save does what a save onto the navigator does with it:
// the same rewrite, written in pieces into a new file beside it (<path>.saved, removed
// afterwards). Each option skips the benchmarks.

#include "bench/SaveFile.h"
#include "formats/gpx/CurrentGPXListing.h"
#include "formats/gpx/CurrentGPXParser.h"
#include "formats/gpx/CurrentGPXWriter.h"
#include "formats/gpx/GPXWriterError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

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

enum class Run { read, rewrite, save };

int readOnce(const char* path, Run run)
{
    const bool rewrite = run != Run::read;
    QElapsedTimer wall;
    wall.start();
    QFile in(QString::fromLocal8Bit(path));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Cannot read %s\n", path);
        return 1;
    }
    const QByteArray bytes = in.readAll();
    const long before = peakResidentKB();
    try {
        qsizetype waypoints = 0;
        qsizetype written = 0;
        if (rewrite) {
            GPXImportWaypoint hut;
            hut.name = QStringLiteral("Hut");
            hut.coordinate = { 46.7, 8.4 };
            hut.resolvedSymbol = QStringLiteral("Lodging");
            if (run == Run::save) {
                QSaveFile saved(QString::fromLocal8Bit(path) + QStringLiteral(".saved"));
                if (!saved.open(QIODevice::WriteOnly)) {
                    std::fprintf(stderr, "Cannot write beside %s\n", path);
                    return 1;
                }
                CurrentGPXWriter::write(bytes, { hut }, std::nullopt, GarminDeviceType::zumoXT2, saved);
                written = saved.size();
                if (!saved.commit()) {
                    std::fprintf(stderr, "Cannot write beside %s\n", path);
                    return 1;
                }
                QFile::remove(saved.fileName());
            } else {
                written = CurrentGPXWriter::write(bytes, { hut }, std::nullopt, GarminDeviceType::zumoXT2).size();
            }
        } else {
            waypoints = CurrentGPXParser::parse(bytes).waypoints.size();
        }
        std::printf("%s: %lld MB file, %s %lld; peak resident %ld MB (%ld MB with the file read); "
                    "%lld ms, CPU %ld ms\n",
            path, qlonglong(bytes.size() >> 20), rewrite ? "MB written" : "waypoints",
            qlonglong(rewrite ? written >> 20 : waypoints), peakResidentKB() / 1024, before / 1024,
            qlonglong(wall.elapsed()), cpuMilliseconds());
    } catch (const GPXWriterError& error) {
        std::printf("%s: %s; peak resident %ld MB; %lld ms, CPU %ld ms\n", path, error.what(),
            peakResidentKB() / 1024, qlonglong(wall.elapsed()), cpuMilliseconds());
    }
    return 0;
}

void BM_CurrentGPXParse(benchmark::State& state)
{
    const QByteArray bytes = file(Shape(state.range(0)), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(CurrentGPXParser::parse(bytes).waypoints.size());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_CurrentGPXParse)
    ->ArgsProduct({ { int(Shape::blanks), int(Shape::extensionText), int(Shape::longAttribute) }, { 4 << 20 } })
    ->Unit(benchmark::kMillisecond);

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
            return readOnce(argv[i] + 7, Run::read);
        if (std::strncmp(argv[i], "--rewrite=", 10) == 0)
            return readOnce(argv[i] + 10, Run::rewrite);
        if (std::strncmp(argv[i], "--save=", 7) == 0)
            return readOnce(argv[i] + 7, Run::save);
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
