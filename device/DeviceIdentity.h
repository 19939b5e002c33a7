#pragma once

#include <QString>

#include <optional>

namespace wl {

// One USB device as its descriptors show it. Equality compares vendor id, product id and
// serial number, so a navigator that comes back on another port is the same device;
// `name` and `locationID` play no part. Two devices whose serial numbers could not be
// read would all look alike that way, so between them the bus entry decides: they are
// the same only when they sit on the same entry.
struct DeviceIdentity {
    qint64 vendorID = 0;
    qint64 productID = 0;
    QString name;
    std::optional<QString> serialNumber;
    quint32 locationID = 0;
    // The key of the bus entry the device was seen on (bus and port path), stable while it
    // stays attached; absent when the bus could not give it.
    std::optional<quint64> entryKey = std::nullopt;

    friend bool operator==(const DeviceIdentity& a, const DeviceIdentity& b)
    {
        if (a.vendorID != b.vendorID || a.productID != b.productID || a.serialNumber != b.serialNumber)
            return false;
        return a.serialNumber.has_value() || a.entryKey == b.entryKey;
    }
};

} // namespace wl
