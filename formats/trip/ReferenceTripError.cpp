/*
 * Each factory pairs a kind, which a caller can branch on, with a finished sentence built from the
 * id, path or reason it is given. The constructor is private, so code outside the class gets a new
 * error only through these factories.
 */
#include "formats/trip/ReferenceTripError.h"

namespace wl {

ReferenceTripError ReferenceTripError::notFound(const QString& deviceId)
{
    return ReferenceTripError(Kind::notFound, QStringLiteral("No device data found for device: %1. Connect the device and extract data once via "
                                                             "Settings or the import sheet.")
                                                  .arg(deviceId));
}

ReferenceTripError ReferenceTripError::extractionFailed(const QString& reason)
{
    return ReferenceTripError(Kind::extractionFailed, QStringLiteral("Failed to extract device data: ") + reason);
}

ReferenceTripError ReferenceTripError::noStorage()
{
    return ReferenceTripError(Kind::noStorage, QStringLiteral("Device has no storage available."));
}

ReferenceTripError ReferenceTripError::invalidDeviceId(const QString& deviceId)
{
    return ReferenceTripError(Kind::invalidDeviceId,
                              QStringLiteral("The device id \"%1\" has no letters or digits, so its device data cannot be kept.").arg(deviceId));
}

// The action has to read on between "Could not" and the path: "write" gives "Could not write
// <path>: <reason>".
ReferenceTripError ReferenceTripError::fileFailed(const QString& action, const QString& path, const QString& reason)
{
    // The three texts go in with one arg call, so a "%1" inside a path is not taken for a
    // placeholder.
    return ReferenceTripError(Kind::fileFailed, QStringLiteral("Could not %1 %2: %3").arg(action, path, reason));
}

ReferenceTripError ReferenceTripError::unreadableData(const QString& path, const QString& reason)
{
    return ReferenceTripError(Kind::unreadableData, QStringLiteral("The device data in %1 cannot be read: %2").arg(path, reason));
}

} // namespace wl
