#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// The trip file to dump could not be read (missing, unreadable, or far larger than any
// trip file). what() is the readable reason.
class TripDumpError : public std::runtime_error {
public:
    explicit TripDumpError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString description() const { return QString::fromStdString(what()); }
};

} // namespace wl
