/*
 * Chooses a side for each marker's title in one greedy pass, using two grids of rectangles. One
 * holds the markers' bodies, the other the covered areas plus the titles placed so far. Touching
 * the second rules a side out, while touching another marker's body only makes it second choice. A
 * placed title is never moved again, so the order of the markers decides who gets the room.
 */
#include "screens/map/MapLabelLayout.h"

#include <QHash>

#include <array>
#include <cmath>

namespace wl {

namespace {

// Space between a marker and its title.
constexpr double gap = 2;
// Rectangles are found again through a grid of cells of this size, so that a frame with some
// hundred titles tests each against its neighbours only.
constexpr double cellSize = 64;

// Files each rectangle's index under the cells it touches. Indices follow the order of insertion,
// which is what `skip` relies on.
class RectGrid {
public:
    void insert(const QRectF& rect)
    {
        const int index = static_cast<int>(m_rects.size());
        m_rects.push_back(rect);
        forCells(rect, [&](quint64 cell) {
            m_cells[cell].push_back(index);
            return false;
        });
    }

    // Whether `rect` overlaps a rectangle of the grid other than the one at `skip`.
    bool overlaps(const QRectF& rect, int skip = -1) const
    {
        return forCells(rect, [&](quint64 cell) {
            const auto found = m_cells.constFind(cell);
            if (found == m_cells.constEnd())
                return false;
            for (const int index : *found) {
                if (index != skip && m_rects[static_cast<std::size_t>(index)].intersects(rect))
                    return true;
            }
            return false;
        });
    }

private:
    // Calls `visit` for each cell the rectangle touches until it returns true.
    template <typename Visit> static bool forCells(const QRectF& rect, Visit visit)
    {
        // Rounds down rather than towards zero, so -10 falls in cell -1 and not in cell 0 with
        // +10. A rectangle from x 60 to 130 touches columns 0 to 2.
        const auto first = [](double v) { return static_cast<qint32>(std::floor(v / cellSize)); };
        for (qint32 y = first(rect.top()); y <= first(rect.bottom()); ++y) {
            for (qint32 x = first(rect.left()); x <= first(rect.right()); ++x) {
                // The column fills the upper 32 bits and the row the lower. Going through quint32
                // first keeps a negative row from spreading its sign bits over the column.
                if (visit((static_cast<quint64>(static_cast<quint32>(x)) << 32) | static_cast<quint32>(y)))
                    return true;
            }
        }
        return false;
    }

    std::vector<QRectF> m_rects;
    QHash<quint64, std::vector<int>> m_cells;
};

QRectF bodyOf(const LabelledMarker& marker)
{
    return { marker.centre.x() - marker.size / 2, marker.centre.y() - marker.size / 2, marker.size, marker.size };
}

bool isFinite(const QPointF& point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

} // namespace

QRectF labelRect(const LabelledMarker& marker, LabelSide side)
{
    const QPointF c = marker.centre;
    const double half = marker.size / 2;
    const double w = marker.title.width();
    const double h = marker.title.height();
    // For a marker of size 28 at (100, 100) with a title of 50 by 16, right starts at (116, 92),
    // left at (34, 92), above at (75, 68) and below at (75, 116).
    switch (side) {
    case LabelSide::right:
        return { c.x() + half + gap, c.y() - h / 2, w, h };
    case LabelSide::left:
        return { c.x() - half - gap - w, c.y() - h / 2, w, h };
    case LabelSide::above:
        return { c.x() - w / 2, c.y() - half - gap - h, w, h };
    case LabelSide::below:
        return { c.x() - w / 2, c.y() + half + gap, w, h };
    case LabelSide::hidden:
        break;
    }
    return {};
}

std::vector<LabelSide> layOutLabels(
    const std::vector<LabelledMarker>& markers, const QRectF& view, const std::vector<QRectF>& covered)
{
    std::vector<LabelSide> sides(markers.size(), LabelSide::hidden);
    RectGrid bodies;
    // A marker without a finite centre still gets an entry, an empty rectangle that intersects
    // nothing, so that a body's index stays equal to its marker's index.
    for (const LabelledMarker& marker : markers)
        bodies.insert(isFinite(marker.centre) ? bodyOf(marker) : QRectF());
    RectGrid titles;
    for (const QRectF& rect : covered)
        titles.insert(rect);
    constexpr std::array<LabelSide, 4> order { LabelSide::right, LabelSide::left, LabelSide::above, LabelSide::below };
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const LabelledMarker& marker = markers[i];
        if (marker.title.isEmpty() || !isFinite(marker.centre))
            continue;
        LabelSide chosen = LabelSide::hidden;
        LabelSide fallback = LabelSide::hidden;
        for (const LabelSide side : order) {
            const QRectF rect = labelRect(marker, side);
            if (!view.contains(rect) || titles.overlaps(rect))
                continue;
            // The marker's own body is skipped, as its title is meant to sit right beside it.
            if (!bodies.overlaps(rect, static_cast<int>(i))) {
                chosen = side;
                break;
            }
            if (fallback == LabelSide::hidden)
                fallback = side;
        }
        if (chosen == LabelSide::hidden)
            chosen = fallback;
        sides[i] = chosen;
        // Later markers now have to avoid this title.
        if (chosen != LabelSide::hidden)
            titles.insert(labelRect(marker, chosen));
    }
    return sides;
}

} // namespace wl
