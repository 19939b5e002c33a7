#pragma once

#include "device/USBEventSource.h"

#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace wl::test {

// A scripted USB bus. Devices marked attached are reported by start(); plug() and
// unplug() deliver from a thread of their own, the way a real bus thread does, and return
// once the handlers have run. The state is shared, so a test keeps a handle after handing
// the source to a monitor.
class FakeUSBBus {
public:
    QList<USBBusDevice> attached;
    std::atomic_int starts { 0 };
    std::atomic_int stops { 0 };
    std::atomic_bool running { false };
    bool failStart = false;

    void plug(const USBBusDevice& device)
    {
        onBusThread([&] {
            attached.append(device);
            if (handlers.arrived)
                handlers.arrived(device);
        });
    }

    void unplug(std::optional<quint64> entryId)
    {
        onBusThread([&] {
            attached.removeIf([&](const USBBusDevice& d) { return d.entryId == entryId; });
            if (handlers.departed)
                handlers.departed(entryId);
        });
    }

    // Runs a burst of bus work on one bus thread.
    void onBusThread(const std::function<void()>& work)
    {
        std::thread bus([&] {
            const std::lock_guard lock(mutex);
            if (running)
                work();
        });
        bus.join();
    }

    std::mutex mutex;
    USBEventSource::Handlers handlers;
};

class FakeUSBEventSource : public USBEventSource {
public:
    explicit FakeUSBEventSource(std::shared_ptr<FakeUSBBus> bus)
        : m_bus(std::move(bus))
    {
    }
    ~FakeUSBEventSource() override { stop(); }

    bool start(Handlers handlers) override
    {
        const std::lock_guard lock(m_bus->mutex);
        ++m_bus->starts;
        if (m_bus->failStart)
            return false;
        m_bus->handlers = std::move(handlers);
        m_bus->running = true;
        for (const USBBusDevice& device : m_bus->attached)
            m_bus->handlers.arrived(device);
        return true;
    }

    void stop() override
    {
        const std::lock_guard lock(m_bus->mutex);
        if (!m_bus->running)
            return;
        ++m_bus->stops;
        m_bus->running = false;
        m_bus->handlers = {};
    }

private:
    std::shared_ptr<FakeUSBBus> m_bus;
};

inline USBBusDevice busDevice(quint64 entryId, qint64 vendor, qint64 product, std::optional<QString> name,
    std::optional<QString> serial, std::optional<quint32> location = 0x01100000)
{
    return USBBusDevice { entryId, vendor, product, std::move(name), std::move(serial), location };
}

inline USBBusDevice navigator(quint64 entryId, const QString& serial = QStringLiteral("3400000001"))
{
    return busDevice(entryId, 0x091E, 0x4F42, QStringLiteral("zumo XT2"), serial);
}

} // namespace wl::test
