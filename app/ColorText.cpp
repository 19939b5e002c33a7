#include "app/ColorText.h"

#include "app/AppPalette.h"

#include <cmath>

namespace wl::ColorText {

namespace {

int component(float value)
{
    return int(std::lround(double(value) * 255.0));
}

} // namespace

QString hexString(const QColor& color)
{
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return QStringLiteral("#0000FF");
    return QStringLiteral("#%1%2%3")
        .arg(component(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<QColor> color(const QString& text)
{
    if (text.size() != 7 || text.at(0) != QLatin1Char('#'))
        return std::nullopt;
    qsizetype at = 1;
    bool negative = false;
    if (text.at(at) == QLatin1Char('+') || text.at(at) == QLatin1Char('-')) {
        negative = text.at(at) == QLatin1Char('-');
        ++at;
    }
    // Six characters cannot overflow; every one after the sign must be a digit.
    qint64 number = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text.at(at).unicode();
        int digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else
            return std::nullopt;
        number = number * 16 + digit;
    }
    const quint64 bits = quint64(negative ? -number : number);
    return QColor::fromRgbF(
        float((bits >> 16) & 0xFF) / 255.0f, float((bits >> 8) & 0xFF) / 255.0f, float(bits & 0xFF) / 255.0f, 1.0f);
}

QColor defaultTripFileTrackColor()
{
    return AppPalette::standardBlue();
}

QColor defaultGPXTrackColor()
{
    return QColor::fromRgbF(0.64f, 0.47f, 0.82f, 1.0f);
}

} // namespace wl::ColorText
