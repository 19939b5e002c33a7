// A whole wizard import of a 20 MB GPX file into the library: the file is read for import,
// its waypoints, routes and track are chosen as the wizard's steps leave them, and the
// executor writes the GPX and GPI files into a private folder and delivers them.
#include "formats/gpi/GPIFileBuilder.h"
#include "formats/gpx/GPXImportParser.h"
#include "model/GPXImportSession.h"
#include "platform/ThreadBoundShared.h"
#include "import/WizardImportExecutor.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/support/AwaitTask.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>

using namespace wl;

namespace {

using wl::test::awaitTask;

// 300 waypoints with symbols, two routes of 150 points (every fifth a via point) and one
// timed track with elevations, filled up to 20 MB.
const QByteArray& largeGPX()
{
    // Built once, on the first call, and kept for the life of the program. Both benchmarks and
    // every rerun the library makes of them get the same bytes, and both call it ahead of their
    // timed loops, so its cost stays out of the figures.
    static const QByteArray bytes = [] {
        QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                         "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\" creator=\"bench\" "
                         "version=\"1.1\">\n<metadata><name>Big ride</name></metadata>\n";
        // Even numbers take the name with a comma in it, odd ones the plain name, which gives 150
        // waypoints of each symbol.
        for (int i = 0; i < 300; ++i)
            out += QStringLiteral("<wpt lat=\"%1\" lon=\"%2\"><name>Stop %3</name><sym>%4</sym></wpt>\n")
                       .arg(46.0 + i * 0.001, 0, 'f', 6)
                       .arg(8.0 + i * 0.001, 0, 'f', 6)
                       .arg(i)
                       .arg(i % 2 ? QStringLiteral("Restaurant") : QStringLiteral("Flag, Blue"))
                       .toUtf8();
        for (int r = 0; r < 2; ++r) {
            out += QStringLiteral("<rte><name>Route %1</name>\n").arg(r).toUtf8();
            for (int i = 0; i < 150; ++i) {
                // Indices 0, 5, up to 145 match, so each route has 30 via points and 120 shaping
                // points.
                const QByteArray kind = i % 5 == 0
                    ? "<trp:ViaPoint><trp:CalculationMode>FasterTime</trp:CalculationMode></trp:ViaPoint>"
                    : "<trp:ShapingPoint/>";
                // The route number shifts the longitude by a whole degree: route 0 starts at 8.0
                // and route 1 at 9.0, so the two never share a point.
                out += QStringLiteral("<rtept lat=\"%1\" lon=\"%2\"><name>P%3</name><extensions>")
                           .arg(46.0 + i * 0.002, 0, 'f', 6)
                           .arg(8.0 + r + i * 0.002, 0, 'f', 6)
                           .arg(i)
                           .toUtf8()
                    + kind + "</extensions></rtept>\n";
            }
            out += "</rte>\n";
        }
        out += "<trk><name>Recorded</name><trkseg>\n";
        // The size is tested before each point, so the loop ends with the point that reaches
        // 20,971,520 bytes. The closing tags come on top, which leaves the file slightly over 20
        // MB.
        for (qint64 n = 0; out.size() < 20 * 1024 * 1024; ++n) {
            // One point per second: n = 3725 gives 01:02:05. The hour wraps at 24 while the date
            // is fixed, so n = 90000 reads 01:00:00 again. Elevations run from 500.0 to 599.6 and
            // then repeat.
            out += QStringLiteral(
                "<trkpt lat=\"%1\" lon=\"%2\"><ele>%3</ele><time>2026-06-01T%4:%5:%6Z</time></trkpt>\n")
                       .arg(46.0 + n * 0.0000137, 0, 'f', 7)
                       .arg(7.0 + n * 0.0000213, 0, 'f', 7)
                       .arg(500.0 + double(n % 997) * 0.1, 0, 'f', 1)
                       .arg((n / 3600) % 24, 2, 10, QLatin1Char('0'))
                       .arg((n / 60) % 60, 2, 10, QLatin1Char('0'))
                       .arg(n % 60, 2, 10, QLatin1Char('0'))
                       .toUtf8();
        }
        out += "</trkseg></trk>\n</gpx>\n";
        return out;
    }();
    return bytes;
}

std::shared_ptr<GPXImportSession> sessionFor(const GPXImportDocument& document)
{
    auto session = makeThreadBoundShared<GPXImportSession>();
    session->setParsedDocument(document);
    // The whole waypoint list goes in, so nothing is deselected. The values are matched by
    // position, and swapping two neighbouring flags would still compile.
    session->setWaypointConfiguration(GPXWaypointImportConfig { true, true, false, false, false, document.waypoints,
        true, true, GPXWaypointImportConfig::POICategoryMode::namedCategory(QStringLiteral("Stops")), 100 });
    session->setRouteConfiguration(GPXRouteImportConfig { document.routes });
    session->setTrackConfiguration(GPXTrackImportConfig { document.tracks });
    session->setImportName(QStringLiteral("Big ride"));
    session->setImportDestination(ImportDestination::library);
    return session;
}

void BM_ImportToLibrary20MB(benchmark::State& state)
{
    // Declared first and therefore destroyed last, after the executor; its destructor removes the
    // folder with all that was written there. The iterations share it, so each one finds what the
    // previous ones left.
    QTemporaryDir work;
    WizardImportExecutor::Services services;
    services.gpiBuilder = std::make_shared<const GPIFileBuilder>(GPIFileBuilder::Environment {
        std::make_shared<const WaypointSymbolRegistry>(), QString(), [](const QString&) {} });
    // filePath only composes a path and creates nothing. Both paths lie below the temporary
    // folder, which keeps the output out of the user's own folders.
    services.applicationSupport = work.filePath(QStringLiteral("support"));
    services.downloadDirectory = work.filePath(QStringLiteral("downloads"));
    const WizardImportExecutor executor(services);
    const ImportDefaults defaults { QStringLiteral("Waypoint"), RoutingMode::adventurous, 2, true, true, true,
        GPXTransportationMode::motorcycling };
    const QByteArray& bytes = largeGPX();
    for (auto _ : state) {
        // Parsing is inside the loop here, so the time covers reading, building the session and
        // executing.
        const GPXImportDocument document = GPXImportParser(defaults).parse(bytes);
        const WizardImportResult result = awaitTask(executor.execute(sessionFor(document), std::nullopt, false, {}));
        // A failed import could stop early and pass for a fast one. Nothing here catches the
        // exception, so a failure ends the whole run instead of yielding a figure.
        if (!std::holds_alternative<WizardImportResult::Success>(result.outcome))
            throw std::runtime_error("the import did not succeed");
        benchmark::DoNotOptimize(result);
    }
    state.counters["MB"] = double(bytes.size()) / (1024.0 * 1024.0);
    // Total bytes over all iterations, from which the library derives a rate per second.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
// Wall time also counts waiting and work on other threads, which the default CPU time of the
// benchmark's thread would miss.
BENCHMARK(BM_ImportToLibrary20MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The executor alone, on a file the wizard has already read: generation and delivery.
void BM_ExecuteToLibrary20MB(benchmark::State& state)
{
    QTemporaryDir work;
    WizardImportExecutor::Services services;
    services.gpiBuilder = std::make_shared<const GPIFileBuilder>(GPIFileBuilder::Environment {
        std::make_shared<const WaypointSymbolRegistry>(), QString(), [](const QString&) {} });
    services.applicationSupport = work.filePath(QStringLiteral("support"));
    services.downloadDirectory = work.filePath(QStringLiteral("downloads"));
    const WizardImportExecutor executor(services);
    // Parsed once, before the loop, with the same defaults as the full import. The gap between the
    // two benchmarks is therefore roughly the cost of parsing.
    const GPXImportDocument document
        = GPXImportParser(ImportDefaults { QStringLiteral("Waypoint"), RoutingMode::adventurous, 2, true, true, true,
                              GPXTransportationMode::motorcycling })
              .parse(largeGPX());
    for (auto _ : state) {
        // The parsed document is reused, but each iteration gets a new session, so no session
        // state carries over from one run to the next.
        const WizardImportResult result = awaitTask(executor.execute(sessionFor(document), std::nullopt, false, {}));
        if (!std::holds_alternative<WizardImportResult::Success>(result.outcome))
            throw std::runtime_error("the import did not succeed");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ExecuteToLibrary20MB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Qt's event handling needs an application object, which the stock BENCHMARK_MAIN would not
    // create. It must exist before the first benchmark runs and outlive the last.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
