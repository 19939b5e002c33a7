/*
 * Runs each start and stop as a job on a serial executor, so the current stream is replaced by one
 * job at a time. A start ends the previous run, points the watcher at a new stream and returns
 * that stream. Cancelling a stream comes back through its termination handler as another job,
 * which stops the run only if that stream is still the current one.
 */
#include "device/USBDeviceMonitor.h"

#include "device/LibusbEventSource.h"

namespace wl {

USBDeviceMonitor::USBDeviceMonitor(std::unique_ptr<USBEventSource> source)
    : m_watcher(std::move(source))
{
}

USBDeviceMonitor::~USBDeviceMonitor()
{
    // Queued jobs use this object and its current stream, so they must be done before either is
    // touched here.
    m_executor.waitForIdle();
    m_watcher.stop();
    if (m_eventContinuation)
        m_eventContinuation->finish();
}

std::shared_ptr<USBDeviceMonitor> USBDeviceMonitor::create()
{
    return create(std::make_unique<LibusbEventSource>());
}

std::shared_ptr<USBDeviceMonitor> USBDeviceMonitor::create(std::unique_ptr<USBEventSource> source)
{
    return std::shared_ptr<USBDeviceMonitor>(new USBDeviceMonitor(std::move(source)));
}

void USBDeviceMonitor::stopRun()
{
    // The source is silenced before the stream is finished, so no event of this run is dropped for
    // arriving late.
    m_watcher.stop();
    if (m_eventContinuation)
        m_eventContinuation->finish();
    m_eventContinuation.reset();
}

QCoro::Task<std::shared_ptr<USBDeviceEventStream>> USBDeviceMonitor::startMonitoring()
{
    // Held in the coroutine frame until the job is done, which keeps the bare `this` in the job
    // valid.
    const std::shared_ptr<USBDeviceMonitor> self = shared_from_this();
    auto job = [this, weakSelf = std::weak_ptr<USBDeviceMonitor>(self)]() {
        stopRun();
        auto stream = std::make_shared<USBDeviceEventStream>();
        m_eventContinuation = stream;
        // Events go straight into this run's stream, in the order the source reports them;
        // once the run is replaced or stopped its stream is finished and drops them.
        m_watcher.setOnEvent([stream = std::weak_ptr<USBDeviceEventStream>(stream)](const USBDeviceEvent& event) {
            if (auto target = stream.lock())
                target->yield(event);
        });
        // Devices already attached are queued during this call, before the caller has the stream;
        // they wait there for the first next().
        m_watcher.start();
        // Both pointers are weak: a stream owning itself through its own handler would never be
        // freed.
        stream->setTerminationHandler([weakSelf, weakStream = std::weak_ptr<USBDeviceEventStream>(stream)] {
            if (auto monitor = weakSelf.lock())
                stopIfCurrent(monitor, weakStream);
        });
        return stream;
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<> USBDeviceMonitor::stopMonitoring()
{
    const std::shared_ptr<USBDeviceMonitor> self = shared_from_this();
    auto job = [this] { stopRun(); };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<> USBDeviceMonitor::stopIfCurrent(
    std::shared_ptr<USBDeviceMonitor> self, std::weak_ptr<USBDeviceEventStream> stream)
{
    auto job = [monitor = self.get(), stream] {
        const auto ended = stream.lock();
        // If stream A was replaced by B, a late cancel of A finds B here and leaves the new run
        // alone.
        if (ended && monitor->m_eventContinuation == ended)
            monitor->stopRun();
    };
    co_await self->m_executor.run(std::move(job));
}

} // namespace wl
