#pragma once

#include "model/TrackLogSession.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wl::TrackLogTexts {

// The texts the track log screens show for distances, durations and values. Numbers are
// always formatted in the C locale (a point as decimal separator); only dates follow the
// user's locale.

// "%.1f km" of metres / 1000 from one kilometre on, else "%.0f m".
QString formatDistance(double metres);
// "%d min" below one hour, "%d:%02d h" from one hour on (whole seconds, minutes cut). A
// duration that is not a finite number, or is negative, gives an empty text.
QString formatDuration(double seconds);
// The date in the medium date style and the short time style of the user's locale.
QString formatStartDate(const QDateTime& date);
// The session's name when it has one, else its start date, else "Track Session".
QString sessionTitle(const TrackLogSession& session);
// The distance text of a session row: empty unless the distance is greater than 0.
QString rowDistanceText(const TrackLogSession& session);
// The duration text of a session row and the title bar: empty unless the duration is
// present and greater than 0.
QString durationText(const TrackLogSession& session);

// Readout values: "%.0f km/h" of metres per second × 3.6, "%.1f°" of the lean's magnitude,
// "%.0f m"; "—" without a value.
QString speedText(std::optional<double> metresPerSecond);
QString leanText(std::optional<double> degrees);
QString elevationText(std::optional<double> metres);

} // namespace wl::TrackLogTexts
