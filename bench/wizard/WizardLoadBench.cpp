// Loading a 20 MB GPX file into the import wizard (analysis, then the import read): the
// whole load, and the longest time the GUI thread's event loop went without turning
// meanwhile (a 1 ms timer measures the gaps), which is what the user feels.
#include "model/GPXImportSession.h"
#include "platform/Settings.h"
#include "screens/import/GPXImportWizardViewModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

// About 20 MB: 1,000 waypoints, 50 routes of 100 points and one track of 190,000 points
// (`trackPoints`; 500,000 make about 50 MB).
QByteArray largeFile(int trackPoints = 190000)
{
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"bench\">\n";
    for (int i = 0; i < 1000; ++i)
        gpx += QStringLiteral("<wpt lat=\"%1\" lon=\"%2\"><name>Waypoint %3</name><sym>Flag, Blue</sym></wpt>\n")
                   .arg(46.0 + i * 0.0001, 0, 'f', 7)
                   .arg(8.0 + i * 0.0001, 0, 'f', 7)
                   .arg(i)
                   .toUtf8();
    for (int r = 0; r < 50; ++r) {
        gpx += QStringLiteral("<rte><name>Route %1</name>\n").arg(r).toUtf8();
        for (int i = 0; i < 100; ++i)
            gpx += QStringLiteral("<rtept lat=\"%1\" lon=\"%2\"><name>Point %3</name></rtept>\n")
                       .arg(45.0 + r * 0.01 + i * 0.0001, 0, 'f', 7)
                       .arg(7.0 + i * 0.0001, 0, 'f', 7)
                       .arg(i)
                       .toUtf8();
        gpx += "</rte>\n";
    }
    gpx += "<trk><name>Long ride</name><trkseg>\n";
    for (int i = 0; i < trackPoints; ++i)
        gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>%3</ele><time>2026-05-01T08:%4:%5Z</time></trkpt>\n")
                   .arg(45.0 + i * 0.00001, 0, 'f', 7)
                   .arg(7.0 + i * 0.00001, 0, 'f', 7)
                   .arg(500.0 + (i % 1000), 0, 'f', 1)
                   .arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    gpx += "</trkseg></trk>\n</gpx>\n";
    return gpx;
}

void BM_LoadLargeFile(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.gpx"));
    QFile file(path);
    const QByteArray data = largeFile();
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    file.close();
    wl::Settings settings(folder.filePath(QStringLiteral("settings.ini")));
    wl::GPXImportWizardViewModel model(settings);
    double longestStallMs = 0;
    for (auto _ : state) {
        model.reset();
        model.session()->setSourceFileURL(QUrl::fromLocalFile(path));
        QEventLoop loop;
        QObject::connect(&model, &wl::GPXImportWizardViewModel::loadFinished, &loop, &QEventLoop::quit);
        QElapsedTimer sinceLastTurn;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, sinceLastTurn.nsecsElapsed() / 1e6);
            sinceLastTurn.restart();
        });
        ticker.start();
        sinceLastTurn.start();
        model.loadFile();
        loop.exec();
        ticker.stop();
        longestStallMs = std::max(longestStallMs, sinceLastTurn.nsecsElapsed() / 1e6);
        if (!model.session()->parsedDocument()) {
            state.SkipWithError("the file was not read");
            return;
        }
    }
    state.counters["fileMB"] = double(data.size()) / 1e6;
    state.counters["longestGuiStallMs"] = longestStallMs;
}
BENCHMARK(BM_LoadLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 50 MB file dropped on the first step until the data step shows: analysis and the
// piecewise import read off the GUI thread, then Next. The goal: at most 1 s, and the GUI
// thread never held for more than 50 ms.
void BM_DropToDataStep(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dropped.gpx"));
    QFile file(path);
    qint64 size = 0;
    {
        const QByteArray data = largeFile(500000);
        size = data.size();
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
            state.SkipWithError("cannot write the file");
            return;
        }
        file.close();
    }
    wl::Settings settings(folder.filePath(QStringLiteral("settings.ini")));
    wl::GPXImportWizardViewModel model(settings);
    double longestStallMs = 0;
    for (auto _ : state) {
        model.reset();
        QEventLoop loop;
        QObject::connect(&model, &wl::GPXImportWizardViewModel::loadFinished, &loop, &QEventLoop::quit);
        QElapsedTimer sinceLastTurn;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, sinceLastTurn.nsecsElapsed() / 1e6);
            sinceLastTurn.restart();
        });
        ticker.start();
        sinceLastTurn.start();
        model.loadDroppedFile(QUrl::fromLocalFile(path));
        loop.exec();
        model.goToNextStep();
        ticker.stop();
        longestStallMs = std::max(longestStallMs, sinceLastTurn.nsecsElapsed() / 1e6);
        if (model.currentStep() != wl::WizardStep::dataAndPreparation) {
            state.SkipWithError("the data step was not reached");
            return;
        }
    }
    state.counters["fileMB"] = double(size) / 1e6;
    state.counters["longestGuiStallMs"] = longestStallMs;
}
BENCHMARK(BM_DropToDataStep)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
