// Quitting while a large file is being read: a GPI file of 500,000 points (written by the
// application's GPI writer) is opened from its row in the library's POI area of a process of
// its own, and the process is asked to quit (SIGTERM, which ends it as closing its window
// does) while the file is still being read. Measured: the time from the quit request until
// the process has ended. The goal is well within a second, whatever is left of the read.
//
//   bench_app_quit [benchmark options]
//
// The process that reads is this program again, started as `bench_app_quit --reader <folder>`
// with a home folder of its own.
#include "app/SignalQuitHandler.h"
#include "app/WanderloomApp.h"
#include "bench/librarypoi/LargeGPIFile.h"
#include "platform/ApplicationEnd.h"
#include "screens/librarypoi/LibraryPOIAreaController.h"
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

constexpr int pointCount = 500000;
const char* const readerOption = "--reader";

// The reading process: lists the library, opens its one file from its row, says "reading"
// on its standard output and runs until it is asked to quit; then it ends the way the
// application's main() does.
int runReader(int argc, char** argv, const QString& library)
{
    wl::SignalQuitHandler signalQuit;
    QGuiApplication app(argc, argv);
    signalQuit.watch();
    {
        wl::LibraryPOIAreaViewModel area(library);
        wl::LibraryPOIAreaController controller(&area, nullptr);
        {
            QEventLoop loop;
            auto listing = [&]() -> QCoro::Task<> {
                co_await area.reload();
                loop.quit();
            };
            QCoro::Task<> listed = listing();
            if (area.allItems().isEmpty())
                loop.exec();
        }
        if (area.allItems().size() != 1)
            return 2;
        controller.openItem(area.allItems().constFirst().id());
        std::fputs("reading\n", stdout);
        std::fflush(stdout);
        QGuiApplication::exec();
        wl::endReads();
    }
    wl::WanderloomApp::terminate();
    return 0;
}

void BM_QuitDuringRead500000PointGPI(benchmark::State& state)
{
    QTemporaryDir home;
    const QString library = home.filePath(QStringLiteral("library"));
    QDir().mkpath(library);
    wl::bench::writeLargeGPI(library + QStringLiteral("/Large.gpi"), pointCount, 1000, 0.001);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto _ : state) {
        QProcess reader;
        reader.setProcessEnvironment(environment);
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        reader.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(readerOption), library });
        QByteArray said;
        while (!said.contains("reading\n") && reader.waitForReadyRead(120000))
            said += reader.readAllStandardOutput();
        if (!said.contains("reading\n")) {
            state.SkipWithError("the reader did not begin");
            return;
        }
        QElapsedTimer sinceQuit;
        sinceQuit.start();
        reader.terminate();
        const bool ended = reader.waitForFinished(300000);
        state.SetIterationTime(double(sinceQuit.nsecsElapsed()) / 1e9);
        if (!ended || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
            state.SkipWithError("the reader did not end by itself");
            return;
        }
    }
}
BENCHMARK(BM_QuitDuringRead500000PointGPI)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], readerOption) == 0)
        return runReader(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
