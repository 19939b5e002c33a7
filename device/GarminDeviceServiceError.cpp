#include "device/GarminDeviceServiceError.h"

#include "device/DisconnectedDuringWrite.h"
#include "mtp/MTPErrors.h"
#include "platform/GuardedFileRead.h"

#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <variant>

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

GarminDeviceServiceError GarminDeviceServiceError::uploadFailed(const QString& reason, UploadedFile file)
{
    const QString lead = file == UploadedFile::vehicle ? QStringLiteral("Failed to upload vehicle file to device: ")
        : file == UploadedFile::poiFile                    ? QStringLiteral("Failed to upload POI file to device: ")
                                                           : QStringLiteral("Failed to upload trip to device: ");
    return { Kind::uploadFailed, reason, lead + reason };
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

namespace {

template <typename... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// What a rider reads about a failure of the navigator: a plain sentence, and the technical
// detail (case, ids, sizes, the engine's own words) that helps whoever looks into it.
struct Wording {
    QString sentence;
    QString detail;
};

QString fileNameOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

QString bytesDetail(quint64 required, quint64 available)
{
    return QStringLiteral("%1 bytes needed, %2 bytes free").arg(required).arg(available);
}

// Dravon's own reason texts for an upload that never reached the navigator (MTPSession), and
// the guarded read's for a chosen entry that is no regular file or cannot be read.
bool isLocalUploadReason(const QString& reason)
{
    return reason == QLatin1String("File not found") || reason == QLatin1String("Directories are not supported")
        || reason == QLatin1String("File size unavailable") || reason == notRegularFileReason
        || reason == qt_error_string(EACCES);
}

Wording wordingOf(const dravon::MTPTransferError& e)
{
    using E = dravon::MTPTransferError;
    return std::visit(
        Overloaded {
            [](const E::TransferCancelled&) { return Wording { QStringLiteral("The transfer was cancelled"), {} }; },
            [](const E::TransferFailed& c) {
                return Wording { QStringLiteral("The transfer of %1 failed").arg(fileNameOf(c.fileName)), c.reason };
            },
            [](const E::DownloadFailed& c) {
                return Wording { QStringLiteral("The navigator could not send the file"),
                    QStringLiteral("object %1").arg(c.objectId)
                        + (c.reason.isEmpty() ? QString() : QStringLiteral(", ") + c.reason) };
            },
            [](const E::UploadFailed& c) {
                if (isLocalUploadReason(c.reason)) {
                    return Wording { QStringLiteral("The file %1 could not be sent to the navigator")
                                         .arg(fileNameOf(c.sourcePath)),
                        c.reason };
                }
                return Wording { QStringLiteral("The navigator refused the file %1").arg(fileNameOf(c.sourcePath)),
                    c.reason };
            },
            [](const E::FileTooLarge& c) {
                return Wording { QStringLiteral("The file is too large for the navigator"),
                    QStringLiteral("%1 bytes, at most %2").arg(c.size).arg(c.maxSize) };
            },
            [](const E::InsufficientStorage& c) {
                return Wording { QStringLiteral("The navigator is full"), bytesDetail(c.required, c.available) };
            },
            [](const E::DestinationDirectoryDoesNotExist& c) {
                return Wording { QStringLiteral("The folder %1 does not exist").arg(c.path), {} };
            },
            [](const E::FileAlreadyExistsAtDestination& c) {
                return Wording { QStringLiteral("%1 already exists").arg(c.path), {} };
            },
            [](const E::CorruptedFile& c) {
                return Wording { QStringLiteral("%1 arrived damaged").arg(fileNameOf(c.path)), {} };
            },
            [](const E::Timeout&) { return Wording { QStringLiteral("The transfer timed out"), {} }; },
        },
        e.value());
}

Wording wordingOf(const dravon::MTPFileSystemError& e)
{
    using E = dravon::MTPFileSystemError;
    return std::visit(
        Overloaded {
            [](const E::FileNotFound& c) {
                return Wording { QStringLiteral("The file is no longer on the navigator"),
                    QStringLiteral("object %1").arg(c.objectId) };
            },
            [](const E::FolderNotFound& c) {
                return Wording { QStringLiteral("The folder is no longer on the navigator"),
                    QStringLiteral("object %1").arg(c.objectId) };
            },
            [](const E::FileAlreadyExists& c) {
                return Wording { QStringLiteral("%1 already exists on the navigator").arg(c.name), {} };
            },
            [](const E::InvalidPath& c) {
                // The engine's refusal of a listing names the folder by its storage and ids.
                if (c.path.startsWith(QLatin1String("storageId=")))
                    return Wording { QStringLiteral("The navigator could not list the folder"), c.reason };
                if (!c.reason.isEmpty())
                    return Wording { c.reason + QStringLiteral(": ") + c.path, {} };
                return Wording { QStringLiteral("The path %1 cannot be used").arg(c.path), {} };
            },
            [](const E::PathTooLong& c) {
                return Wording { QStringLiteral("The path is too long for the navigator"),
                    QStringLiteral("%1 characters, at most %2").arg(c.length).arg(c.maxLength) };
            },
            [](const E::InvalidFileName& c) {
                return Wording { QStringLiteral("The name %1 cannot be used").arg(c.name), c.reason };
            },
            [](const E::StorageNotFound& c) {
                return Wording { QStringLiteral("The navigator's storage is not available"),
                    QStringLiteral("storage %1").arg(c.storageId) };
            },
            [](const E::StorageFull& c) {
                return Wording { QStringLiteral("The navigator is full"), bytesDetail(c.required, c.available) };
            },
            [](const E::PermissionDenied&) { return Wording { QStringLiteral("The navigator refused access"), {} }; },
        },
        e.value());
}

std::optional<Wording> wordingOf(const std::exception_ptr& error);

Wording wordingOf(const dravon::MTPError& e)
{
    using E = dravon::MTPError;
    return std::visit(
        Overloaded {
            [](const E::DeviceInitializationFailed& c) {
                Wording wording { QStringLiteral("The navigator could not be opened"), {} };
                if (!c.underlying)
                    return wording;
                if (const std::optional<Wording> inner = wordingOf(c.underlying))
                    wording.sentence += QStringLiteral(": ") + inner->sentence.left(1).toLower() + inner->sentence.mid(1);
                else
                    wording.detail = errorDescription(c.underlying);
                return wording;
            },
            [](const E::DeviceNotFound&) { return Wording { QStringLiteral("The navigator is not connected"), {} }; },
            [](const E::DeviceDisconnected&) {
                return Wording { QStringLiteral("The navigator was disconnected"), {} };
            },
            [](const E::DeviceBusy&) {
                return Wording { QStringLiteral("The navigator is busy with another transfer"), {} };
            },
            [](const E::DeviceTimeout&) {
                return Wording { QStringLiteral("The navigator did not answer in time"), {} };
            },
            [](const E::DeviceNotSupported&) { return Wording { QStringLiteral("This device is not supported"), {} }; },
            [](const E::ScanFailed&) {
                return Wording { QStringLiteral("The search for connected navigators failed"), {} };
            },
        },
        e.value());
}

// Dravon's errors, worded; nothing for any other error.
std::optional<Wording> wordingOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const dravon::MTPTransferError& e) {
        return wordingOf(e);
    } catch (const dravon::MTPFileSystemError& e) {
        return wordingOf(e);
    } catch (const dravon::MTPError& e) {
        return wordingOf(e);
    } catch (...) {
        return std::nullopt;
    }
}

