#pragma once

#include "model/ThemeDocument.h"
#include "model/ThemeFileItem.h"

#include <QColor>
#include <QString>

#include <optional>

namespace wl {

// The texts and colours the theme detail shows of a theme: the colour of a colour text and
// the text of a picked colour, a style's label, and the header's file and version lines.
namespace ThemeText {

// Trimmed, one leading "#" dropped, exactly six characters left: an opaque sRGB colour of
// the three pairs read as hexadecimal numbers (a pair that is no number counts as 0);
// nothing for any other length.
std::optional<QColor> colorFromHex(const QString& text);

// "#RRGGBB" of the colour in sRGB, upper case, each component rounded to the nearest of
// 0…255 with halves away from zero and kept inside that range; "#000000" for a colour
// without an sRGB form.
QString hexString(const QColor& color);

// "ROAD_MAJOR_CLR" → "Road Major Color": "_" becomes a space, "CLR" becomes "Color", then
// every word is capitalised and the words joined with single spaces.
QString fieldDisplayName(const QString& field);

// "Alpine.kmtf · Internal Storage"; with a place, "Alpine.kmtf · " and the place.
QString fileLine(const ThemeFileItem& item);
QString fileLine(const ThemeFileItem& item, const QString& place);

// "· v2.0 · en", "· en", or empty when the document has neither a major version nor a locale.
QString versionLine(const std::optional<ThemeDocument>& document);

// Why a name typed for a copy of a theme cannot name one theme file, or nothing when it
// can: it must be one path component (no "/" or "\", not "." or "..", no NUL), must not be
// hidden (a leading dot), must not be blank, and must be kept as it is by the safe-name rule
// (no control or formatting characters, not too long).
std::optional<QString> nameRefusal(const QString& name);

} // namespace ThemeText

} // namespace wl
