/*
 * Picks the longest round distance that fits the given width, then divides it by the scale to get
 * the bar's pixels; input that is not finite and positive gives an empty bar.
 */
#include "screens/map/ScaleBarLength.h"

#include <cmath>

namespace wl {

ScaleBarLength ScaleBarLength::choose(double metresPerPixel, double maximumPixels)
{
    if (!std::isfinite(metresPerPixel) || metresPerPixel <= 0 || !std::isfinite(maximumPixels) || maximumPixels <= 0)
        return {};
    const double maximumMetres = metresPerPixel * maximumPixels;
    const double power = std::pow(10.0, std::floor(std::log10(maximumMetres)));
    // Stands if rounding in log10 puts the power just above the maximum, so that no step fits.
    double metres = power;
    // The largest step comes first. At 3 metres per pixel and 100 pixels the maximum is 300 m and
    // the power 100: 500 is too long, 200 fits, and the bar is about 66.7 pixels.
    for (const double step : { 5.0, 2.0, 1.0 }) {
        if (step * power <= maximumMetres) {
            metres = step * power;
            break;
        }
    }
    QString label = metres >= 1000 ? QStringLiteral("%1 km").arg(metres / 1000.0) : QStringLiteral("%1 m").arg(metres);
    return { metres / metresPerPixel, label };
}

} // namespace wl
