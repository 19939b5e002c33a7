/*
 * Ties each profile mode to its text form and to the point field it reads. The texts exist only in
 * rawValue(), and parsing compares against them, so both directions agree.
 */
#include "screens/tracklogs/TrackLogProfileMode.h"

#include <cmath>

namespace wl {

QString rawValue(TrackLogProfileMode mode)
{
    switch (mode) {
    case TrackLogProfileMode::elevation:
        return QStringLiteral("elevation");
    case TrackLogProfileMode::speed:
        return QStringLiteral("speed");
    case TrackLogProfileMode::lean:
        return QStringLiteral("lean");
    }
    return QString();
}

std::optional<TrackLogProfileMode> profileModeFromRawValue(const QString& text)
{
    // A new mode must be added to this list as well, or its text is not recognised. The comparison
    // is case-sensitive: "Speed" is no mode.
    for (TrackLogProfileMode mode :
        { TrackLogProfileMode::elevation, TrackLogProfileMode::speed, TrackLogProfileMode::lean }) {
        if (text == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}

std::optional<double> profileValue(const TrackLogPoint& point, TrackLogProfileMode mode)
{
    std::optional<double> value;
    switch (mode) {
    case TrackLogProfileMode::elevation:
        value = point.elevation;
        break;
    case TrackLogProfileMode::speed:
        value = point.speed;
        break;
    case TrackLogProfileMode::lean:
        value = point.lean;
        break;
    }
    // A NaN let through would spoil the minimum, maximum and pixel positions computed from these
    // values.
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

} // namespace wl
