// The library POI area over a GPI file of 50,000 points (written by the application's GPI
// writer): the file opened into the waypoint list (the time until the list model is filled,
// and the longest time the GUI thread's event loop went without turning meanwhile, which stays
// small because the file is read and parsed on the pool), and the list's search per keystroke.
#include "formats/gpi/GPIFileBuilder.h"
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"
#include "screens/librarypoi/POIWaypointFilterModel.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int pointCount = 50000;

void writeLargeGPI(const QString& path)
{
    QList<wl::POIImportEntry> entries;
    entries.reserve(pointCount);
    const QStringList symbols { QStringLiteral("Flag, Blue"), QStringLiteral("Restaurant"), QStringLiteral("Gas Station"),
        QStringLiteral("Lodging") };
    for (int i = 0; i < pointCount; ++i) {
        wl::POIImportEntry entry;
        entry.name = QStringLiteral("Point of interest %1").arg(i);
        entry.coordinate = { 45.0 + (i % 500) * 0.002, 6.0 + (i / 500) * 0.002 };
        entry.symbol = symbols.at(i % symbols.size());
        if (i % 7 == 0)
            entry.comment = QStringLiteral("Open daily");
        entries.append(entry);
    }
    const auto registry = std::make_shared<const wl::WaypointSymbolRegistry>();
    const wl::GPIFileBuilder builder(wl::GPIFileBuilder::defaultEnvironment(registry));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(builder.buildNow(QStringLiteral("Bench"), entries, false)) < 0)
        throw std::runtime_error("cannot write the benchmark file");
}

void BM_Open50000PointGPIFile(benchmark::State& state)
{
    QTemporaryDir library;
    writeLargeGPI(library.filePath(QStringLiteral("Large.gpi")));
    wl::LibraryPOIAreaViewModel model(library.path());
    qint64 longestStall = 0;
    {
        QEventLoop loop;
        auto listing = [&]() -> QCoro::Task<> {
            co_await model.reload();
            loop.quit();
        };
        QCoro::Task<> listed = listing();
        if (model.allItems().isEmpty())
            loop.exec();
    }
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        qint64 stall = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] { stall = std::max(stall, sinceTick.restart()); });
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            QCoro::Task<> open = model.openGPIFile(QStringLiteral("Large.gpi"));
            co_await std::move(open);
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
        if (model.waypointModel()->rowCount() != pointCount)
            state.SkipWithError("the list was not filled");
        model.clearLoadedContent();
    }
    // Milliseconds; the GUI thread's longest pause while the file was read and parsed.
    state.counters["longest_gui_stall_ms"] = double(longestStall);
}
BENCHMARK(BM_Open50000PointGPIFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The waypoint list's search over the 50,000 points of an opened file: one keystroke (the
// search text one character longer, or emptied after the last) filters the sorted rows.
void BM_Filter50000PointsPerKeystroke(benchmark::State& state)
{
    QList<wl::ParsedPOIWaypoint> points;
    points.reserve(pointCount);
    for (int i = 0; i < pointCount; ++i) {
        wl::ParsedPOIWaypoint point;
        point.name = QStringLiteral("Point of interest %1").arg(i);
        points.append(point);
    }
    wl::POIWaypointListModel source;
    source.setWaypoints(points);
    wl::POIWaypointFilterModel rows;
    rows.setSource(&source);
    const QString typed = QStringLiteral("OF INTEREST 4999");
    qsizetype length = 0;
    for (auto _ : state) {
        length = length == typed.size() ? 0 : length + 1;
        rows.setSearchText(typed.left(length));
        benchmark::DoNotOptimize(rows.count());
    }
}
BENCHMARK(BM_Filter50000PointsPerKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
