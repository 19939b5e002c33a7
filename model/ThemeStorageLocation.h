#pragma once

#include "model/RawEnum.h"

#include <QUrl>

namespace wl {

// Where theme files lie on a navigator. The raw text is stored under "theme.storageLocation".
enum class ThemeStorageLocation { internalStorage, sdCard };

template <> struct RawEnumTraits<ThemeStorageLocation> {
    static constexpr std::array<std::pair<ThemeStorageLocation, const char16_t*>, 2> cases { {
        { ThemeStorageLocation::internalStorage, u"internal" },
        { ThemeStorageLocation::sdCard, u"sdCard" },
    } };
};

inline QString id(ThemeStorageLocation location)
{
    return rawValue(location);
}

inline size_t qHash(ThemeStorageLocation location, size_t seed = 0)
{
    return rawValueHash(location, seed);
}

// "Internal Storage" or "SD Card".
QString displayName(ThemeStorageLocation location);

// The theme folder below the root of a mounted volume: Themes/Map on internal storage,
// Garmin/Themes/Map on the SD card. Only builds the URL; the folder need not exist.
QUrl directoryURL(ThemeStorageLocation location, const QUrl& volumeRoot);

} // namespace wl
