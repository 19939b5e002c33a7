#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace wl {

// The errors of GarminDeviceService; what() is the text shown to the user.
class GarminDeviceServiceError : public std::runtime_error {
public:
    enum class Kind {
        notImplemented,
        fileNotFound,
        uploadFailed,
        backupFailed,
        criticalSwapFailed,
        restoreFailed,
        deviceNotFound,
        tripsNotFound,
    };

    static GarminDeviceServiceError notImplemented(const QString& feature);
    // What an upload carried, for the words of its failure.
    enum class UploadedFile { trip, vehicle, poiFile };

    static GarminDeviceServiceError fileNotFound(const QString& path);
    // "Failed to upload trip to device: " and the reason; a vehicle icon's or a POI file's
    // upload names that file instead, so the rider is not told about a trip never sent.
    static GarminDeviceServiceError uploadFailed(const QString& reason, UploadedFile file = UploadedFile::trip);
    static GarminDeviceServiceError backupFailed(const QString& reason);
    static GarminDeviceServiceError criticalSwapFailed(const QString& reason);
    static GarminDeviceServiceError restoreFailed(const QString& backupPath, const QString& originalError);
    static GarminDeviceServiceError deviceNotFound();
    static GarminDeviceServiceError tripsNotFound();

    Kind kind() const { return m_kind; }
    // The reason, path or feature the error carries (empty for the cases without one).
    const QString& detail() const { return m_detail; }
    QString description() const { return QString::fromStdString(what()); }

private:
    GarminDeviceServiceError(Kind kind, QString detail, const QString& description);

    Kind m_kind;
    QString m_detail;
};

// The user-readable text of any error: deviceErrorText for Dravon's errors, what() of any
// other standard exception, a fixed text otherwise. Screens show failures through this.
QString errorDescription(const std::exception_ptr& error);
// Dravon's errors (which carry no message of their own) as the rider reads them: what
// happened in a plain sentence, then what to do, e.g. "The navigator is full: 2048 bytes are
// needed and 100 are free. Delete files on the navigator to make room, then try again." The
// technical code with its details goes to the log (wanderloom.device.errors), never into the
// text. Any other error as errorDescription gives it.
QString deviceErrorText(const std::exception_ptr& error);
// Whether the error says that the navigator was disconnected (MTPError::DeviceDisconnected,
// DisconnectedDuringWrite among them).
bool isDisconnection(const std::exception_ptr& error);

} // namespace wl
