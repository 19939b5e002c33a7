/*
 * Scans for devices, once or in a repeating loop, and gives them ids that last from one scan to
 * the next. Scans run as jobs on m_executor, whether asked for through scanOnce() or by
 * pollLoop(). deviceStream() starts a loop and replaces the one before it, while stopScanning()
 * ends the current one. The current stream and cancellation token are shared by these two calls
 * and guarded by m_loopMutex.
 */
#include "mtp/MTPDeviceMonitor.h"

#include "mtp/KalamEngine.h"
#include "mtp/MTPConfiguration.h"

#include <QCoro/QCoroTimer>

#include <cmath>

namespace dravon {

std::shared_ptr<MTPDeviceMonitor> MTPDeviceMonitor::create(const QString& downloadDirectory, KalamRuntime& runtime)
{
    return create(std::make_unique<KalamEngine>(std::make_unique<KalamBridge>(downloadDirectory, runtime)));
}

// The monitor must be owned by a shared_ptr, because deviceStream() calls shared_from_this().
std::shared_ptr<MTPDeviceMonitor> MTPDeviceMonitor::create(std::unique_ptr<MTPProtocolEngine> engine)
{
    return std::shared_ptr<MTPDeviceMonitor>(new MTPDeviceMonitor(std::move(engine)));
}

MTPDeviceMonitor::MTPDeviceMonitor(std::unique_ptr<MTPProtocolEngine> engine) : m_engine(std::move(engine)) {}

MTPDeviceMonitor::~MTPDeviceMonitor()
{
    // Scan jobs capture a bare this and use the engine and id cache, so those members must outlast
    // any running job.
    m_executor.waitForIdle();
}

std::chrono::milliseconds MTPDeviceMonitor::clampedInterval(double seconds)
{
    using std::chrono::milliseconds;
    constexpr double shortest = 0.01;
    constexpr double longest = 86400.0;
    // NaN would pass through clamp() unchanged and make the integer conversion undefined. It
    // becomes 3.0, hence 3000 ms; 0 or a negative value ends up as 10 ms, and infinity as one day.
    if (std::isnan(seconds))
        seconds = MTPConfiguration::defaultScanInterval;
    seconds = std::clamp(seconds, shortest, longest);
    return milliseconds(qint64(seconds * 1000.0));
}

std::vector<MTPDevice> MTPDeviceMonitor::scanOnExecutor()
{
    const std::vector<MTPEngineDevice> found = m_engine->scan();
    m_engine->cleanup();
    std::vector<MTPDevice> devices;
    for (const MTPEngineDevice& d : found) {
        // An unknown key yields a null id, which marks a device not seen before. Reusing the
        // cached id keeps a device equal to itself across scans; storages get new ids every time,
        // so match those by storageId.
        QUuid id = m_deviceIdCache.value(d.id);
        if (id.isNull())
            id = QUuid::createUuid();
        m_deviceIdCache.insert(d.id, id);
        std::vector<MTPStorage> storages;
        for (const MTPEngineStorage& s : d.storage)
            storages.emplace_back(QUuid::createUuid(), s.id, s.maxCapacity, s.freeSpace, s.description);
        devices.emplace_back(id, d.id, d.name, d.manufacturer, d.model, d.serialNumber, std::nullopt, std::move(storages),
                             MTPSupportInfo(QUuid::createUuid(), d.mtpVersion, d.deviceVersion, d.vendorExtension),
                             true);
        devices.back().setVendorId(d.vendorId);
    }
    return devices;
}

QCoro::Task<std::vector<MTPDevice>> MTPDeviceMonitor::scanOnce()
{
    // The job holds no ownership, so the caller must keep the monitor alive until the task ends;
    // pollLoop() does so through self.
    auto job = [this] { return scanOnExecutor(); };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<std::shared_ptr<MTPDeviceStream>> MTPDeviceMonitor::deviceStream(double pollInterval)
{
    auto stream = std::make_shared<MTPDeviceStream>();
    wl::CancellationToken token;
    {
        // Stream and token are swapped under one lock, so overlapping calls cannot pair one call's
        // stream with another's token.
        const std::lock_guard lock(m_loopMutex);
        if (m_continuation)
            m_continuation->finish();
        m_continuation = stream;
        if (m_scanTask)
            m_scanTask->cancel();
        m_scanTask = token;
    }
    // Each loop acts on its own stream only: a restarted monitor's new stream keeps its loop.
    // Named arguments: a temporary handed to a coroutine by value is not safe with every compiler.
    std::shared_ptr<MTPDeviceMonitor> self = shared_from_this();
    const std::chrono::milliseconds interval = clampedInterval(pollInterval);
    // Not awaited, so the stream is returned while the loop runs on. The loop's self keeps the
    // monitor alive until its token is cancelled.
    pollLoop(self, stream, token, interval);
    co_return stream;
}

QCoro::Task<> MTPDeviceMonitor::stopScanning()
{
    // The lock lasts to the end of the coroutine, so no co_await may be added while it is held.
    const std::lock_guard lock(m_loopMutex);
    if (m_scanTask)
        m_scanTask->cancel();
    m_scanTask.reset();
    if (m_continuation)
        m_continuation->finish();
    m_continuation.reset();
    co_return;
}

QCoro::Task<> MTPDeviceMonitor::pollLoop(std::shared_ptr<MTPDeviceMonitor> self, std::shared_ptr<MTPDeviceStream> stream,
                                         wl::CancellationToken token, std::chrono::milliseconds interval)
{
    using namespace std::chrono_literals;
    for (;;) {
        if (token.isCancelled())
            break;
        std::vector<MTPDevice> devices;
        try {
            devices = co_await self->scanOnce();
        } catch (...) {
            devices.clear(); // a failed scan is seen as no device; polling goes on
        }
        // Checked again because a stop may arrive during the scan; its result is then dropped.
        if (token.isCancelled())
            break;
        stream->yield(std::move(devices));
        // Sleep in short slices so that a stop ends the loop without waiting a whole interval.
        auto remaining = interval;
        while (remaining > 0ms && !token.isCancelled()) {
            // An interval of 120 ms sleeps 50, 50 and 20 ms.
            const auto slice = std::min<std::chrono::milliseconds>(remaining, 50ms);
            co_await QCoro::sleepFor(slice);
            remaining -= slice;
        }
    }
    stream->finish();
}

} // namespace dravon
