#pragma once

#include <QString>

#include <optional>

namespace wl {

// The few facts a trip list shows of one trip file, read in place from its bytes.
struct ParsedTripFile {
    QString name; // empty when the trip name could not be read
    bool isImported = false;
    // The offset of the imported flag's one value byte; clearing it lets the navigator
    // import the trip again.
    std::optional<qint64> mImportedOffset;
    std::optional<QString> parsingWarning;
    std::optional<qint64> waypointCount; // absent when the file has no location list
    std::optional<QString> exploreUuid;
    std::optional<quint32> vehicleId;
    std::optional<quint32> vehicleProfileHash;

    friend bool operator==(const ParsedTripFile&, const ParsedTripFile&) = default;
};

} // namespace wl
