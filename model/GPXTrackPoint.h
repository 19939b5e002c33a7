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
