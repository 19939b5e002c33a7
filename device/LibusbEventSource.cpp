/*
 * Watches the USB bus through libusb and passes arrivals and departures to the caller's handlers.
 * start() opens a libusb context, tries hotplug callbacks served by runEvents(), and falls back to
 * runPolling(), which hands a fresh enumeration to m_poller each round. Both ways identify a
 * device with entryIdOf() and describe an arrival with describe(). stop() signals whichever thread
 * runs, joins it and only then frees the context that the thread uses.
 */
#include "device/LibusbEventSource.h"

#include "platform/StandardOutput.h"

#include <libusb.h>

#include <array>

namespace wl {

namespace {

constexpr quint16 kGarminVendor = 0x091E;

QString errorText(int code)
{
    return QString::fromUtf8(libusb_error_name(code));
}

std::optional<QString> stringDescriptor(libusb_device_handle* handle, uint8_t index)
{
    // Index 0 is how a USB device says it has no such string; asking for it would address the
    // language table instead.
    if (index == 0)
        return std::nullopt;
    std::array<unsigned char, 256> buffer {};
    const int length = libusb_get_string_descriptor_ascii(handle, index, buffer.data(), int(buffer.size()));
    if (length < 0)
        return std::nullopt;
    // The returned length excludes the terminator, and libusb has already replaced characters
    // outside ASCII, so Latin-1 decoding loses nothing more.
    return QString::fromLatin1(reinterpret_cast<const char*>(buffer.data()), length);
}

} // namespace

LibusbEventSource::~LibusbEventSource()
{
    stop();
}

std::optional<quint64> LibusbEventSource::entryIdOf(libusb_device* device)
{
    // Seven entries cover the deepest port path USB allows, and with the bus byte they fill the
    // 64-bit key exactly.
    std::array<uint8_t, 7> ports {};
    const int depth = libusb_get_port_numbers(device, ports.data(), int(ports.size()));
    if (depth < 0)
        return std::nullopt;
    // One byte for the bus, then one per port from the root on: unique per port.
    quint64 key = quint64(libusb_get_bus_number(device)) << 56;
    // The first port lands in bits 48 to 55 and a seventh in bits 0 to 7. Bus 1 with ports 2 and 3
    // gives 0x0102030000000000; unused levels stay zero.
    for (int i = 0; i < depth; ++i)
        key |= quint64(ports[size_t(i)]) << (48 - 8 * i);
    return key;
}

USBBusDevice LibusbEventSource::describe(libusb_device* device, bool readStrings)
{
    USBBusDevice result;
    result.entryId = entryIdOf(device);
    libusb_device_descriptor descriptor {};
    // On failure the result carries the entry id alone, so the device can still be matched by its
    // port.
    if (libusb_get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS)
        return result;
    result.vendorId = descriptor.idVendor;
    result.productId = descriptor.idProduct;

    // The location as the bus and a nibble per port, while the path fits into 32 bits.
    std::array<uint8_t, 7> ports {};
    const int depth = libusb_get_port_numbers(device, ports.data(), int(ports.size()));
    // The bus takes the top byte, which leaves 24 bits for six nibbles; a seventh port would need
    // a negative shift. Bus 1 with ports 2 and 3 gives 0x01230000.
    if (depth >= 0 && depth <= 6) {
        quint32 location = quint32(libusb_get_bus_number(device)) << 24;
        bool fits = true;
        for (int i = 0; i < depth; ++i) {
            // A port number of 16 or more would lose its high bits to the mask and could equal
            // another port's location, so the location is then left unset.
            fits = fits && ports[size_t(i)] < 16;
            location |= quint32(ports[size_t(i)] & 0x0F) << (20 - 4 * i);
        }
        if (fits)
            result.locationId = location;
    }

    if (readStrings && descriptor.idVendor == kGarminVendor) {
        libusb_device_handle* handle = nullptr;
        // Opening can fail, for instance for lack of permission; the ids read above are returned
        // all the same.
        if (libusb_open(device, &handle) == LIBUSB_SUCCESS) {
            result.productName = stringDescriptor(handle, descriptor.iProduct);
            result.serialNumber = stringDescriptor(handle, descriptor.iSerialNumber);
            libusb_close(handle);
        }
    }
    return result;
}

bool LibusbEventSource::start(Handlers handlers)
{
    // A previous run must end before m_handlers is replaced, because its thread reads them.
    stop();
    m_handlers = std::move(handlers);
    m_stopping = false;
    const int initialised = libusb_init(&m_context);
    if (initialised != LIBUSB_SUCCESS) {
        printLine(QStringLiteral("[USBDeviceMonitor] Failed to initialise libusb: ") + errorText(initialised));
        m_context = nullptr;
        return false;
    }

    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        // With the ENUMERATE flag libusb calls onHotplug for the devices already attached during
        // this registration, on the calling thread. The handlers must therefore be in place
        // already, and the event thread starts only afterwards.
        const int registered = libusb_hotplug_register_callback(m_context,
            libusb_hotplug_event(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            LIBUSB_HOTPLUG_ENUMERATE, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
            &LibusbEventSource::onHotplug, this, &m_callback);
        if (registered == LIBUSB_SUCCESS) {
            m_hotplug = true;
            m_thread = std::thread([this] { runEvents(); });
            return true;
        }
        printLine(QStringLiteral("[USBDeviceMonitor] Failed to add hotplug notification: ") + errorText(registered));
    }
    printLine(QStringLiteral("[USBDeviceMonitor] USB hotplug not available, checking the bus every 2 seconds"));
    m_hotplug = false;
    m_poller.clear();
    // The first enumeration runs here, before the thread exists, so m_poller is never used by two
    // threads at once.
    poll();
    m_thread = std::thread([this] { runPolling(); });
    return true;
}

void LibusbEventSource::stop()
{
    // A non-null context marks a running source, which makes a second stop(), such as the
    // destructor's, do nothing.
    if (!m_context)
        return;
    {
        // The flag is set under the mutex so that the polling thread cannot test it, miss the
        // notification and then sleep through a whole interval.
        const std::lock_guard lock(m_pollMutex);
        m_stopping = true;
    }
    m_pollWake.notify_all();
    if (m_hotplug) {
        // Deregistering wakes the event thread's wait.
        libusb_hotplug_deregister_callback(m_context, m_callback);
        libusb_interrupt_event_handler(m_context);
    }
    // The thread must be gone before its context is freed. It cannot join itself, so a handler
    // running on it must not call stop().
    if (m_thread.joinable())
        m_thread.join();
    libusb_exit(m_context);
    m_context = nullptr;
    m_hotplug = false;
    m_poller.clear();
}

int LibusbEventSource::onHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* self)
{
    auto* source = static_cast<LibusbEventSource*>(self);
    if (source->m_stopping)
        return 0;
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) {
        if (source->m_handlers.arrived)
            source->m_handlers.arrived(describe(device, true));
    } else if (source->m_handlers.departed) {
        source->m_handlers.departed(entryIdOf(device));
    }
    // Returning 0 keeps the callback registered; 1 would make libusb remove it.
    return 0;
}

