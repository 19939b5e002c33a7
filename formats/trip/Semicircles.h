#pragma once

#include <QtGlobal>

namespace wl {

// Positions in trip files are 32-bit semicircles: 2^31 units per 180 degrees.
struct Semicircles {
    quint32 word = 0;

    // Truncated toward zero and taken modulo 2^32, so +180 degrees and -180 degrees share
    // one word. Throws TripEncodingError for a value that is not a finite number.
    static Semicircles fromDegrees(double degrees);
    double degrees() const { return toDegrees(word); }
    // The word read as a signed two's-complement count.
    static double toDegrees(quint32 word);
};

} // namespace wl
