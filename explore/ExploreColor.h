#pragma once

#include <QColor>

#include <optional>

namespace wl {

// The platform's named colours that the Explore palette uses; the screens resolve them
// for the light or dark appearance.
enum class SystemColor { black, red, green, yellow, blue, cyan, white, teal, orange, purple };

// The display colour of an Explore item: a named system colour, or a fixed sRGB colour.
// Always fully opaque.
struct ExploreDisplayColor {
    std::optional<SystemColor> system;
    QColor srgb; // when `system` is absent

    friend bool operator==(const ExploreDisplayColor&, const ExploreDisplayColor&) = default;

    QColor resolved(bool darkAppearance) const;
};

// The colour of the stored colour index: 0 to 20 from the navigator's table, system teal
// for every other index.
ExploreDisplayColor exploreColor(qint64 index);

// The fixed value of a named colour in the light or dark appearance.
QColor systemColorValue(SystemColor color, bool darkAppearance);

} // namespace wl
