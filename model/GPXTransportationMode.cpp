/*
 * Lower-cases the text and compares it whole, so "OffRoad" gives offroad but "offroad " with a
 * trailing space gives motorcycling.
 */
#include "model/GPXTransportationMode.h"

namespace wl {

GPXTransportationMode transportationModeFromGpxText(QStringView text)
{
    const QString lower = text.toString().toLower();
    if (lower == u"automotive")
        return GPXTransportationMode::automotive;
    if (lower == u"offroad")
        return GPXTransportationMode::offroad;
    return GPXTransportationMode::motorcycling;
}

} // namespace wl
