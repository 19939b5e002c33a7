#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace wl {

// One navigator folder that a snapshot copies.
struct SnapshotFolderDescriptor {
    QString id; // stable key: "garmin", "trips", "sqlite", "systemGPX", "gpx", "themes", "poi", "vehicle"
    QString displayName; // ".System/Trips/"
    QList<QStringList> pathComponents; // per level from the storage root: the accepted names (any case)
    QString destinationPath; // below the chosen folder: ".System/Trips"
    std::optional<QSet<QString>> filenameFilter; // lower-cased names copied; absent: all
    std::optional<QDateTime> dateFilter; // earliest modification date copied; absent: any

    friend bool operator==(const SnapshotFolderDescriptor&, const SnapshotFolderDescriptor&) = default;
};

} // namespace wl
