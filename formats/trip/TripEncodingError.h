#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// A value that the trip file layout cannot hold (a text past its 16-bit length, a
// segment with more points than its count field, a coordinate that is not a number).
// The file is not written rather than written corrupt; what() is the text shown.
class TripEncodingError : public std::runtime_error {
public:
    enum class Kind { textTooLong, tooManyPoints, invalidCoordinate, valueTooLarge };

    TripEncodingError(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), m_kind(kind) {}

    Kind kind() const { return m_kind; }
    QString description() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
};

} // namespace wl
