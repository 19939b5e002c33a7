#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace wl {

// Colours kept as text in the settings ("route.tripFileTrackColor", "route.gpxTrackColor"):
// a number sign and two hexadecimal digits each for red, green and blue, written in upper
// case and read in either case.
namespace ColorText {

// "#RRGGBB" of the colour in sRGB, each component rounded to the nearest of 0…255 (halves
// away from zero); "#0000FF" for a colour that has no sRGB form.
QString hexString(const QColor& color);

// The opaque sRGB colour of a colour text, or nothing. The six characters after "#" are
// read as one signed number in base 16 (a leading "+" or "-" is allowed), so "#-00001"
// is white: its components are the low three bytes of the number's two's-complement form.
std::optional<QColor> color(const QString& text);

// The line of a route read from a trip file: the palette's standard blue.
QColor defaultTripFileTrackColor();
// The line of a route read from GPX: #A378D1.
QColor defaultGPXTrackColor();

} // namespace ColorText

} // namespace wl
