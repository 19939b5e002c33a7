/*
 * Supplies the user-facing texts of trip file errors: a kind given alone is mapped to a fixed
 * sentence, while fileSystem() composes one from the action, path and reason, and both end in the
 * private constructor that stores text and kind.
 */
#include "formats/trip/TripFileServiceError.h"

#include <QDir>

namespace wl {

namespace {

QString describe(TripFileServiceError::Kind kind)
{
    using Kind = TripFileServiceError::Kind;
    switch (kind) {
    case Kind::systemFolderNotFound:
        return QStringLiteral("The Zumo system folder (.system) was not found. Please ensure you selected the correct "
                              "volume and that the device is mounted.");
    case Kind::tripsFolderNotFound:
        return QStringLiteral("The Trips folder (.system/Trips) was not found on the selected volume.");
    case Kind::directoryNotFound:
        return QStringLiteral("The selected directory was not found.");
    case Kind::fileNotFound:
        return QStringLiteral("The selected file was not found.");
    case Kind::invalidOffset:
        return QStringLiteral("Invalid file offset for mImported flag.");
    case Kind::fileReadError:
        return QStringLiteral("Failed to read trip file.");
    case Kind::fileWriteError:
        return QStringLiteral("Failed to write trip file. Check file permissions.");
    // The text for this kind normally comes from fileSystem(); built from the kind alone, it
    // leaves the switch and gets the general sentence below.
    case Kind::fileSystemError:
        break;
    }
    return QStringLiteral("The trip file could not be accessed.");
}

} // namespace

TripFileServiceError::TripFileServiceError(Kind kind)
    : TripFileServiceError(kind, describe(kind))
{
}

TripFileServiceError TripFileServiceError::fileSystem(const QString& action, const QString& path, const QString& reason)
{
    // One arg() call fills all three places in a single pass, so a path or reason that itself
    // contains "%1" is not substituted again.
    return TripFileServiceError(Kind::fileSystemError,
        QStringLiteral("Could not %1 \"%2\": %3").arg(action, QDir::toNativeSeparators(path), reason));
}

} // namespace wl
