#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace wl {

// GPX times: ISO 8601 internet date-times, "2024-05-01T08:30:00Z" or with fractional
// seconds and/or a numeric offset ("2024-05-01T10:30:00.250+02:00"). A zone designator
// is required; a space instead of "T", a missing zone or an impossible date gives nothing.
// Fractions finer than a millisecond are cut to the millisecond. The result is in UTC.
std::optional<QDateTime> parseGPXTime(QStringView text);
// The same of the UTF-8 bytes of a text.
std::optional<QDateTime> parseGPXTime(QByteArrayView utf8);
// The same as milliseconds since 1970-01-01T00:00:00Z, for a reader that makes the QDateTime
// where it keeps it (QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) is what parseGPXTime()
// gives).
std::optional<qint64> parseGPXTimeMSecs(QStringView text);
std::optional<qint64> parseGPXTimeMSecs(QByteArrayView utf8);

// The UTC form writers use: "2024-05-01T08:30:00Z", or "2024-05-01T08:30:00.250Z" with
// milliseconds.
QString formatGPXTime(const QDateTime& time, bool withMilliseconds = false);

} // namespace wl
