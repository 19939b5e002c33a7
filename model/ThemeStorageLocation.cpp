/*
 * Gives a theme storage location its label and builds the URL of its theme folder below a volume's
 * root, without any file access.
 */
#include "model/ThemeStorageLocation.h"

#include "platform/UrlPath.h"

namespace wl {

QString displayName(ThemeStorageLocation location)
{
    switch (location) {
    case ThemeStorageLocation::internalStorage:
        return QStringLiteral("Internal Storage");
    case ThemeStorageLocation::sdCard:
        return QStringLiteral("SD Card");
    }
    return {};
}

QUrl directoryURL(ThemeStorageLocation location, const QUrl& volumeRoot)
{
    switch (location) {
    case ThemeStorageLocation::internalStorage:
        return appendingPathComponents(volumeRoot, { QStringLiteral("Themes"), QStringLiteral("Map") });
    case ThemeStorageLocation::sdCard:
        return appendingPathComponents(
            volumeRoot, { QStringLiteral("Garmin"), QStringLiteral("Themes"), QStringLiteral("Map") });
    }
    // Both cases return above, so only a value outside the enum gets here, and the root comes back
    // unchanged.
    return volumeRoot;
}

} // namespace wl
