#pragma once

#include <QByteArray>

namespace wl {

// Route preferences of a new trip, one byte per route segment in each array.
struct RoutePreferencesData {
    // The routing mode codes: 0 faster time, 1 shorter distance, 4 direct, 7 adventurous.
    QByteArray routePreferences;
    // Adventurous level - 1 (0 to 3).
    QByteArray adventurousMode;
    // 100 when the option is on for an adventurous segment, else 0.
    QByteArray scenicRoads;
    QByteArray popularPaths;
    QByteArray hillsAndCurves;

    friend bool operator==(const RoutePreferencesData&, const RoutePreferencesData&) = default;
};

} // namespace wl