void LibusbEventSource::runEvents()
{
    while (!m_stopping) {
        // The 250 ms limit lets the loop look at m_stopping again even when no event arrives.
        timeval timeout { 0, 250000 };
        libusb_handle_events_timeout_completed(m_context, &timeout, nullptr);
    }
}

void LibusbEventSource::runPolling()
{
    for (;;) {
        {
            std::unique_lock lock(m_pollMutex);
            // True means stopping, false means the interval has passed. The lock is released
            // before poll(), so stop() need not wait for an enumeration to set its flag.
            if (m_pollWake.wait_for(lock, pollInterval, [this] { return m_stopping.load(); }))
                return;
        }
        poll();
    }
}

void LibusbEventSource::poll()
{
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &list);
    // A failed enumeration is skipped, not compared as an empty bus, which would look as if every
    // device had left.
    if (count < 0)
        return;
    std::vector<PolledUSBDevice> now;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device* device = list[i];
        const auto id = entryIdOf(device);
        if (!id)
            continue;
        // The address tells a replugged device from its predecessor on the same port, where the
        // key is equal. The description is deferred, so a device is opened only if the poller
        // asks; the captured pointer is valid only until the list is freed.
        now.push_back({ *id, libusb_get_device_address(device), [device] { return describe(device, true); } });
    }
    // The list holds a reference to every device until it is freed, after the report.
    m_poller.update(now, m_handlers, m_stopping);
    libusb_free_device_list(list, 1);
}

} // namespace wl
