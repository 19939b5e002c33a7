#pragma once

#include "formats/gpi/GPIFileParser.h"
#include "formats/gpx/GPXFileLimits.h"
#include "formats/trip/TripFileService.h"
#include "model/ThemeFileItem.h"
#include "model/VehicleFileItem.h"
#include "mtp/MTPDownloadLimit.h"

namespace wl::deviceFileLimits {

// The most bytes each kind of navigator file may hold, one list for both ways of reaching a
// navigator: its files are refused past these sizes whether they are read from a mounted
// volume or fetched over MTP, where a file is refused before it comes when its listing is
// larger and stopped at the limit when it grows while it comes.

// A navigator's databases (Explore.db, settings.db, vehicle_profile.db): far above what its
// collections and settings come to; a larger file is refused rather than copied for minutes.
inline constexpr qint64 databaseSize = qint64(512) << 20;

inline dravon::MTPDownloadLimit tripFile()
{
    return dravon::MTPDownloadLimit::of(
        QStringLiteral("trip file"), QStringLiteral("trip files"), TripFileService::maxTripFileSize);
}

inline dravon::MTPDownloadLimit exploreDatabase()
{
    return dravon::MTPDownloadLimit::of(
        QStringLiteral("Explore database"), QStringLiteral("Explore databases"), databaseSize);
}

inline dravon::MTPDownloadLimit settingsDatabase()
{
    return dravon::MTPDownloadLimit::of(
        QStringLiteral("navigator database"), QStringLiteral("navigator databases"), databaseSize);
}

inline dravon::MTPDownloadLimit themeFile()
{
    return dravon::MTPDownloadLimit::of(QStringLiteral("theme"), QStringLiteral("themes"), maxThemeFileSize);
}

inline dravon::MTPDownloadLimit poiFile()
{
    return dravon::MTPDownloadLimit::of(
        QStringLiteral("POI file"), QStringLiteral("POI files"), GPIFileParser::maximumFileSize);
}

inline dravon::MTPDownloadLimit vehicleFile()
{
    return dravon::MTPDownloadLimit::of(
        QStringLiteral("vehicle file"), QStringLiteral("vehicle files"), maxVehicleFileSize);
}

inline dravon::MTPDownloadLimit gpxFile()
{
    return dravon::MTPDownloadLimit::of(QStringLiteral("GPX file"), QStringLiteral("GPX files"), maxGPXFileSize);
}

} // namespace wl::deviceFileLimits
