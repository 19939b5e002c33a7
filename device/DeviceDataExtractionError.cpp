/*
 * Turns an error kind and an optional detail into the message, once, while the exception is being
 * constructed. Only the copy failure uses the detail.
 */
#include "device/DeviceDataExtractionError.h"

namespace wl {

namespace {

QString describe(DeviceDataExtractionError::Kind kind, const QString& detail)
{
    using Kind = DeviceDataExtractionError::Kind;
    switch (kind) {
    case Kind::copyFailed:
        return QStringLiteral("Failed to copy database file: ") + detail;
    case Kind::sqliteFolderNotFound:
        return QStringLiteral("The .System/SQlite/ folder was not found on the device.");
    case Kind::settingsDBMissing:
        return QStringLiteral("settings.db not found in the device SQlite folder.");
    case Kind::vehicleProfileDBMissing:
        return QStringLiteral("vehicle_profile.db not found in the device SQlite folder.");
    case Kind::noStorage:
        return QStringLiteral("Device has no storage available.");
    // Leaves the switch for the text below it, so the function ends in a return. With no default
    // label, the compiler can warn when a new kind has no case.
    case Kind::noTripFilesOnDevice:
        break;
    }
    return QStringLiteral("No trip files found on the device. Please create at least one route on the device using "
                          "Trip Planner, then try again.");
}

} // namespace

// The base class is built before m_kind, so the text comes from the parameters. toStdString
// encodes as UTF-8, which description() decodes again.
DeviceDataExtractionError::DeviceDataExtractionError(Kind kind, const QString& detail)
    : std::runtime_error(describe(kind, detail).toStdString())
    , m_kind(kind)
{
}

} // namespace wl
