#include "formats/trip/DeviceTime.h"

#include <QTimeZone>

namespace wl {

QDateTime deviceEpoch()
{
    // A function-local static is initialised once even under concurrent first use.
    static const QDateTime epoch(QDate(1989, 12, 31), QTime(0, 0, 0), QTimeZone::utc());
    return epoch;
}

quint32 deviceTimestamp(const QDateTime& moment)
{
    const qint64 seconds = deviceEpoch().msecsTo(moment) / 1000;
    if (seconds <= 0)
        return 0;
    if (seconds >= qint64(0xFFFFFFFF))
        return 0xFFFFFFFF;
    return quint32(seconds);
}

quint32 currentDeviceTimestamp()
{
    return deviceTimestamp(QDateTime::currentDateTimeUtc());
}

} // namespace wl
