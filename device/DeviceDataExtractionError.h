#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// The errors of DeviceDataExtractionService; what() is the text shown to the user.
class DeviceDataExtractionError : public std::runtime_error {
public:
    enum class Kind {
        copyFailed,
        sqliteFolderNotFound,
        settingsDBMissing,
        vehicleProfileDBMissing,
        noStorage,
        noTripFilesOnDevice
    };

    explicit DeviceDataExtractionError(Kind kind, const QString& detail = {});

    Kind kind() const { return m_kind; }
    QString description() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
};

} // namespace wl
