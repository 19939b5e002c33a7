// Two shapes of the GPX library's work.
//
// A GPX file of about 100 MB (one long track, waypoints and a route) opened in the GPX
// library's full preview: the time until the preview is there, and the longest time the
// GUI thread's event loop went without turning meanwhile (a timer ticks every 5 ms), which
// stays small because the file is read and parsed on the pool.
#include "screens/library/LibraryGPXAnalysisQueue.h"
#include "screens/library/LibraryGPXFilesViewModel.h"
#include "screens/map/MapViewModel.h"
#include "bench/GuiThread.h"
#include "bench/library/FolderGPXFile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <exception>
#include <functional>

namespace {

constexpr qint64 targetSize = 100LL * 1024 * 1024;

void writeLargeGPX(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the benchmark file");
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
               "xmlns=\"http://www.topografix.com/GPX/1/1\">\n");
    for (int i = 0; i < 200; ++i)
        file.write(QStringLiteral("<wpt lat=\"%1\" lon=\"%2\"><name>Stop %3</name><sym>Flag, Blue</sym></wpt>\n")
                       .arg(46.0 + i * 0.001, 0, 'f', 6)
                       .arg(8.0 + i * 0.001, 0, 'f', 6)
                       .arg(i)
                       .toUtf8());
    file.write("<rte><name>Pass Day</name>\n");
    for (int i = 0; i < 500; ++i)
        file.write(QStringLiteral("<rtept lat=\"%1\" lon=\"%2\"><name>P%3</name></rtept>\n")
                       .arg(46.5 + i * 0.0005, 0, 'f', 6)
                       .arg(8.2 + i * 0.0005, 0, 'f', 6)
                       .arg(i)
                       .toUtf8());
    file.write("</rte>\n<trk><name>Long ride</name><trkseg>\n");
    qint64 i = 0;
    while (file.size() < targetSize) {
        QByteArray chunk;
        for (int k = 0; k < 1000; ++k, ++i)
            chunk += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>%3</ele><time>2024-06-01T08:00:00Z</time></trkpt>\n")
                         .arg(45.0 + double(i % 100000) * 0.00001, 0, 'f', 6)
                         .arg(7.0 + double(i % 77777) * 0.00001, 0, 'f', 6)
                         .arg(500 + i % 1500)
                         .toUtf8();
        file.write(chunk);
    }
    file.write("</trkseg></trk>\n</gpx>\n");
}

// Calls `start` and turns the event loop until the model publishes a listing; the gaps of
// the loop meanwhile, from the call on.
wl::bench::EventLoopGaps listMeasured(wl::LibraryGPXFilesViewModel& model, const std::function<void()>& start)
{
    wl::bench::EventLoopGaps gaps;
    QEventLoop loop;
    bool listed = false;
    const QMetaObject::Connection connection
        = QObject::connect(&model, &wl::LibraryGPXFilesViewModel::listingChanged, &loop, [&] {
              listed = true;
              loop.quit();
          });
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { gaps.turn(); });
    gaps.start();
    ticker.start();
    start();
    if (!listed)
        loop.exec();
    // The stretch ends with one more turn: what the publishing left for the loop is in it.
    QEventLoop last;
    QTimer::singleShot(0, &last, &QEventLoop::quit);
    last.exec();
    gaps.turn();
    QObject::disconnect(connection);
    return gaps;
}

void BM_PreviewOf100MBFile(benchmark::State& state)
{
    QTemporaryDir library;
    writeLargeGPX(library.filePath(QStringLiteral("large.gpx")));
    wl::LibraryGPXFilesViewModel model(library.path());
    listMeasured(model, [&] { model.reload(); });
    qint64 longestStall = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        qint64 stall = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            stall = std::max(stall, sinceTick.restart());
        });
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            QCoro::Task<> preview = model.loadPreview(QStringLiteral("large.gpx"));
            co_await std::move(preview);
            done = true;
            loop.quit();
        };
        sinceTick.start();
        ticker.start();
        QCoro::Task<> running = run();
        if (!done)
            loop.exec();
        ticker.stop();
        longestStall = std::max(longestStall, stall);
        if (!model.hasPreview())
            state.SkipWithError("the preview did not open");
        model.clearPreview();
    }
    // Milliseconds; the GUI thread's longest pause while the file was read and parsed.
    state.counters["longest_gui_stall_ms"] = double(longestStall);
}
BENCHMARK(BM_PreviewOf100MBFile)->Unit(benchmark::kMillisecond)->Iterations(2);

