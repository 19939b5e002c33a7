/*
 * Converts between numbers and text independently of the user's locale. Floating-point parsing
 * passes the C locale straight to strtod_l, while formatting switches the calling thread to it for
 * the length of the call, as vsnprintf takes no locale. The integer parsers use no locale at all:
 * both share one digit loop and then apply the range of their own type.
 */
#include "platform/CLocale.h"

#include <QByteArray>

#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace wl {

namespace {

// Created once, on first use, and kept for the life of the process, so a thread may have it
// installed at any time.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// Switches the calling thread to the C locale for the lifetime of the guard.
class CLocaleScope {
public:
    // uselocale affects the calling thread only, so other threads keep their locale; the guard
    // must be destroyed on the thread that made it.
    CLocaleScope() : m_previous(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

bool isAsciiSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

} // namespace

std::optional<double> parseDouble(QStringView text)
{
    // strtod_l skips leading blanks by itself, so they have to be refused beforehand.
    if (text.isEmpty() || isAsciiSpace(text.front().unicode()) || isAsciiSpace(text.back().unicode()))
        return std::nullopt;
    for (QChar c : text) {
        // A zero character would end the C string early, and text outside ASCII is no part of a
        // number.
        if (c.unicode() > 0x7F || c.unicode() == 0)
            return std::nullopt;
    }
    const QByteArray bytes = text.toLatin1();
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    // Parsing must have consumed everything: "1.5x" stops at the x and gives nothing. Forms that
    // strtod knows, such as "inf" or "0x10", do pass.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

namespace {

// Returns the sign and the absolute value separately, so that the full unsigned range and the
// lowest signed value both fit. A lone sign gives nothing.
std::optional<std::pair<bool, quint64>> parseMagnitude(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype i = 0;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = quint64(c - u'0');
        // Tests before multiplying, since unsigned overflow would wrap silently: after
        // 1844674407370955161 a digit 5 still fits, giving the 64-bit maximum, but a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return std::make_pair(negative, value);
}

} // namespace

std::optional<qint64> parseInt64(QStringView text)
{
    const auto magnitude = parseMagnitude(text);
    if (!magnitude)
        return std::nullopt;
    const auto [negative, value] = *magnitude;
    if (negative) {
        if (value > quint64(INT64_MAX) + 1)
            return std::nullopt;
        // The magnitude 9223372036854775808 has no positive qint64 to negate, so the lowest value
        // is returned directly.
        return value == quint64(INT64_MAX) + 1 ? INT64_MIN : -qint64(value);
    }
    if (value > quint64(INT64_MAX))
        return std::nullopt;
    return qint64(value);
}

std::optional<quint64> parseUInt64(QStringView text)
{
    const auto magnitude = parseMagnitude(text);
    if (!magnitude)
        return std::nullopt;
    const auto [negative, value] = *magnitude;
    // "-0" is accepted as 0, while "-1" gives nothing.
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

QString cformat(const char* format, ...)
{
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and the writing pass keeps
    // the original.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    QByteArray buffer;
    if (length > 0) {
        buffer.resize(length);
        // QByteArray keeps room for a terminating zero beyond its size, which is why length + 1
        // may be written. A length of zero or an error skips this and gives an empty string.
        std::vsnprintf(buffer.data(), size_t(length) + 1, format, args);
    }
    va_end(args);
    return QString::fromUtf8(buffer);
}

} // namespace wl
