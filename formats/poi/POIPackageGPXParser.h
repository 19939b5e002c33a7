#pragma once

#include "model/POIPackage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace wl {

// The package's waypoints.gpx: GPX 1.1 with one wpt per point, the alert distance in
// Garmin's GpxExtensions v3 and the package settings and stable identifiers in the
// application's own gpxwl elements.
class POIPackageGPXParser {
public:
    struct Contents {
        POIPackageFileType fileType = POIPackageFileType::poi;
        POIPackageCategoryMode categoryMode = POIPackageCategoryMode::named(QStringLiteral("Imported"));
        QList<POIPackageWaypoint> waypoints;
        // The references dropped below, with what they were and why.
        QList<POIPackageLeftOutFile> leftOutFiles;
    };

    POIPackageGPXParser() = delete;

    // The whole file, byte for byte as the navigator tools and older versions expect it.
    static QString write(const POIPackage& package);
    // One wpt element with its line feeds, indented by two spaces.
    static QString writeWaypoint(const POIPackageWaypoint& waypoint);

    // Reads the file of the package folder `packageURL`. Asset paths and "Package:" symbol
    // references that do not have the form the store writes, or that would leave the
    // folder, are dropped with a log line and named in leftOutFiles. Throws POIPackageStoreError::invalidGPX when
    // the bytes are not well-formed XML.
    static Contents read(const QByteArray& data, const QUrl& packageURL);
};

} // namespace wl
