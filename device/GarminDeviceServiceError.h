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
    static GarminDeviceServiceError fileNotFound(const QString& path);
    // The text says "trip" for every kind of upload.
    static GarminDeviceServiceError uploadFailed(const QString& reason);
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

// The user-readable text of any error that reaches the device file service: what() of a
// standard exception, a fixed text otherwise.
QString errorDescription(const std::exception_ptr& error);
// As errorDescription, with Dravon's errors (which carry no message of their own) worded
// from their case and details, so that a failed step says what went wrong.
QString deviceErrorText(const std::exception_ptr& error);

} // namespace wl
