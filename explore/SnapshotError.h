#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// A snapshot run that cannot start; what() is the text shown to the rider.
class SnapshotError : public std::runtime_error {
public:
    enum class Kind {
        noStorage,
        deviceNotFound, // the chosen navigator is no longer attached
        notANavigator, // the device is not one of the navigator maker's
        destinationNotWritable, // the chosen folder cannot be made or written
    };

    explicit SnapshotError(Kind kind)
        : std::runtime_error(describe(kind).toStdString())
        , m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }
    QString description() const { return QString::fromStdString(what()); }

    static QString describe(Kind kind)
    {
        switch (kind) {
        case Kind::noStorage:
            return QStringLiteral("Device has no accessible storage");
        case Kind::deviceNotFound:
            return QStringLiteral("The navigator is no longer connected");
        case Kind::notANavigator:
            return QStringLiteral("Only Garmin navigators can be copied");
        case Kind::destinationNotWritable:
            return QStringLiteral("The chosen folder cannot be written");
        }
        return {};
    }

private:
    Kind m_kind;
};

} // namespace wl
