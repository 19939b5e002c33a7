/*
 * Turns the clock's seconds plus a per-call counter into a number ending in ".trip".
 */
#include "formats/trip/TripFileNamer.h"

#include "formats/trip/DeviceTime.h"

namespace wl {

TripFileNamer::TripFileNamer(Clock clock) : m_clock(std::move(clock)) {}

TripFileNamer& TripFileNamer::shared()
{
    static TripFileNamer namer([] { return currentDeviceTimestamp(); });
    return namer;
}

QString TripFileNamer::nextTripFilename()
{
    // Relaxed ordering is enough: only the uniqueness of each count matters here.
    const quint32 counter = m_counter.fetch_add(1, std::memory_order_relaxed);
    return QString::number(quint32(m_clock() + counter)) + QStringLiteral(".trip");
}

} // namespace wl
