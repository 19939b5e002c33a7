#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// Why a navigator could not be identified; what() is the text shown to the user.
class DeviceIdentityError : public std::runtime_error {
public:
    enum class Kind { parseError, xmlNotFound, garminFolderNotFound, noStorage, missingDeviceId };

    explicit DeviceIdentityError(Kind kind, const QString& detail = {})
        : std::runtime_error(describe(kind, detail).toStdString())
        , m_kind(kind)
        , m_detail(detail)
    {
    }

    Kind kind() const { return m_kind; }
    // The parser's own message of a parseError; empty for the other kinds.
    const QString& detail() const { return m_detail; }
    QString description() const { return QString::fromStdString(what()); }

    static QString describe(Kind kind, const QString& detail)
    {
        switch (kind) {
        case Kind::parseError:
            return QStringLiteral("Failed to parse device information: ") + detail;
        case Kind::xmlNotFound:
            return QStringLiteral("GarminDevice.xml not found on device");
        case Kind::garminFolderNotFound:
            return QStringLiteral("Garmin folder not found on device");
        case Kind::noStorage:
            return QStringLiteral("Device has no storage available");
        case Kind::missingDeviceId:
            return QStringLiteral("Device ID not found in GarminDevice.xml");
        }
        return detail;
    }

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace wl
