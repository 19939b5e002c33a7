#pragma once

#include "mtp/DravonExport.h"
#include "mtp/MTPDevice.h"

#include <QFuture>
#include <QMutex>
#include <QPromise>

#include <QCoro/QCoroTask>

#include <deque>
#include <optional>
#include <vector>

namespace dravon {

// An unbounded stream of device lists: the monitor's polling loop yields into it from
// its executor, one consumer awaits next(). Nothing is dropped while the consumer is slow.
class DRAVON_EXPORT MTPDeviceStream {
public:
    // The next list, or nothing once the stream has finished and is drained.
    QCoro::Task<std::optional<std::vector<MTPDevice>>> next();

    // Producer side; both are safe from any thread. Yields after finish() are dropped.
    void yield(std::vector<MTPDevice> devices);
    void finish();
    bool isFinished() const;

private:
    void wakeConsumer();

    mutable QMutex m_mutex;
    std::deque<std::vector<MTPDevice>> m_queue;
    bool m_finished = false;
    std::optional<QPromise<void>> m_waiting;
};

} // namespace dravon
