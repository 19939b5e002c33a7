#pragma once

#include "model/RawEnum.h"

#include <QUrl>

namespace wl {

// The navigator storage that POI files go to or come from. The raw text is stored under
// "poi.storageLocation".
enum class POIStorageLocation { internalStorage, sdCard };

template <> struct RawEnumTraits<POIStorageLocation> {
    static constexpr std::array<std::pair<POIStorageLocation, const char16_t*>, 2> cases { {
        { POIStorageLocation::internalStorage, u"internal" },
        { POIStorageLocation::sdCard, u"sdCard" },
    } };
};

inline QString id(POIStorageLocation location)
{
    return rawValue(location);
}

inline size_t qHash(POIStorageLocation location, size_t seed = 0)
{
    return rawValueHash(location, seed);
}

// The POI folder below the root of a mounted volume: POI on internal storage, Garmin/POI
// on the SD card. Only builds the URL; the folder need not exist.
QUrl directoryURL(POIStorageLocation location, const QUrl& volumeRoot);

} // namespace wl