// "MTPFileSystemError error 3" out of Dravon's generic "… (MTPFileSystemError error 3.)".
QString technicalCode(const std::exception& e)
{
    const QString text = QString::fromUtf8(e.what());
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !text.endsWith(QLatin1String(".)")))
        return text;
    return text.mid(open + 1, text.size() - open - 3);
}

QString withoutFinalStop(QString text)
{
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

QString errorDescription(const std::exception_ptr& error)
{
    // Dravon's errors carry no message: their generic text would stand for the reason.
    if (wordingOf(error))
        return deviceErrorText(error);
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

QString deviceErrorText(const std::exception_ptr& error)
{
    const std::optional<Wording> wording = wordingOf(error);
    if (!wording)
        return errorDescription(error);
    QString code;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        code = technicalCode(e);
    } catch (...) {
    }
    const QString detail = withoutFinalStop(wording->detail);
    QString text = wording->sentence + QStringLiteral(". (") + code
        + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail) + QStringLiteral(".)");
    try {
        std::rethrow_exception(error);
    } catch (const DisconnectedDuringWrite& e) {
        text += QLatin1Char(' ') + e.writeError();
    } catch (...) {
    }
    return text;
}

DisconnectedDuringWrite::DisconnectedDuringWrite(QString writeError)
    : dravon::MTPError(dravon::MTPError::DeviceDisconnected {})
    , m_writeError(std::move(writeError))
{
}

bool isDisconnection(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const dravon::MTPError& e) {
        return e.as<dravon::MTPError::DeviceDisconnected>() != nullptr;
    } catch (...) {
        return false;
    }
}

} // namespace wl
