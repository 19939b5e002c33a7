#pragma once

#include <QtGlobal>

namespace wl {

// A one-byte patch of a trip file: the byte at `offset` (from the start of the file)
// becomes `newValue`. Patching in place keeps every byte the application does not
// understand exactly as the navigator wrote it.
struct TripFileModification {
    qint64 offset = 0;
    quint8 newValue = 0;

    friend bool operator==(const TripFileModification&, const TripFileModification&) = default;
};

} // namespace wl
