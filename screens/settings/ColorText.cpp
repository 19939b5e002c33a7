/*
 * Converts colours to their stored text and back, rejecting malformed text instead of repairing
 * it.
 */
#include "screens/settings/ColorText.h"

#include <algorithm>
#include <cmath>

namespace wl::ColorText {

namespace {

int component(float value)
{
    // Clamping first keeps the result within two hexadecimal digits; 0.5 gives 127.5, which rounds
    // to 128, or "80".
    return int(std::lround(std::clamp(double(value), 0.0, 1.0) * 255.0));
}

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

QString hexString(const QColor& color)
{
    if (!color.isValid())
        return QStringLiteral("#0000FF");
    const QColor rgb = color.toRgb();
    return QString::asprintf("#%02X%02X%02X", component(rgb.redF()), component(rgb.greenF()), component(rgb.blueF()));
}

std::optional<QColor> fromHex(const QString& text)
{
    // The length is tested first, so front() is never called on an empty text.
    if (text.size() != 7 || text.front() != u'#')
        return std::nullopt;
    int value = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const int digit = hexDigit(text.at(i));
        if (digit < 0)
            return std::nullopt;
        // Six digits give at most 0xFFFFFF, which fits an int.
        value = value * 16 + digit;
    }
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

} // namespace wl::ColorText
