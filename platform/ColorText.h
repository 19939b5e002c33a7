#pragma once

#include <QColor>
#include <QString>

#include <cmath>
#include <optional>

namespace wl {

// Colours kept as text in the settings ("route.tripFileTrackColor", "route.gpxTrackColor"):
// a number sign and two hexadecimal digits each for red, green and blue, written in upper
// case and read in either case. Opacity is never stored. Header-only, so that the core
// libraries that include the platform layer need not link the GUI module.
namespace ColorText {

// "#RRGGBB" of the colour in sRGB, each component rounded to the nearest of 0…255 (halves
// away from zero); "#0000FF" for a colour that has no sRGB form.
inline QString hexString(const QColor& color)
{
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return QStringLiteral("#0000FF");
    const auto component = [](float value) { return int(std::lround(double(value) * 255.0)); };
    return QStringLiteral("#%1%2%3")
        .arg(component(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The opaque sRGB colour of a text that is exactly "#" and six hexadecimal digits (either
// case), or nothing: a sign, a blank or any other length is no colour, so every reader falls
// back to its key's default.
inline std::optional<QColor> color(const QString& text)
{
    if (text.size() != 7 || text.at(0) != QLatin1Char('#'))
        return std::nullopt;
    quint32 bits = 0;
    for (qsizetype at = 1; at < text.size(); ++at) {
        const char16_t c = text.at(at).unicode();
        quint32 digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else
            return std::nullopt;
        bits = bits * 16 + digit;
    }
    return QColor::fromRgbF(
        float((bits >> 16) & 0xFF) / 255.0f, float((bits >> 8) & 0xFF) / 255.0f, float(bits & 0xFF) / 255.0f, 1.0f);
}

} // namespace ColorText

} // namespace wl
