// Listing the trips of a navigator: every .trip file is downloaded and its summary read, one
// after the other, through a session over the engine library and a simulated navigator. The
// counter "per_trip" is the time per trip.
#include "device/GarminDeviceService.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPDeviceMonitor.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "tests/support/AwaitTask.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>

namespace {

using wl::test::awaitTask;

// QFile does not create missing folders, so the parent path is made first; if that fails, opening
// the file fails too. A short write throws like a failed open, so no benchmark runs against a
// half-written navigator.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the navigator");
}

void BM_ListAndDownloadTrips(benchmark::State& state)
{
    const int tripCount = int(state.range(0));
    QTemporaryDir home;
    // HOME and the cache folder are redirected before the download directory is asked for, so
    // paths derived from them land inside the temporary folder and are removed with it.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(".cache")));
    const QString navigator = home.filePath("navigator");
    write(navigator + "/device.json",
        R"({"name": "zumo XT2", "manufacturer": "Garmin", "model": "zumo XT2", "serialNumber": "3400000001",
              "vendorId": 2334,
              "storages": [{"id": 65537, "description": "Internal Storage", "folder": "internal",
                            "maxCapacity": 32000000000, "freeSpace": 8000000000}]})");
    const QByteArray trip(20 * 1024, 'T');
    // The trips go below "internal", the folder that device.json names for storage 65537. With 200
    // trips of 20,480 bytes, one listing reads 4,096,000 bytes.
    for (int i = 0; i < tripCount; ++i)
        write(navigator + QStringLiteral("/internal/.System/Trips/Trip %1.trip").arg(i), trip);
    // This has to be set before the scan further down, which is expected to find the folder
    // written above.
    qputenv("DAZUDODA_SIMULATED_DEVICE", QFile::encodeName(navigator));

    const QString downloads = dravon::MTPConfiguration::mtpDownloadDirectory();
    wl::Settings settings(home.filePath("defaults.ini"));
    const wl::GarminDeviceService service(std::make_shared<dravon::MTPTemporaryFileManager>(downloads),
        std::make_shared<wl::TransactionJournal>(settings, wl::SettingsKeys::refinedSafeWriteTransactions),
        std::make_shared<wl::MTPSessionSerializer>());
    const std::vector<dravon::MTPDevice> devices = awaitTask(dravon::MTPDeviceMonitor::create(downloads)->scanOnce());
    if (devices.empty())
        throw std::runtime_error("the simulated navigator was not found");
    const dravon::MTPDevice device = devices.front();

    for (auto _ : state) {
        // The lambda holds references to the service, the device and the path. They outlive the
        // task, because awaitTask hands back its result before the loop pass ends.
        auto list = [&](dravon::MTPClient client) { return service.listTripFiles(client, device, downloads); };
        const QList<wl::TripItem> trips = awaitTask(service.withSession(device, downloads, list)).trips;
        // A listing that lost trips would look faster than a full one, so a wrong count marks the
        // run as failed.
        if (trips.size() != tripCount)
            state.SkipWithError("not every trip was listed");
        benchmark::DoNotOptimize(trips);
    }
    // The rate is trips per second, and kInvert turns it into seconds per trip: 10 rounds of 200
    // trips in 4 s give 500 per second, reported as 0.002 s.
    state.counters["per_trip"] = benchmark::Counter(
        double(state.iterations()) * tripCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Wall-clock time is used so that waiting counts as well, not just this thread's CPU time; the
// rate behind "per_trip" is then divided by the same clock.
BENCHMARK(BM_ListAndDownloadTrips)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
