#include "device/GarminDeviceServiceError.h"

#include <filesystem>

namespace wl {

GarminDeviceServiceError::GarminDeviceServiceError(Kind kind, QString detail, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_detail(std::move(detail))
{
}

GarminDeviceServiceError GarminDeviceServiceError::notImplemented(const QString& feature)
{
    return { Kind::notImplemented, feature, feature + QStringLiteral(" is not yet implemented") };
}

GarminDeviceServiceError GarminDeviceServiceError::fileNotFound(const QString& path)
{
    return { Kind::fileNotFound, path, QStringLiteral("File not found: ") + path };
}

GarminDeviceServiceError GarminDeviceServiceError::uploadFailed(const QString& reason)
{
    return { Kind::uploadFailed, reason, QStringLiteral("Failed to upload trip to device: ") + reason };
}

GarminDeviceServiceError GarminDeviceServiceError::backupFailed(const QString& reason)
{
    return { Kind::backupFailed, reason,
        QStringLiteral("Safety backup failed: ") + reason
            + QStringLiteral(". The device valid file was NOT modified.") };
}

GarminDeviceServiceError GarminDeviceServiceError::criticalSwapFailed(const QString& reason)
{
    return { Kind::criticalSwapFailed, reason, QStringLiteral("Critical update failed: ") + reason };
}

GarminDeviceServiceError GarminDeviceServiceError::restoreFailed(
    const QString& backupPath, const QString& originalError)
{
    return { Kind::restoreFailed, backupPath,
        QStringLiteral("CRITICAL FAILURE: Update failed and restore failed. Original file backup saved at: ")
            + backupPath + QStringLiteral(". Error: ") + originalError };
}

GarminDeviceServiceError GarminDeviceServiceError::deviceNotFound()
{
    return { Kind::deviceNotFound, {}, QStringLiteral("No Garmin device found") };
}

GarminDeviceServiceError GarminDeviceServiceError::tripsNotFound()
{
    return { Kind::tripsNotFound, {}, QStringLiteral("Trips folder not found on device") };
}

QString errorDescription(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

} // namespace wl
