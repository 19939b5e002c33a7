#pragma once

#include "device/USBDeviceEvent.h"

#include <QMutex>
#include <QPromise>

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <optional>

namespace wl {

// The one ordered queue between the USB watcher and its consumer: the watcher yields from
// the bus's thread, one consumer awaits next() on its own thread and sees the events in
// the order they were yielded. Unbounded: nothing is dropped while the consumer is slow.
class USBDeviceEventStream {
public:
    // The next event, or nothing once the stream has finished and is drained.
    QCoro::Task<std::optional<USBDeviceEvent>> next();

    // Producer side, safe from any thread. Events yielded after finish() are dropped.
    void yield(USBDeviceEvent event);
    void finish();
    bool isFinished() const;

    // Consumer side: stop iterating. Finishes the stream and runs the termination handler
    // once (the monitor uses it to stop watching the bus for this stream).
    void cancel();
    void setTerminationHandler(std::function<void()> handler);

private:
    void wakeConsumer();

    mutable QMutex m_mutex;
    std::deque<USBDeviceEvent> m_queue;
    bool m_finished = false;
    std::optional<QPromise<void>> m_waiting;
    std::function<void()> m_onTermination;
};

} // namespace wl
