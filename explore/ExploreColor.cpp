/*
 * Maps a stored colour index to a display colour and turns that into a concrete QColor.
 * exploreColor picks either a system name or a fixed value; resolved looks a name up in a light
 * and dark table, while a fixed value is the same in both appearances.
 */
#include "explore/ExploreColor.h"

#include <array>

namespace wl {

namespace {

// The colour stays invalid here, and resolved does not read it while a system name is present.
ExploreDisplayColor named(SystemColor color)
{
    return { color, QColor() };
}

ExploreDisplayColor rgb(double red, double green, double blue)
{
    return { std::nullopt, QColor::fromRgbF(float(red), float(green), float(blue)) };
}

} // namespace

ExploreDisplayColor exploreColor(qint64 index)
{
    switch (index) {
    case 0:
        return named(SystemColor::black);
    case 1:
        return rgb(0.55, 0, 0);
    case 2:
        return rgb(0, 0.39, 0);
    case 3:
        return rgb(0.55, 0.55, 0);
    case 4:
        return rgb(0, 0, 0.55);
    case 5:
        return rgb(0.55, 0, 0.55);
    case 6:
        return rgb(0, 0.55, 0.55);
    case 7:
        return rgb(0.75, 0.75, 0.75);
    case 8:
        return rgb(0.5, 0.5, 0.5);
    case 9:
        return named(SystemColor::red);
    case 10:
        return named(SystemColor::green);
    case 11:
        return named(SystemColor::yellow);
    case 12:
        return named(SystemColor::blue);
    case 13:
        return rgb(1, 0, 1);
    case 14:
        return named(SystemColor::cyan);
    case 15:
        return named(SystemColor::white);
    case 16:
        return rgb(0.53, 0.81, 0.98);
    case 18:
        return named(SystemColor::orange);
    case 20:
        return named(SystemColor::purple);
    default: // 17, 19 and everything outside the table
        return named(SystemColor::teal);
    }
}

QColor systemColorValue(SystemColor color, bool darkAppearance)
{
    // The desktop's standard light and dark values of these names.
    struct Pair {
        QRgb light;
        QRgb dark;
    };
    // Indexed by the enumerator's value, so the rows must keep the order of SystemColor: teal is 7
    // and takes the eighth row. A new enumerator needs a row in the same place, or the lookup
    // reads past the end.
    static constexpr std::array<Pair, 10> values { {
        { 0xFF000000, 0xFF000000 }, // black
        { 0xFFFF3B30, 0xFFFF453A }, // red
        { 0xFF28CD41, 0xFF32D74B }, // green
        { 0xFFFFCC00, 0xFFFFD60A }, // yellow
        { 0xFF007AFF, 0xFF0A84FF }, // blue
        { 0xFF55BEF0, 0xFF5AC8F5 }, // cyan
        { 0xFFFFFFFF, 0xFFFFFFFF }, // white
        { 0xFF59ADC4, 0xFF6AC4DC }, // teal
        { 0xFFFF9500, 0xFFFF9F0A }, // orange
        { 0xFFAF52DE, 0xFFBF5AF2 }, // purple
    } };
    const Pair& pair = values[size_t(color)];
    // fromRgba takes the alpha from the top byte, which is 0xFF in each row, hence opaque.
    return QColor::fromRgba(darkAppearance ? pair.dark : pair.light);
}

QColor ExploreDisplayColor::resolved(bool darkAppearance) const
{
    return system ? systemColorValue(*system, darkAppearance) : srgb;
}

} // namespace wl
