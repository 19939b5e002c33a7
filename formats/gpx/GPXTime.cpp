#include "formats/gpx/GPXTime.h"

#include "platform/CLocale.h"

#include <type_traits>

namespace wl {

namespace {

// Reads `count` ASCII digits at `at`. A byte of a UTF-8 sequence is above 0x7F, so it is
// no digit, as the character it belongs to would not be.
template <typename Char> bool readDigits(const Char* at, int count, int& value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned digit = unsigned(std::make_unsigned_t<Char>(at[i])) - unsigned('0');
        if (digit > 9)
            return false;
        value = value * 10 + int(digit);
    }
    return true;
}

// Days from 1970-01-01 to the given proleptic Gregorian date (H. Hinnant's algorithm);
// cheaper than building a QDate for every track point of a large file.
qint64 daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = unsigned((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

int daysInMonth(int y, int m)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return days[m - 1];
}

// Every time this reads has its date and time at fixed places in its first 19 units
// ("2024-05-01T08:30:00") and a zone after them, so it is at least 20 units long; only
// the fraction and the zone are read with their bounds checked.
template <typename Char> std::optional<qint64> parseMSecs(const Char* text, qsizetype size)
{
    if (size < 20)
        return std::nullopt;
    int year, month, day, hour, minute, second;
    if (!readDigits(text, 4, year) || text[4] != Char('-') || !readDigits(text + 5, 2, month) || text[7] != Char('-')
        || !readDigits(text + 8, 2, day) || text[10] != Char('T') || !readDigits(text + 11, 2, hour)
        || text[13] != Char(':') || !readDigits(text + 14, 2, minute) || text[16] != Char(':')
        || !readDigits(text + 17, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    qsizetype pos = 19;
    int milliseconds = 0;
    if (text[pos] == Char('.')) {
        ++pos;
        const qsizetype first = pos;
        int scale = 100;
        while (pos < size) {
            const unsigned digit = unsigned(std::make_unsigned_t<Char>(text[pos])) - unsigned('0');
            if (digit > 9)
                break;
            milliseconds += scale * int(digit);
            scale /= 10;
            ++pos;
        }
        if (pos == first)
            return std::nullopt;
    }

    int offsetMinutes = 0;
    const Char zone = pos < size ? text[pos] : Char(0);
    if (zone == Char('Z')) {
        ++pos;
    } else if (zone == Char('+') || zone == Char('-')) {
        int offsetHours, offsetMins;
        if (size - pos < 6 || !readDigits(text + pos + 1, 2, offsetHours) || text[pos + 3] != Char(':')
            || !readDigits(text + pos + 4, 2, offsetMins) || offsetHours > 23 || offsetMins > 59)
            return std::nullopt;
        offsetMinutes = (zone == Char('-') ? -1 : 1) * (offsetHours * 60 + offsetMins);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != size)
        return std::nullopt;

    const qint64 seconds
        = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - qint64(offsetMinutes) * 60;
    return seconds * 1000 + milliseconds;
}

template <typename Char> std::optional<QDateTime> parseTime(const Char* text, qsizetype size)
{
    const std::optional<qint64> msecs = parseMSecs(text, size);
    if (!msecs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
}

} // namespace

std::optional<QDateTime> parseGPXTime(QStringView text)
{
    return parseTime(text.utf16(), text.size());
}

std::optional<QDateTime> parseGPXTime(QByteArrayView utf8)
{
    return parseTime(utf8.data(), utf8.size());
}

std::optional<qint64> parseGPXTimeMSecs(QStringView text)
{
    return parseMSecs(text.utf16(), text.size());
}

std::optional<qint64> parseGPXTimeMSecs(QByteArrayView utf8)
{
    return parseMSecs(utf8.data(), utf8.size());
}

QString formatGPXTime(const QDateTime& time, bool withMilliseconds)
{
    const QDateTime utc = time.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    if (withMilliseconds)
        return cformat("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year(), d.month(), d.day(), t.hour(), t.minute(),
            t.second(), t.msec());
    return cformat("%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

} // namespace wl
