/*
 * Turns a column's size, mode and split ratio into rectangles for map, divider and details, and a
 * pointer's drag into new ratios. compute() depends on nothing but its arguments; the calculator
 * stores them, and each setter runs recompute(), which replaces the whole layout and sends one
 * signal for inputs and rectangles alike. The drag shares no state with the calculator: it takes
 * the current ratio as a property and only requests a new one.
 */
#include "app/DetailLayout.h"

#include <algorithm>
#include <cmath>

namespace wl {

DetailLayout DetailLayout::compute(
    LayoutMode mode, double splitRatio, double width, double height, double detailsMinimumWidth)
{
    DetailLayout layout;
    width = std::max(0.0, width);
    height = std::max(0.0, height);
    switch (mode) {
    case LayoutMode::sideBySide: {
        const double room = std::max(0.0, width - dividerThickness);
        double mapWidth = splitRatio > 0 ? std::min(width * splitRatio, room) : room / 2;
        // Details that need more than the ratio leaves them take it from the map, which keeps
        // at least its minimum: a table whose columns the rider edits stays whole beside it.
        if (detailsMinimumWidth > 0 && room - mapWidth < detailsMinimumWidth) {
            // Width 1000, ratio 0.4 and a minimum of 700: room is 992 and the map's 400 leaves
            // 592, so the map shrinks to 292. With a minimum of 900 the map stops at 240 and the
            // details get 752.
            const double floor = std::min(mapWidth, mapMinimumWidth);
            mapWidth = std::max(floor, room - detailsMinimumWidth);
        }
        layout.mapVisible = true;
        layout.map = QRectF(0, 0, mapWidth, height);
        layout.divider = QRectF(mapWidth, 0, dividerThickness, height);
        layout.details = QRectF(mapWidth + dividerThickness, 0, std::max(0.0, room - mapWidth), height);
        break;
    }
    case LayoutMode::stacked: {
        // The ratio is of the full height, not of the room: height 620 and ratio 0.5 give the map
        // 310 and the details 290.
        const double room = std::max(0.0, height - dividerHitAreaSize);
        const double mapHeight = splitRatio > 0 ? std::min(height * splitRatio, room) : room / 2;
        const double detailsHeight = std::max(0.0, room - mapHeight);
        layout.mapVisible = true;
        layout.details = QRectF(0, 0, width, detailsHeight);
        layout.divider = QRectF(0, detailsHeight, width, dividerHitAreaSize);
        layout.map = QRectF(0, detailsHeight + dividerHitAreaSize, width, mapHeight);
        break;
    }
    case LayoutMode::detailsOnly:
        layout.details = QRectF(0, 0, width, height);
        break;
    }
    return layout;
}

DetailLayoutCalculator::DetailLayoutCalculator(QObject* parent)
    : QObject(parent)
{
    recompute();
}

QString DetailLayoutCalculator::layoutMode() const
{
    return rawValue(m_mode);
}

void DetailLayoutCalculator::setLayoutMode(const QString& mode)
{
    m_mode = fromRawValue<LayoutMode>(mode).value_or(LayoutMode::sideBySide);
    recompute();
}

void DetailLayoutCalculator::setSplitRatio(double ratio)
{
    m_splitRatio = ratio;
    recompute();
}

void DetailLayoutCalculator::setWidth(double width)
{
    m_width = width;
    recompute();
}

void DetailLayoutCalculator::setHeight(double height)
{
    m_height = height;
    recompute();
}

void DetailLayoutCalculator::setDetailsMinimumWidth(double width)
{
    m_detailsMinimumWidth = width;
    recompute();
}

void DetailLayoutCalculator::recompute()
{
    m_layout = DetailLayout::compute(m_mode, m_splitRatio, m_width, m_height, m_detailsMinimumWidth);
    emit layoutChanged();
}

DividerDrag::DividerDrag(QObject* parent)
    : QObject(parent)
{
}

void DividerDrag::update(double dx, double dy)
{
    if (!m_started) {
        if (std::hypot(dx, dy) < minimumDistance)
            return;
        m_started = true;
    }
    if (!m_startRatio) {
        // Held for the whole drag, because translations count from the press: added to a ratio
        // that already follows the drag, they would count twice. From 0.4 with a totalSize of
        // 1000, dx 50 and then 80 request 0.45 and 0.48.
        m_startRatio = m_ratio;
        emit draggingChanged();
    }
    if (m_totalSize <= 0)
        return;
    const double translation = m_horizontal ? dx : dy;
    emit ratioChangeRequested(*m_startRatio + translation / m_totalSize);
}

void DividerDrag::finish()
{
    m_started = false;
    if (m_startRatio) {
        m_startRatio.reset();
        emit draggingChanged();
    }
}

} // namespace wl
