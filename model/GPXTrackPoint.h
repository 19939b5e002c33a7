#pragma once

#include "model/Coordinate.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wl {

// One trkpt of a track opened for import.
struct GPXTrackPoint {
    Coordinate coordinate {};
    std::optional<double> elevation {}; // metres
    std::optional<QDateTime> time {};
    std::optional<QString> extraFieldsXML {};
};

} // namespace wl

// Every member moves by its bytes (Qt's strings and times do, and so do optionals of them),
// so a growing list of hundreds of thousands of points is reallocated in place instead of
// being moved point by point into fresh memory.
Q_DECLARE_TYPEINFO(wl::GPXTrackPoint, Q_RELOCATABLE_TYPE);
