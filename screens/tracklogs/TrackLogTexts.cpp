/*
 * Turns session values into the texts of rows, titles and readouts. Distances, durations and
 * readout values go through cformat, dates through the user's QLocale. A missing value shows in
 * one of two ways: the row texts become empty, the readout texts become a dash.
 */
#include "screens/tracklogs/TrackLogTexts.h"

#include "platform/CLocale.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace wl::TrackLogTexts {

namespace {

const QString noValue = QStringLiteral("\u2014");

bool finite(const std::optional<double>& value)
{
    return value && std::isfinite(*value);
}

// Qt knows a short and a long date style; the medium one is the long one without the
// weekday and with abbreviated month names ("13 Dec 2026", "Dec 13, 2026").
QString mediumDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Takes the punctuation and spaces after the weekday along: "dddd, d MMMM yyyy" ends as "d MMM
    // yyyy".
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

// The short time style shows hours and minutes; some locales' short formats add seconds.
QString shortTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // The separator goes with the seconds, so "HH:mm:ss" becomes "HH:mm".
    static const QRegularExpression seconds(QStringLiteral("[:.]s{1,2}"));
    format.remove(seconds);
    return format;
}

} // namespace

QString formatDistance(double metres)
{
    // The unit is chosen before rounding, so 999.6 reads "1000 m".
    if (metres / 1000.0 >= 1.0)
        return cformat("%.1f km", metres / 1000.0);
    return cformat("%.0f m", metres);
}

QString formatDuration(double seconds)
{
    // The upper bound keeps the cast to qint64 below within the range of the type.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.0e15)
        return QString();
    const qint64 whole = qint64(seconds);
    // For 5430 s the remainder after the full hour is 1830 s, or 30 minutes, which gives "1:30 h";
    // 59 s gives "0 min".
    const qint64 minutes = (whole % 3600) / 60;
    if (whole < 3600)
        return cformat("%lld min", static_cast<long long>(minutes));
    return cformat("%lld:%02lld h", static_cast<long long>(whole / 3600), static_cast<long long>(minutes));
}

QString formatStartDate(const QDateTime& date)
{
    const QLocale locale;
    // Converted before date and time are taken apart, so that both belong to the same local
    // moment.
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), mediumDateFormat(locale)) + QLatin1Char(' ')
        + locale.toString(local.time(), shortTimeFormat(locale));
}

QString sessionTitle(const TrackLogSession& session)
{
    if (session.name && !session.name->isEmpty())
        return *session.name;
    if (session.startDate && session.startDate->isValid())
        return formatStartDate(*session.startDate);
    return QStringLiteral("Track Session");
}

QString rowDistanceText(const TrackLogSession& session)
{
    // The negated comparison also catches NaN, which is not greater than 0.
    if (!(session.totalDistance > 0))
        return QString();
    return formatDistance(session.totalDistance);
}

QString durationText(const TrackLogSession& session)
{
    if (!session.duration || !(*session.duration > 0))
        return QString();
    return formatDuration(*session.duration);
}

QString speedText(std::optional<double> metresPerSecond)
{
    return finite(metresPerSecond) ? cformat("%.0f km/h", *metresPerSecond * 3.6) : noValue;
}

QString leanText(std::optional<double> degrees)
{
    // Dropping the sign makes -32.5 and 32.5 read alike.
    return finite(degrees) ? cformat("%.1f\u00B0", std::fabs(*degrees)) : noValue;
}

QString elevationText(std::optional<double> metres)
{
    return finite(metres) ? cformat("%.0f m", *metres) : noValue;
}

} // namespace wl::TrackLogTexts
