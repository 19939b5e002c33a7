#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

namespace wl {

// The folders of the navigator that a device snapshot copies, with their filters.
struct SnapshotSelection {
    bool garmin = true;
    bool trips = true;
    bool sqlite = true;
    bool sqliteCopyAll = false; // every file of .System/SQLite, not only the essential databases
    bool systemGPX = true;
    bool gpx = true;
    bool themes = false;
    bool themesDateFilter = false;
    QDateTime themesDateCutoff; // earliest modification date copied from Themes
    bool poi = false;
    bool poiDateFilter = false;
    QDateTime poiDateCutoff; // earliest modification date copied from POI
    bool vehicle = true;

    // The default selection made now: both cut-offs one calendar month before now.
    SnapshotSelection();
    // The default selection made at `now`.
    explicit SnapshotSelection(const QDateTime& now);

    // "settings.db", "vehicle_profile.db", "system.db", "explore.db" (lower case).
    static const QSet<QString>& essentialDatabaseNames();
};

} // namespace wl
