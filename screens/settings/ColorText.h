#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace wl {

// Route colours are stored as text: "#" and two upper-case hexadecimal digits each for red,
// green and blue ("#%02X%02X%02X"). Opacity is never stored.
namespace ColorText {

// The colour in sRGB, each component times 255 rounded to the nearest whole number;
// "#0000FF" for a colour that has no sRGB form (an invalid colour).
QString hexString(const QColor& color);

// The opaque colour of a text that is exactly "#" and six hexadecimal digits (either case);
// nothing for any other text.
std::optional<QColor> fromHex(const QString& text);

} // namespace ColorText

} // namespace wl
