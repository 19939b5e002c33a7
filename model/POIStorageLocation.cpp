/*
 * Builds the URL of the POI folder for a storage location by appending fixed folder names to the
 * volume root.
 */
#include "model/POIStorageLocation.h"

#include "platform/UrlPath.h"

namespace wl {

QUrl directoryURL(POIStorageLocation location, const QUrl& volumeRoot)
{
    switch (location) {
    case POIStorageLocation::internalStorage:
        return appendingPathComponents(volumeRoot, { QStringLiteral("POI") });
    case POIStorageLocation::sdCard:
        return appendingPathComponents(volumeRoot, { QStringLiteral("Garmin"), QStringLiteral("POI") });
    }
    // Reached only by a value outside the enumeration.
    return volumeRoot;
}

} // namespace wl
