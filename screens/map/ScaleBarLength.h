#pragma once

#include <QString>

namespace wl {

// The length a scale bar shows: a round distance (1, 2 or 5 times a power of ten metres)
// whose bar is at most `maximumPixels` long, and its label ("200 m", "5 km").
struct ScaleBarLength {
    double pixels = 0;
    QString label;

    static ScaleBarLength choose(double metresPerPixel, double maximumPixels);
};

} // namespace wl
