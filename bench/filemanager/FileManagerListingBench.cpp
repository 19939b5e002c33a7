// A folder of 5,000 objects in the file manager: the listing through the view model (an
// in-memory engine answers at once, so the time is the model's own), the rows made into the
// table model, and a click on the Name header.
#include "mtp/MTPDeviceMonitor.h"
#include "mtp/MTPProtocolEngine.h"
#include "mtp/MTPSession.h"
#include "screens/filemanager/FileManagerItemTableModel.h"
#include "screens/filemanager/FileManagerViewModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimeZone>

#include <exception>

namespace {

constexpr int objectCount = 5000;

QString nameOf(int i)
{
    static const char* const kinds[] = { "trip", "gpx", "gpi", "kmtf", "txt" };
    // 7919 shares no factor with 5000, so the numbers 0 to 4999 each appear once but out of order,
    // which leaves the sort real work: i = 1 gives "Ride 2919 to Col du Galibier.gpx" and i = 2
    // gives number 838. The largest product, 39,587,081, fits an int.
    return QStringLiteral("Ride %1 to Col du Galibier.").arg((i * 7919) % objectCount) + QLatin1String(kinds[i % 5]);
}

// An engine without a device behind it: scanning reports one fixed navigator, and listing makes up
// its rows on the spot. The remaining operations do nothing and return constants, so it suits
// benchmarks that list but do not transfer or change files.
class LargeFolderEngine final : public dravon::MTPProtocolEngine {
public:
    std::vector<dravon::MTPEngineDevice> scan() override
    {
        dravon::MTPEngineDevice device;
        device.id = 1;
        device.name = QStringLiteral("zumo XT2");
        device.serialNumber = QStringLiteral("3400000001");
        device.storage = { { 65537, QStringLiteral("Internal Storage"), 8000000000ULL, 32000000000ULL } };
        device.vendorId = dravon::MTPDevice::garminVendorId;
        return { device };
    }
    // The storage and parent are copied into the rows but not checked, so whatever folder is asked
    // for holds the same 5,000 objects, with ids 256 to 5255. The flag i % 50 == 0 is set on 100
    // of them.
    std::vector<dravon::MTPEngineFile> listFiles(quint32 storageId, quint32 parentId) override
    {
        std::vector<dravon::MTPEngineFile> files;
        files.reserve(objectCount);
        for (int i = 0; i < objectCount; ++i)
            files.push_back({ quint32(256 + i), parentId, storageId, nameOf(i), quint64(i * 1000), i % 50 == 0,
                qint64(1700000000 + i) });
        return files;
    }
    quint32 createFolder(quint32, quint32, const QString&) override { return 0; }
    qint32 deleteObject(quint32) override { return 0; }
    void downloadFile(quint32, const QString&, const QUuid&) override { }
    void cancelTask(const QUuid&) override { }
    qint32 uploadFile(const QString&, quint32, quint32, const QUuid&) override { return 0; }
    qint32 refreshStorage(quint32) override { return 1; }
    qint32 resetDeviceCache() override { return 1; }
    void cleanup() override { }
};

// Runs a task to its end from ordinary code by spinning a local event loop, and passes on an
// exception the task threw.
void await(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    // The lambda is kept in a variable because the coroutine reaches its captures through the
    // lambda object, which must still exist when the coroutine resumes.
    auto runner = [&]() -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            // The exception is stored and thrown again after the loop has ended, so that it does
            // not have to travel through Qt's event handling.
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    QCoro::Task<> running = runner();
    // A task that never suspends has finished by now, and its quit() came before the loop was
    // running and had no effect. Entering the loop then would wait forever.
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// The same ids, names, sizes, times and flags as LargeFolderEngine lists, but as finished file
// records, so the table benchmarks can do without a session.
std::vector<dravon::MTPFile> records()
{
    std::vector<dravon::MTPFile> files;
    for (int i = 0; i < objectCount; ++i)
        files.emplace_back(QUuid::createUuid(), quint32(256 + i), 0xFFFFFFFFu, 65537u, nameOf(i), nameOf(i),
            quint64(i * 1000), QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC), i % 50 == 0, QString(),
            std::nullopt);
    return files;
}

// The whole listing: the session asks the engine (no cache: every round is a new folder
// listing), the rows are made and handed to the table.
void BM_ListFolderIntoModel(benchmark::State& state)
{
    wl::FileManagerViewModel model;
    // The model calls this to get its client. The session and the monitor each own an engine of
    // their own, which works because the engine keeps no state.
    model.setDeviceAccess(nullptr, [](const QString&, std::shared_ptr<dravon::MTPTemporaryFileManager> manager) {
        auto session = std::make_shared<dravon::MTPSession>(std::make_unique<LargeFolderEngine>(), manager);
        return dravon::MTPClient(std::move(session), std::move(manager),
            dravon::MTPDeviceMonitor::create(std::make_unique<LargeFolderEngine>()));
    });
    LargeFolderEngine engine;
    dravon::MTPEngineDevice scanned = engine.scan().front();
    // The device is put together by hand, with the name and serial number from the engine's scan
    // and a storage with the engine's id 65537.
    dravon::MTPDevice device(QUuid::createUuid(), 1, scanned.name, QStringLiteral("Garmin"), scanned.name,
        scanned.serialNumber, std::nullopt, { dravon::MTPStorage(QUuid::createUuid(), 65537, 1, 1, QString()) },
        std::nullopt, true);
    device.setVendorId(dravon::MTPDevice::garminVendorId);
    // The first connection is made before the timing starts, so one-time set-up is not counted.
    await(model.connectDevice(device));
    for (auto _ : state) {
        // A new connection empties the session's listing cache, so the engine is asked again.
        await(model.connectDevice(device));
        benchmark::DoNotOptimize(model.items().size());
    }
    // The check runs once after the loop and looks at the last listing, which keeps it out of the
    // measured time.
    if (model.items().size() != size_t(objectCount))
        state.SkipWithError("the folder was not listed");
    state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_ListFolderIntoModel)->Unit(benchmark::kMillisecond);

void BM_RowsIntoTableModel(benchmark::State& state)
{
    const std::vector<dravon::MTPFile> files = records();
    // One model serves all passes, so from the second pass on the time includes replacing 5,000
    // existing rows.
    wl::FileManagerItemTableModel model;
    for (auto _ : state) {
        std::vector<wl::FileManagerItem> rows;
        rows.reserve(files.size());
        // Turning records into rows is part of the measurement; the records themselves were made
        // before the loop.
        for (const dravon::MTPFile& file : files)
            rows.push_back(wl::FileManagerItem::fromMTPFile(file));
        model.setItems(std::move(rows));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_RowsIntoTableModel)->Unit(benchmark::kMillisecond);

void BM_SortByNameHeader(benchmark::State& state)
{
    std::vector<wl::FileManagerItem> rows;
    for (const dravon::MTPFile& file : records())
        rows.push_back(wl::FileManagerItem::fromMTPFile(file));
    wl::FileManagerItemTableModel model;
    for (auto _ : state) {
        state.PauseTiming();
        // The model gets a fresh copy of the unsorted rows while the clock is stopped. Without
        // this, the second pass would sort rows that are already in order.
        model.setItems(rows);
        state.ResumeTiming();
        model.sort(wl::FileManagerItemTableModel::nameColumn, Qt::AscendingOrder);
        benchmark::DoNotOptimize(model.items().front().name);
    }
    state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_SortByNameHeader)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before await() can run an event loop. It also takes Qt's
    // own options out of the arguments before the benchmark library reads the rest.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
