#include "formats/gpx/GPXTime.h"

#include "platform/CLocale.h"

namespace wl {

namespace {

// The code unit at `pos` of UTF-16 text or UTF-8 bytes; a byte of a UTF-8 sequence is
// above 0x7F, so it matches no ASCII character, as the character it belongs to would not.
char16_t unitAt(QStringView text, qsizetype pos)
{
    return text[pos].unicode();
}

char16_t unitAt(QByteArrayView text, qsizetype pos)
{
    return char16_t(quint8(text[pos]));
}

// Reads exactly `count` ASCII digits at `pos`.
template <typename Text> bool readDigits(Text text, qsizetype pos, int count, int& value)
{
    if (pos + count > text.size())
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = unitAt(text, pos + i);
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + int(c - u'0');
    }
    return true;
}

template <typename Text> bool expect(Text text, qsizetype pos, char16_t c)
{
    return pos < text.size() && unitAt(text, pos) == c;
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

template <typename Text> std::optional<QDateTime> parseTime(Text text)
{
    int year, month, day, hour, minute, second;
    if (!readDigits(text, 0, 4, year) || !expect(text, 4, u'-') || !readDigits(text, 5, 2, month)
        || !expect(text, 7, u'-') || !readDigits(text, 8, 2, day) || !expect(text, 10, u'T')
        || !readDigits(text, 11, 2, hour) || !expect(text, 13, u':') || !readDigits(text, 14, 2, minute)
        || !expect(text, 16, u':') || !readDigits(text, 17, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    qsizetype pos = 19;
    int milliseconds = 0;
    if (expect(text, pos, u'.')) {
        ++pos;
        const qsizetype first = pos;
        int scale = 100;
        while (pos < text.size() && unitAt(text, pos) >= u'0' && unitAt(text, pos) <= u'9') {
            milliseconds += scale * int(unitAt(text, pos) - u'0');
            scale /= 10;
            ++pos;
        }
        if (pos == first)
            return std::nullopt;
    }

    int offsetMinutes = 0;
    if (expect(text, pos, u'Z')) {
        ++pos;
    } else if (expect(text, pos, u'+') || expect(text, pos, u'-')) {
        const bool negative = unitAt(text, pos) == u'-';
        int offsetHours, offsetMins;
        if (!readDigits(text, pos + 1, 2, offsetHours) || !expect(text, pos + 3, u':')
            || !readDigits(text, pos + 4, 2, offsetMins) || offsetHours > 23 || offsetMins > 59)
            return std::nullopt;
        offsetMinutes = (negative ? -1 : 1) * (offsetHours * 60 + offsetMins);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;

    const qint64 seconds
        = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - qint64(offsetMinutes) * 60;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + milliseconds, Qt::UTC);
}

} // namespace

std::optional<QDateTime> parseGPXTime(QStringView text)
{
    return parseTime(text);
}

std::optional<QDateTime> parseGPXTime(QByteArrayView utf8)
{
    return parseTime(utf8);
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