// A folder of 2,000 GPX files of about 20 KB each (a route and a track): the time the
// first listing takes, the time until the quick look of the file selected first is on the
// map, and the time until the analyses behind the content symbols of every file have ended.
// The quick look goes before the analyses still queued: "analyses_left_at_look" says how
// many had not ended when it was drawn. Then the folder is listed again, as each showing of
// the area does, with every file's contents known.
//
// For each listing, the longest time the GUI thread's event loop went without turning (a
// 1 ms timer ticks) from the call until the listing is published, and the thread's own CPU
// time in that longest gap (see wl::bench::EventLoopGaps): the listing, the check of the
// names and their sort belong on the pool, not in these gaps.
constexpr int folderFileCount = 2000;
constexpr int relistings = 5;

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void BM_FolderOf2000Files(benchmark::State& state)
{
    QTemporaryDir library;
    for (int i = 0; i < folderFileCount; ++i)
        wl::bench::writeSmallGPX(library.filePath(QStringLiteral("ride-%1.gpx").arg(i, 4, 10, QLatin1Char('0'))), i);
    double listing = 0;
    double look = 0;
    double allAnalyses = 0;
    double leftAtLook = 0;
    wl::bench::EventLoopGaps first;
    double relistStall = 0;
    double relistBusy = 0;
    for (auto _ : state) {
        wl::MapViewModel map(nullptr);
        map.setAnimateCamera(false);
        wl::LibraryGPXFilesViewModel model(library.path());
        model.setMapViewModel(&map);
        QElapsedTimer timer;
        timer.start();
        first = listMeasured(model, [&] { model.reload(); });
        listing = double(timer.nsecsElapsed()) / 1e6;
        if (model.listedFiles().size() != folderFileCount)
            state.SkipWithError("the folder was not listed whole");
        model.setSelectedItemIdList({ QStringLiteral("f/ride-0000.gpx") });
        if (!waitFor([&] { return !map.explorePolylinesValue().isEmpty(); }, 600000))
            state.SkipWithError("the quick look did not arrive");
        look = double(timer.nsecsElapsed()) / 1e6;
        leftAtLook = double(folderFileCount - model.contentTypeMap().size());
        if (!waitFor([&] { return model.contentTypeMap().size() == folderFileCount; }, 600000))
            state.SkipWithError("the analyses did not end");
        allAnalyses = double(timer.nsecsElapsed()) / 1e6;
        for (int i = 0; i < relistings; ++i) {
            const wl::bench::EventLoopGaps again = listMeasured(model, [&] { model.reload(); });
            relistStall = std::max(relistStall, again.longestStallMs);
            relistBusy = std::max(relistBusy, again.longestBusyMs);
        }
    }
    state.counters["listing_ms"] = listing;
    state.counters["quick_look_ms"] = look;
    state.counters["all_analyses_ms"] = allAnalyses;
    state.counters["analyses_left_at_look"] = leftAtLook;
    // Milliseconds: the GUI thread's longest gap while the folder was listed, and its own
    // CPU time in it; first with 2,000 analyses to start, then the longest of the listings
    // again.
    state.counters["first_listing_gui_stall_ms"] = first.longestStallMs;
    state.counters["first_listing_gui_busy_ms"] = first.longestBusyMs;
    state.counters["relisting_gui_stall_ms"] = relistStall;
    state.counters["relisting_gui_busy_ms"] = relistBusy;
}
BENCHMARK(BM_FolderOf2000Files)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// The library's analysis of one file, as the listing starts it, for the peak memory of a
// whole process (/usr/bin/time -v): the file is streamed through the analysis, never held in
// memory whole, so the peak stays far below the file's size.
int analyseOnce(const QString& path)
{
    wl::LibraryGPXAnalysisQueue queue;
    std::optional<wl::LibraryGPXAnalysis> ended;
    QEventLoop loop;
    queue.analyseAll({ { path, QFileInfo(path).fileName() } }, [&](const QString&, const wl::LibraryGPXAnalysis& analysis) {
        ended = analysis;
        loop.quit();
    });
    if (!ended)
        loop.exec();
    if (ended->failure) {
        std::fprintf(stderr, "%s\n", qPrintable(*ended->failure));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // --analyse-once=<file> analyses one file as the library does, and exits.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--analyse-once=", 15) == 0)
            return analyseOnce(QString::fromLocal8Bit(argv[i] + 15));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
