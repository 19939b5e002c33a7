// The wizard's routes page over a file of 200 routes of 500 points each: opening the page
// (the step model with its tabs and the first route's table), one edit in the point table
// and one bulk edit, each with the refresh of the tabs and table rows the page shows. These
// run on the GUI thread for every click, so they must stay far below a frame.
#include "model/GPXImportDocument.h"
#include "model/GPXImportSession.h"
#include "platform/ThreadBoundShared.h"
#include "screens/import/RoutePointTableModel.h"
#include "screens/import/RouteStepViewModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

std::shared_ptr<wl::GPXImportSession> largeSession()
{
    wl::GPXImportDocument document;
    for (int r = 0; r < 200; ++r) {
        wl::GPXImportRoute route;
        route.name = QStringLiteral("Route %1").arg(r);
        for (int i = 0; i < 500; ++i) {
            wl::GPXImportRoutePoint point;
            point.coordinate = { 45.0 + r * 0.01 + i * 0.0001, 7.0 + i * 0.0001 };
            point.name = QStringLiteral("Point %1").arg(i);
            point.isViaPoint = i % 5 == 0;
            point.routingMode = wl::RoutingMode::adventurous;
            route.points.append(point);
        }
        document.routes.append(route);
    }
    auto session = wl::makeThreadBoundShared<wl::GPXImportSession>();
    session->setParsedDocument(document);
    session->setImportDestination(wl::ImportDestination::library);
    return session;
}

void BM_OpenRoutesPage(benchmark::State& state)
{
    const auto session = largeSession();
    for (auto _ : state) {
        wl::RouteStepViewModel model(session);
        benchmark::DoNotOptimize(model.pointTable()->rowCount());
    }
}
BENCHMARK(BM_OpenRoutesPage)->Unit(benchmark::kMillisecond);

void BM_EditOnePoint(benchmark::State& state)
{
    wl::RouteStepViewModel model(largeSession());
    const QString last = model.routes().at(0).points.at(495).id.toString(QUuid::WithoutBraces);
    int choice = 0;
    for (auto _ : state) {
        model.chooseRoutingMode(0, last, choice);
        choice = (choice + 1) % 4;
    }
}
BENCHMARK(BM_EditOnePoint)->Unit(benchmark::kMicrosecond);

void BM_BulkEditRoute(benchmark::State& state)
{
    wl::RouteStepViewModel model(largeSession());
    int level = 0;
    for (auto _ : state) {
        model.applyAllAdventurousLevel(0, level);
        level = (level + 1) % 4;
    }
}
BENCHMARK(BM_BulkEditRoute)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
