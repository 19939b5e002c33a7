#pragma once

#include "platform/ColorText.h"

#include <QColor>

namespace wl {

// The default colours of the route lines kept as text in the settings (platform/ColorText.h).
namespace ColorText {

// The line of a route read from a trip file: the palette's standard blue.
QColor defaultTripFileTrackColor();
// The line of a route read from GPX: #A378D1.
QColor defaultGPXTrackColor();

} // namespace ColorText

} // namespace wl
