// A custom symbol library of 5,000 symbols in 50 folders: the time from a change (a symbol
// renamed) until the library model shows the new snapshot, for the whole library (the root
// selected) and for one folder; and the bare reload. The change saves the whole index; the
// reload lists and sorts every symbol and replaces the grid's rows. Target: under 100 ms.
#include "screens/customsymbols/LibrarySymbolsViewModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <exception>
#include <stdexcept>

namespace {

constexpr int symbolCount = 5000;
constexpr int folderCount = 50;

// Runs a task to its end in a nested event loop.
void run(QCoro::Task<> task)
{
    QEventLoop loop;
    bool finished = false;
    auto runner = [&]() -> QCoro::Task<> {
        co_await task;
        finished = true;
        loop.quit();
    };
    QCoro::Task<> running = runner();
    if (!finished)
        loop.exec();
}

struct Library {
    QTemporaryDir root;
    QString folder = root.path() + QStringLiteral("/CustomSymbols");
    QList<QUuid> folders;
    QList<QUuid> symbols;

    Library()
    {
        wl::CustomSymbolIndex index;
        for (int f = 0; f < folderCount; ++f) {
            const QUuid id = QUuid::createUuid();
            folders.append(id);
            index.folders.append({ id, QStringLiteral("Folder %1").arg(f), wl::CustomSymbolStore::rootFolderId() });
        }
        for (int s = 0; s < symbolCount; ++s) {
            const QUuid id = QUuid::createUuid();
            symbols.append(id);
            // Names in no particular order, so that the sort has work to do.
            index.entries.append({ id, QStringLiteral("Symbol %1").arg((s * 7919) % symbolCount),
                folders.at(s % folderCount), false, QDateTime::currentDateTimeUtc() });
        }
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot make the library folder");
        QFile file(folder + QStringLiteral("/index.json"));
        if (!file.open(QIODevice::WriteOnly) || file.write(index.encode()) < 0)
            throw std::runtime_error("cannot write the index");
    }
};

void renameAndReload(benchmark::State& state, bool oneFolder)
{
    Library library;
    wl::LibrarySymbolsViewModel model(library.folder);
    if (oneFolder)
        model.setSelectedFolderId(library.folders.first());
    run(model.load());
    if (!model.errorMessage().isEmpty())
        throw std::runtime_error(model.errorMessage().toStdString());
    int round = 0;
    for (auto _ : state) {
        // renameEntry saves the index and then reloads the snapshot.
        run(model.renameEntry(library.symbols.first(), QStringLiteral("Renamed %1").arg(++round)));
        benchmark::DoNotOptimize(model.symbols()->count());
    }
    if (!model.errorMessage().isEmpty())
        throw std::runtime_error(model.errorMessage().toStdString());
    state.counters["shown"] = model.symbols()->count();
}

void BM_RenameThenReloadWholeLibrary(benchmark::State& state)
{
    renameAndReload(state, false);
}

void BM_RenameThenReloadOneFolder(benchmark::State& state)
{
    renameAndReload(state, true);
}

void BM_ReloadWholeLibrary(benchmark::State& state)
{
    Library library;
    wl::LibrarySymbolsViewModel model(library.folder);
    run(model.load());
    for (auto _ : state)
        run(model.reload());
    state.counters["shown"] = model.symbols()->count();
}

} // namespace

BENCHMARK(BM_RenameThenReloadWholeLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameThenReloadOneFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadWholeLibrary)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
