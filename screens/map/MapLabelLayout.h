#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace wl {

// Where the title of a marker goes: beside it on the right (where titles usually sit), on
// the left, above or below it; or nowhere, when no side has room.
enum class LabelSide { right, left, above, below, hidden };

// One marker as the layout sees it: its centre on the screen, its size (a square) and the
// size of its title (empty for a marker without one).
struct LabelledMarker {
    QPointF centre;
    double size = 0;
    QSizeF title;
};

// Places the titles of markers so that none lies on another title, none sticks out of the
// view (where it would be cut) and none lies under what covers the map (its controls,
// panels). Markers are taken in the order given, the first ones choosing first: a title
// takes the first side, right, left, above, below, that also keeps clear of the other markers,
// else the first that clears only the titles; with neither it is hidden. A marker without a
// title gets `hidden`.
std::vector<LabelSide> layOutLabels(
    const std::vector<LabelledMarker>& markers, const QRectF& view, const std::vector<QRectF>& covered);

// The rectangle a title of that size takes on that side of a marker.
QRectF labelRect(const LabelledMarker& marker, LabelSide side);

} // namespace wl
