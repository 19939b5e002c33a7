#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace wl {

// The date and time styles of the user's locale (as CLDR defines them: en_US medium
// date is "Dec 13, 2026", medium time "1:37:00 PM"). `none` leaves that half out.
enum class DateStyle { none, shortStyle, mediumStyle, longStyle, fullStyle };

// The moment in the given locale's date and time styles, shown in `zone`. The defaults
// are the user's locale and time zone. An invalid moment gives the empty text.
QString formatDateTime(const QDateTime& moment, DateStyle dateStyle, DateStyle timeStyle,
    const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace wl
