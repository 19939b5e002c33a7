#pragma once

#include "model/TrackLogSession.h"

#include <QString>

#include <optional>

namespace wl {

// The quantity a profile chart draws along the ride.
enum class TrackLogProfileMode { elevation, speed, lean };

QString rawValue(TrackLogProfileMode mode);
// "elevation", "speed" or "lean"; any other text is no mode.
std::optional<TrackLogProfileMode> profileModeFromRawValue(const QString& text);
// The point's value in that mode, as the point holds it; none when it has none or when it
// is not a finite number (such a value is skipped like a missing one).
std::optional<double> profileValue(const TrackLogPoint& point, TrackLogProfileMode mode);

} // namespace wl
