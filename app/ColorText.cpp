/*
 * Supplies the default line colours for routes from trip files and from GPX.
 */
#include "app/ColorText.h"

#include "screens/common/AppPalette.h"

namespace wl::ColorText {

QColor defaultTripFileTrackColor()
{
    return AppPalette::standardBlue();
}

QColor defaultGPXTrackColor()
{
    // As bytes, 0.64 × 255 = 163.2 gives A3, 119.85 rounds to 78 and 209.1 gives D1.
    return QColor::fromRgbF(0.64f, 0.47f, 0.82f, 1.0f);
}

} // namespace wl::ColorText
