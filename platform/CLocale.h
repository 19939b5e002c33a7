#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace wl {

// Numbers as files and devices write them: always the C locale, never the user's.

// The whole text must be one floating-point number (no surrounding blanks).
std::optional<double> parseDouble(QStringView text);
// The whole text must be an optional sign followed by decimal digits, within 64 bits.
std::optional<qint64> parseInt64(QStringView text);
std::optional<quint64> parseUInt64(QStringView text);

// printf-style formatting in the C locale ("%.6f" always uses a point).
QString cformat(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace wl
