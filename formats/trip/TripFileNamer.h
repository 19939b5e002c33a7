#pragma once

#include <QString>

#include <atomic>
#include <functional>

namespace wl {

// Names new trip files "<device timestamp + counter>.trip". The counter goes up by one per
// name and is taken atomically, so imports running at the same time never share a name.
class TripFileNamer {
public:
    using Clock = std::function<quint32()>;

    // The clock gives the current device timestamp (seconds since 1989-12-31 UTC).
    explicit TripFileNamer(Clock clock);

    // The process-wide namer on the system clock, shared by every caller.
    static TripFileNamer& shared();

    // "1135000000.trip"; the sum wraps at 2^32.
    QString nextTripFilename();

private:
    Clock m_clock;
    std::atomic<quint32> m_counter{0};
};

} // namespace wl
