#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// A route-preference edit that cannot be placed on the file's own list elements. The
// whole edit is refused: a byte written past a list would corrupt the record after it.
// what() is the text shown to the user.
class TripPatchError : public std::runtime_error {
public:
    explicit TripPatchError(const QString& description)
        : std::runtime_error(description.toStdString())
    {
    }

    QString description() const { return QString::fromStdString(what()); }
};

} // namespace wl
