#pragma once

#include "model/Coordinate.h"
#include "model/POIPackageCategoryMode.h"
#include "model/POIPackageFileType.h"
#include "model/POIPackageSymbolReference.h"

#include <QList>
#include <QStringView>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace wl {

using POIPackageCoordinate = Coordinate;

// One point of a POI package. Picture and sound are paths relative to the package folder.
struct POIPackageWaypoint {
    QUuid id = QUuid::createUuid();
    QString name;
    POIPackageCoordinate coordinate;
    POIPackageSymbolReference symbol = POIPackageSymbolReference::garminStandard(QStringLiteral("Flag, Blue"));
    std::optional<QString> comment;
    std::optional<QString> description;
    std::optional<qint64> proximityDistanceMeters; // an alert is written only above 0
    std::optional<QString> imageRelativePath; // a JPEG in "images"
    std::optional<QString> audioRelativePath; // an MP3 in "audio"

    friend bool operator==(const POIPackageWaypoint&, const POIPackageWaypoint&) = default;
};

size_t qHash(const POIPackageWaypoint& waypoint, size_t seed = 0);

// A file that a point of a package referred to but that reading the package left out (a
// link leading out of the package, a path that names no file of it): the point goes on with
// the default symbol, or without its picture or sound.
struct POIPackageLeftOutFile {
    enum class Kind { symbol, picture, sound };

    QString waypointName;
    Kind kind = Kind::symbol;
    // The file as the point referred to it.
    QString fileName;
    // Why it was left out, as a sentence.
    QString reason;

    friend bool operator==(const POIPackageLeftOutFile&, const POIPackageLeftOutFile&) = default;
};

// The reason given for a file that a package's point names but that is not a file of it.
QString notAFileOfThePackageReason();

// A POI package folder (".wlpoi") in memory; it is known by its folder URL.
struct POIPackage {
    QUrl url;
    POIPackageFileType fileType = POIPackageFileType::poi;
    POIPackageCategoryMode categoryMode = POIPackageCategoryMode::named(QStringLiteral("POI"));
    QList<POIPackageWaypoint> waypoints;
    // What reading the package from its folder left out, in the order of the points. Not part
    // of what the package holds: two packages of the same points are equal whatever was left
    // out of either.
    QList<POIPackageLeftOutFile> leftOutFiles = {};

    friend bool operator==(const POIPackage& a, const POIPackage& b)
    {
        return a.url == b.url && a.fileType == b.fileType && a.categoryMode == b.categoryMode
            && a.waypoints == b.waypoints;
    }

    // An asset path of a waypoint ("images/a.jpg") as a file inside the package folder.
    // Nothing for an absolute path, a ".." step or any other way out of the folder: a
    // package read from elsewhere must not reach files beside it.
    std::optional<QUrl> assetURL(QStringView relativePath) const;

    // The file of a package-embedded symbol in the "symbols" folder. Nothing for other
    // references, and for a file name that is not one plain path component.
    std::optional<QUrl> symbolFileURL(const POIPackageSymbolReference& symbol) const;
    // The path of the symbol file `fileName` in the "symbols" folder of the package folder;
    // nothing when the name is not one plain component or the path, links followed, leaves
    // the package folder.
    static std::optional<QString> symbolFilePath(const QString& packageFolder, QStringView fileName);
};

size_t qHash(const POIPackage& package, size_t seed = 0);

} // namespace wl
