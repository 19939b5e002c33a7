#pragma once

#include <QString>

#include <optional>

namespace wl {

// One USB device as its descriptors show it. Equality compares only vendor id, product id
// and serial number, so a navigator that comes back on another port is the same device;
// `name` and `locationID` play no part.
struct DeviceIdentity {
    qint64 vendorID = 0;
    qint64 productID = 0;
    QString name;
    std::optional<QString> serialNumber;
    quint32 locationID = 0;

    friend bool operator==(const DeviceIdentity& a, const DeviceIdentity& b)
    {
        return a.vendorID == b.vendorID && a.productID == b.productID && a.serialNumber == b.serialNumber;
    }
};

} // namespace wl
