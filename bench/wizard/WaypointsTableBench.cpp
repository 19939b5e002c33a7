// The import wizard's waypoints table over 5,000 waypoints, drawn in an offscreen window:
// one symbol for every waypoint (5,000 change announcements of the step model, then one
// redraw), switching a source on and off (the rows rebuilt), and renaming one row.
#include "model/GPXImportSession.h"
#include "platform/Settings.h"
#include "platform/ThreadBoundShared.h"
#include "screens/import/ImportWaypointsTableModel.h"
#include "screens/import/WaypointStepViewModel.h"
#include "screens/import/WizardWaypointsStepViewModel.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>

namespace {

// Sets the size of the document, the count in the analysis result and the reported "rows" counter,
// so the three stay equal.
constexpr int rowCount = 5000;

// Fills a session as if a file had been read: the waypoints, one small route beside them, and an
// analysis result whose count matches.
std::shared_ptr<wl::GPXImportSession> sessionWithWaypoints()
{
    auto session = wl::makeThreadBoundShared<wl::GPXImportSession>();
    wl::GPXImportDocument document;
    for (int i = 0; i < rowCount; ++i) {
        wl::GPXImportWaypoint waypoint;
        waypoint.name = QStringLiteral("Waypoint %1").arg(i);
        waypoint.editedName = waypoint.name;
        waypoint.coordinate = { 46.0 + i * 0.0001, 8.0 + i * 0.0001 };
        // Differs from both symbols the bulk benchmark sets, so its first pass already changes
        // every row.
        waypoint.resolvedSymbol = QStringLiteral("Flag, Blue");
        document.waypoints.append(waypoint);
    }
    wl::GPXImportRoute route;
    route.name = QStringLiteral("Ride");
    wl::GPXImportRoutePoint point;
    point.name = QStringLiteral("Start");
    point.isViaPoint = true;
    route.points = { point };
    document.routes = { route };
    session->setParsedDocument(document);
    wl::GPXAnalysisResult analysis;
    analysis.sourceFileName = QStringLiteral("bench.gpx");
    analysis.waypointCount = rowCount;
    session->setAnalysisResult(analysis);
    return session;
}

// The table as the wizard shows it, in a window of the wizard's size.
struct Screen {
    // Order matters: the settings file lies in the folder, so the folder comes first. Destruction
    // runs backwards, so the table goes before the window, the engine and the page model it was
    // given.
    QTemporaryDir folder;
    wl::Settings settings { folder.filePath(QStringLiteral("settings.ini")) };
    wl::WizardWaypointsStepViewModel page;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QObject> table;

    // Returns false if the table could not be created or the first frame came out empty; the
    // benchmarks then skip with an error. Loading and the first drawing stay outside the timed
    // loops.
    bool open()
    {
        // The page gets its step before the table exists, so the view is created over a filled
        // model.
        page.setStep(std::make_unique<wl::WaypointStepViewModel>(sessionWithWaypoints(), settings),
            folder.filePath(QStringLiteral("symbols")));
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import Wanderloom.Import\nImportWaypointsTableView {}", QUrl());
        // Passed as an initial property so that the view's bindings see the page model from the
        // start, not only after creation.
        table.reset(component.createWithInitialProperties({ { QStringLiteral("pageModel"), QVariant::fromValue(&page) } }));
        auto* item = qobject_cast<QQuickItem*>(table.get());
        if (!item)
            return false;
        window = std::make_unique<QQuickWindow>();
        window->resize(1060, 500);
        // Sets the visual parent only; the table pointer still owns the item.
        item->setParentItem(window->contentItem());
        item->setSize(QSizeF(1060, 500));
        window->show();
        return draw();
    }

    // Runs what the change queued, then draws a frame as the user would see it.
    bool draw()
    {
        // Changes delivered through the event queue must be handled first, or the frame would show
        // the old state.
        QCoreApplication::processEvents();
        return !window->grabWindow().isNull();
    }
};

void BM_BulkSymbolForAllRows(benchmark::State& state)
{
    Screen screen;
    if (!screen.open()) {
        state.SkipWithError("the table did not load");
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        // The two symbols alternate, starting with "Flag, Red", so no pass sets what the rows
        // already have.
        screen.page.setBulkSymbol(flip ? QStringLiteral("Restaurant") : QStringLiteral("Flag, Red"));
        flip = !flip;
        screen.draw();
    }
    state.counters["rows"] = rowCount;
}
BENCHMARK(BM_BulkSymbolForAllRows)->Unit(benchmark::kMillisecond);

void BM_SourceSwitchedOffAndOn(benchmark::State& state)
{
    Screen screen;
    if (!screen.open()) {
        state.SkipWithError("the table did not load");
        return;
    }
    for (auto _ : state) {
        screen.page.step()->setIncludeStandaloneWaypoints(false);
        // Drawn between the two switches so that the table without these rows is really shown; one
        // pass therefore covers two changes and two frames.
        screen.draw();
        screen.page.step()->setIncludeStandaloneWaypoints(true);
        screen.draw();
    }
    state.counters["rows"] = rowCount;
}
BENCHMARK(BM_SourceSwitchedOffAndOn)->Unit(benchmark::kMillisecond);

void BM_RenameOneRow(benchmark::State& state)
{
    Screen screen;
    if (!screen.open()) {
        state.SkipWithError("the table did not load");
        return;
    }
    // The row in the middle, 2500, found once; the same id serves every pass.
    const QString id = screen.page.table()->waypointID(rowCount / 2).toString(QUuid::WithoutBraces);
    int n = 0;
    for (auto _ : state) {
        screen.page.beginNameEdit(id);
        // The counter gives a new name each time ("Renamed 1", "Renamed 2"), so a commit never
        // repeats the current name. The buffer is filled between beginning and committing the
        // edit.
        screen.page.step()->setEditingNameBuffer(QStringLiteral("Renamed %1").arg(++n));
        screen.page.commitNameEdit(); // also marks every waypoint against the navigator again
        screen.draw();
    }
    state.counters["rows"] = rowCount;
}
BENCHMARK(BM_RenameOneRow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object, which picks its platform plugin while being
    // constructed; with "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
