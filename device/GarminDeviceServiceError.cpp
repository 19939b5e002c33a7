#include "device/GarminDeviceServiceError.h"

#include "mtp/MTPErrors.h"

#include <variant>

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

namespace {

template <typename... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

QString withReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + QStringLiteral(" (") + reason + QStringLiteral(")");
}

} // namespace

QString deviceErrorText(const std::exception_ptr& error)
{
    using dravon::MTPError;
    using dravon::MTPFileSystemError;
    using dravon::MTPTransferError;
    try {
        std::rethrow_exception(error);
    } catch (const MTPTransferError& e) {
        return std::visit(
            Overloaded {
                [](const MTPTransferError::TransferCancelled&) { return QStringLiteral("the transfer was cancelled"); },
                [](const MTPTransferError::TransferFailed& c) {
                    return withReason(QStringLiteral("the transfer of %1 failed").arg(c.fileName), c.reason);
                },
                [](const MTPTransferError::DownloadFailed& c) {
                    return withReason(QStringLiteral("the download of object %1 failed").arg(c.objectId), c.reason);
                },
                [](const MTPTransferError::UploadFailed& c) {
                    return withReason(QStringLiteral("the upload of %1 failed").arg(c.sourcePath), c.reason);
                },
                [](const MTPTransferError::FileTooLarge& c) {
                    return QStringLiteral("the file is too large (%1 bytes, at most %2)").arg(c.size).arg(c.maxSize);
                },
                [](const MTPTransferError::InsufficientStorage& c) {
                    return QStringLiteral("not enough free space on the navigator (%1 bytes needed, %2 free)")
                        .arg(c.required)
                        .arg(c.available);
                },
                [](const MTPTransferError::DestinationDirectoryDoesNotExist& c) {
                    return QStringLiteral("the folder %1 does not exist").arg(c.path);
                },
                [](const MTPTransferError::FileAlreadyExistsAtDestination& c) {
                    return QStringLiteral("%1 already exists").arg(c.path);
                },
                [](const MTPTransferError::CorruptedFile& c) {
                    return QStringLiteral("%1 arrived damaged").arg(c.path);
                },
                [](const MTPTransferError::Timeout&) { return QStringLiteral("the transfer timed out"); },
            },
            e.value());
    } catch (const MTPFileSystemError& e) {
        return std::visit(
            Overloaded {
                [](const MTPFileSystemError::FileNotFound& c) {
                    return QStringLiteral("object %1 is not on the navigator").arg(c.objectId);
                },
                [](const MTPFileSystemError::FolderNotFound& c) {
                    return QStringLiteral("folder %1 is not on the navigator").arg(c.objectId);
                },
                [](const MTPFileSystemError::FileAlreadyExists& c) {
                    return QStringLiteral("%1 already exists").arg(c.name);
                },
                [](const MTPFileSystemError::InvalidPath& c) {
                    return withReason(QStringLiteral("the path %1 cannot be used").arg(c.path), c.reason);
                },
                [](const MTPFileSystemError::PathTooLong& c) {
                    return QStringLiteral("the path is too long (%1 characters, at most %2)")
                        .arg(c.length)
                        .arg(c.maxLength);
                },
                [](const MTPFileSystemError::InvalidFileName& c) {
                    return withReason(QStringLiteral("the name %1 cannot be used").arg(c.name), c.reason);
                },
                [](const MTPFileSystemError::StorageNotFound& c) {
                    return QStringLiteral("storage %1 is not on the navigator").arg(c.storageId);
                },
                [](const MTPFileSystemError::StorageFull& c) {
                    return QStringLiteral("the storage is full (%1 bytes needed, %2 free)")
                        .arg(c.required)
                        .arg(c.available);
                },
                [](const MTPFileSystemError::PermissionDenied&) { return QStringLiteral("permission denied"); },
            },
            e.value());
    } catch (const MTPError& e) {
        return std::visit(
            Overloaded {
                [](const MTPError::DeviceInitializationFailed& c) {
                    return c.underlying ? QStringLiteral("the navigator could not be opened: ")
                            + deviceErrorText(c.underlying)
                                        : QStringLiteral("the navigator could not be opened");
                },
                [](const MTPError::DeviceNotFound&) { return QStringLiteral("the navigator is not connected"); },
                [](const MTPError::DeviceDisconnected&) { return QStringLiteral("the navigator was disconnected"); },
                [](const MTPError::DeviceBusy&) { return QStringLiteral("the navigator is busy"); },
                [](const MTPError::DeviceTimeout&) { return QStringLiteral("the navigator did not answer in time"); },
                [](const MTPError::DeviceNotSupported&) {
                    return QStringLiteral("the navigator is not supported");
                },
            },
            e.value());
    } catch (...) {
        return errorDescription(error);
    }
}

} // namespace wl
