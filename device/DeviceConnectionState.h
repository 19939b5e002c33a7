#pragma once

#include "device/DeviceIdentity.h"

#include <QString>

#include <optional>

namespace wl {

// Where the connection to a navigator stands. Every case but `idle` and `error` carries
// the navigator's USB identity; `error` carries the text shown to the user.
class DeviceConnectionState {
public:
    enum class Kind { usbDetected, connecting, connected, disconnecting, error, idle };

    DeviceConnectionState() = default;

    static DeviceConnectionState idle() { return {}; }
    static DeviceConnectionState usbDetected(DeviceIdentity d) { return { Kind::usbDetected, std::move(d), {} }; }
    static DeviceConnectionState connecting(DeviceIdentity d) { return { Kind::connecting, std::move(d), {} }; }
    static DeviceConnectionState connected(DeviceIdentity d) { return { Kind::connected, std::move(d), {} }; }
    static DeviceConnectionState disconnecting(DeviceIdentity d) { return { Kind::disconnecting, std::move(d), {} }; }
    static DeviceConnectionState error(QString message) { return { Kind::error, std::nullopt, std::move(message) }; }

    Kind kind() const { return m_kind; }
    const std::optional<DeviceIdentity>& device() const { return m_device; }
    const QString& message() const { return m_message; }

    // Same case with equal payloads (identities by their own equality).
    friend bool operator==(const DeviceConnectionState&, const DeviceConnectionState&) = default;

private:
    DeviceConnectionState(Kind kind, std::optional<DeviceIdentity> device, QString message)
        : m_kind(kind)
        , m_device(std::move(device))
        , m_message(std::move(message))
    {
    }

    Kind m_kind = Kind::idle;
    std::optional<DeviceIdentity> m_device;
    QString m_message;
};

} // namespace wl
