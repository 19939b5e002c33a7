/*
 * Checks a text against the written forms of schema date-times and decimals by walking it once
 * from left to right. Small helpers each read one piece at a shared position and move it on only
 * when the piece fits. Both checks trim the text first and succeed only when the position has
 * reached its end, so trailing characters are refused.
 */
#include "import/GPXSchemaValues.h"

#include "platform/CLocale.h"

namespace wl {

namespace {

bool isDigit(QChar c)
{
    // ASCII digits only, since QChar::isDigit() also takes the digits of other scripts.
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Exactly `count` digits at `pos`, moved past.
std::optional<int> digits(QStringView text, qsizetype& pos, int count)
{
    // On failure here or in the loop, pos stays where it was.
    if (pos + count > text.size())
        return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (!isDigit(text[pos + i]))
            return std::nullopt;
        value = value * 10 + int(text[pos + i].unicode() - u'0');
    }
    pos += count;
    return value;
}

bool take(QStringView text, qsizetype& pos, char16_t c)
{
    if (pos >= text.size() || text[pos].unicode() != c)
        return false;
    ++pos;
    return true;
}

bool isLeapYear(qint64 year)
{
    // By this rule 2000 is a leap year and 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

bool isSchemaDateTime(QStringView text)
{
    text = text.trimmed();
    qsizetype pos = 0;
    // The sign is optional, so the result does not matter.
    take(text, pos, u'-');
    // A year of four digits or more, without leading zeros beyond four.
    const qsizetype yearStart = pos;
    while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    const qsizetype yearDigits = pos - yearStart;
    // 0999 passes, while 999 is too short and 02024 has a zero too many.
    if (yearDigits < 4 || yearDigits > 9 || (yearDigits > 4 && text[yearStart] == u'0'))
        return false;
    const qint64 year = text.sliced(yearStart, yearDigits).toLongLong();
    if (year == 0)
        return false;
    // Each part is read only when the one before it was found, so the single test of second below
    // covers all five.
    const auto month = take(text, pos, u'-') ? digits(text, pos, 2) : std::nullopt;
    const auto day = month && take(text, pos, u'-') ? digits(text, pos, 2) : std::nullopt;
    const auto hour = day && take(text, pos, u'T') ? digits(text, pos, 2) : std::nullopt;
    const auto minute = hour && take(text, pos, u':') ? digits(text, pos, 2) : std::nullopt;
    const auto second = minute && take(text, pos, u':') ? digits(text, pos, 2) : std::nullopt;
    if (!second)
        return false;
    static constexpr int monthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // Must come before the month is used as an index into monthDays.
    if (*month < 1 || *month > 12)
        return false;
    const int lastDay = *month == 2 && isLeapYear(year < 0 ? -year - 1 : year) ? 29 : monthDays[*month - 1];
    if (*day < 1 || *day > lastDay || *minute > 59 || *second > 59)
        return false;
    bool fractionZero = true;
    if (take(text, pos, u'.')) {
        const qsizetype fractionStart = pos;
        while (pos < text.size() && isDigit(text[pos])) {
            fractionZero = fractionZero && text[pos] == u'0';
            ++pos;
        }
        if (pos == fractionStart)
            return false;
    }
    // Hour 24 is judged only now because it depends on the fraction: 24:00:00.000 passes,
    // 24:00:00.5 does not.
    if (*hour > 24 || (*hour == 24 && (*minute != 0 || *second != 0 || !fractionZero)))
        return false;
    // The zone may be missing, but nothing may follow a Z.
    if (pos == text.size() || take(text, pos, u'Z'))
        return pos == text.size();
    if (!take(text, pos, u'+') && !take(text, pos, u'-'))
        return false;
    const auto offsetHours = digits(text, pos, 2);
    const auto offsetMinutes = offsetHours && take(text, pos, u':') ? digits(text, pos, 2) : std::nullopt;
    // +14:00 passes; +14:01 and +13:60 do not.
    if (!offsetMinutes || *offsetMinutes > 59 || *offsetHours > 14 || (*offsetHours == 14 && *offsetMinutes != 0))
        return false;
    return pos == text.size();
}

std::optional<double> schemaDecimal(QStringView text)
{
    text = text.trimmed();
    qsizetype pos = 0;
    if (!take(text, pos, u'+'))
        take(text, pos, u'-');
    qsizetype digitCount = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        ++pos;
        ++digitCount;
    }
    if (take(text, pos, u'.')) {
        while (pos < text.size() && isDigit(text[pos])) {
            ++pos;
            ++digitCount;
        }
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, a lone sign or point does
    // not, and in "1e5" the position stops at the e, short of the end.
    if (digitCount == 0 || pos != text.size())
        return std::nullopt;
    return parseDouble(text);
}

} // namespace wl
