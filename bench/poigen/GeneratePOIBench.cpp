// The POI generation window's two long runs: 10,000 points from a GPX file to a GPI file on
// a mounted volume (load, rows, build, write), and the spoken alerts of 100 names.
#include "device/GarminVolumeFileService.h"
#include "formats/audio/TTSPCMRecorder.h"
#include "formats/gpi/GPIFileBuilder.h"
#include "platform/Settings.h"
#include "screens/poi/GeneratePOIWindowViewModel.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/support/AwaitTask.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

// Generates GPX waypoints, then drives the window's view model through its asynchronous steps,
// waiting for each task before the next starts. The file-to-volume run makes a new model in every
// pass and so times loading as well, while the speech run loads once and times only the audio
// steps. Both put their files and settings in a temporary home that lives as long as the benchmark
// function, and both read failures from the session after the task ends.
QByteArray gpxOf(int count)
{
    static const char* const symbols[] = { "Flag, Blue", "Anchor", "Gas Station", "Restaurant", "Lodging" };
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"bench\">\n";
    // Point 7 becomes 46.0007000, 8.0007000 with the symbol "Gas Station" (7 % 5 = 2). The fixed
    // seven decimals avoid exponent notation, and the single arg(i) fills both places marked %3,
    // so every name and comment is distinct.
    for (int i = 0; i < count; ++i)
        gpx += QStringLiteral("<wpt lat=\"%1\" lon=\"%2\"><name>Point of interest %3</name><cmt>Comment %3</cmt>"
                              "<sym>%4</sym></wpt>\n")
                   .arg(46.0 + i * 0.0001, 0, 'f', 7)
                   .arg(8.0 + i * 0.0001, 0, 'f', 7)
                   .arg(i)
                   .arg(QString::fromLatin1(symbols[i % 5]))
                   .toUtf8();
    gpx += "</gpx>\n";
    return gpx;
}

wl::GeneratePOIWindowViewModel::Services servicesIn(const QTemporaryDir& home, std::shared_ptr<wl::Settings> settings)
{
    wl::GeneratePOIWindowViewModel::Services services;
    services.settings = std::move(settings);
    services.volumeService = std::make_shared<wl::GarminVolumeFileService>();
    // Built on the first call and shared by every later builder, so repeated passes do not
    // construct the registry again.
    static const auto symbols = std::make_shared<const wl::WaypointSymbolRegistry>();
    services.gpiBuilder = std::make_shared<const wl::GPIFileBuilder>(wl::GPIFileBuilder::defaultEnvironment(symbols));
    services.applicationSupport = home.filePath(QStringLiteral("AppSupport"));
    services.downloadDirectory = home.filePath(QStringLiteral("Downloads"));
    // The real synthesizer rather than a stub, so the speech benchmark includes its cost.
    services.speech = [](QString text) { return wl::TTSPCMRecorder::synthesizeMP3(std::move(text)); };
    return services;
}

void BM_GPXToGPIOnVolume_10000Rows(benchmark::State& state)
{
    QTemporaryDir home;
    auto settings = std::make_shared<wl::Settings>(home.filePath(QStringLiteral("defaults.ini")));
    const QString gpxPath = home.filePath(QStringLiteral("Points.gpx"));
    QFile file(gpxPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(gpxOf(10000)) < 0) {
        state.SkipWithError("cannot write the GPX file");
        return;
    }
    // The file object stays in scope during the loop, so it has to be closed here for all the data
    // to be on disk before the model opens the path.
    file.close();
    const QString volume = home.filePath(QStringLiteral("Volume"));
    // A plain folder plays the mounted volume; mkpath creates both it and the POI folder inside
    // it.
    QDir().mkpath(volume + QStringLiteral("/POI"));
    qint64 bytes = 0;
    for (auto _ : state) {
        // A new model per pass means no loaded rows carry over, but its construction and
        // destruction are timed too. The settings object and the volume folder are shared by all
        // passes.
        wl::GeneratePOIWindowViewModel model(servicesIn(home, settings));
        wl::test::awaitTask(model.loadSource(QUrl::fromLocalFile(gpxPath)));
        model.session()->setVolumeURL(QUrl::fromLocalFile(volume));
        wl::test::awaitTask(model.generate());
        // Without this check a failed generation would be timed as if it had succeeded.
        if (model.session()->errorMessage()) {
            state.SkipWithError(qPrintable(*model.session()->errorMessage()));
            return;
        }
        // The output carries the source's base name. QFileInfo gives 0 for a file that does not
        // exist, so a zero counter means nothing was found at this path.
        bytes = QFileInfo(volume + QStringLiteral("/POI/Points.gpi")).size();
    }
    state.counters["gpi_bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * 10000);
}
// Wall-clock time, because CPU time of the main thread would leave out work on other threads and
// waits for the disk.
BENCHMARK(BM_GPXToGPIOnVolume_10000Rows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SpokenAlerts_100Names(benchmark::State& state)
{
    QTemporaryDir home;
    auto settings = std::make_shared<wl::Settings>(home.filePath(QStringLiteral("defaults.ini")));
    const QString gpxPath = home.filePath(QStringLiteral("Names.gpx"));
    QFile file(gpxPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(gpxOf(100)) < 0) {
        state.SkipWithError("cannot write the GPX file");
        return;
    }
    file.close();
    wl::GeneratePOIWindowViewModel model(servicesIn(home, settings));
    wl::test::awaitTask(model.loadSource(QUrl::fromLocalFile(gpxPath)));
    for (auto _ : state) {
        // These two calls are inside the loop, so they count towards the time and would precede
        // each synthesis if the iteration count were raised.
        model.cleanupTempFiles();
        model.applyAudioToVisible(std::nullopt);
        wl::test::awaitTask(model.generateTTSAudio());
        if (model.session()->errorMessage()) {
            state.SkipWithError(qPrintable(*model.session()->errorMessage()));
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
// With one iteration the result is a single measurement, not an average.
BENCHMARK(BM_SpokenAlerts_100Names)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
