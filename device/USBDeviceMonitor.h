#pragma once

#include "device/USBDeviceEventStream.h"
#include "device/USBDeviceWatcher.h"
#include "device/USBEventSource.h"
#include "platform/SerialExecutor.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace wl {

// Tells when a navigator is plugged into or pulled from a USB port, as a stream of
// events. Its operations run one at a time on its own executor; the bus is watched by the
// source's own thread, whose events go straight into the current stream in bus order.
//
// Each start replaces the previous run: the old stream is finished, the table of devices
// emptied, and the navigators still attached are reported again. A consumer that stops
// iterating (cancels its stream) stops the run it belongs to, never a newer one.
class USBDeviceMonitor : public std::enable_shared_from_this<USBDeviceMonitor> {
public:
    // Watches the real bus.
    static std::shared_ptr<USBDeviceMonitor> create();
    static std::shared_ptr<USBDeviceMonitor> create(std::unique_ptr<USBEventSource> source);
    ~USBDeviceMonitor();

    // The devices already attached are the stream's first events.
    QCoro::Task<std::shared_ptr<USBDeviceEventStream>> startMonitoring();
    QCoro::Task<> stopMonitoring();

private:
    explicit USBDeviceMonitor(std::unique_ptr<USBEventSource> source);
    // Runs on the executor.
    void stopRun();
    static QCoro::Task<> stopIfCurrent(
        std::shared_ptr<USBDeviceMonitor> self, std::weak_ptr<USBDeviceEventStream> stream);

    USBDeviceWatcher m_watcher;
    std::shared_ptr<USBDeviceEventStream> m_eventContinuation;
    SerialExecutor m_executor { QStringLiteral("USBDeviceMonitor") };
};

} // namespace wl
