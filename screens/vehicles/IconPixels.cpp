/*
 * Paints vehicle icons as sharp pixel blocks and the two-tone board that goes behind them. Setters
 * check a value, store it, signal the change and ask for a repaint; paint() then works from the
 * stored values alone. Both items share the helpers for the corner radius and the clip, while the
 * geometry sits in static functions that need no item.
 */
#include "screens/vehicles/IconPixels.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace wl {

namespace {

// Keeps what `painter` draws inside the item's rectangle with its corners cut round.
void clipToRoundedCorners(QPainter* painter, QSizeF size, double radius)
{
    // Written as a negation so that a NaN radius also leaves the painter unclipped.
    if (!(radius > 0))
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    painter->setClipPath(path);
}

// Sets `field` to a radius that is a finite number, not below 0; true when it changed.
bool takeRadius(double& field, double radius)
{
    // NaN, infinity and negative values all become 0. As NaN is never stored, the equality test
    // below can be relied on to stop repeated signals.
    const double value = std::isfinite(radius) ? std::max(radius, 0.0) : 0.0;
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

IconImage::IconImage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
    setSmooth(false);
}

void IconImage::setImage(const QImage& image)
{
    // Only null after null is skipped. Images are not compared, so setting an equal one signals
    // and repaints again.
    if (image.isNull() && m_image.isNull())
        return;
    m_image = image;
    emit imageChanged();
    update();
}

void IconImage::setAccessibleName(const QString& name)
{
    if (m_accessibleName == name)
        return;
    m_accessibleName = name;
    emit accessibleNameChanged();
}

void IconImage::setCornerRadius(double radius)
{
    if (!takeRadius(m_cornerRadius, radius))
        return;
    emit cornerRadiusChanged();
    update();
}

QRectF IconImage::fittedRect(QSizeF imageSize, QSizeF itemSize)
{
    if (imageSize.isEmpty() || itemSize.isEmpty())
        return {};
    // A 16 × 32 image in a 64 × 64 item becomes 32 × 64 and is placed at x = (64 - 32) / 2 = 16, y
    // = 0.
    const QSizeF fitted = imageSize.scaled(itemSize, Qt::KeepAspectRatio);
    return QRectF((itemSize.width() - fitted.width()) / 2, (itemSize.height() - fitted.height()) / 2, fitted.width(),
        fitted.height());
}

void IconImage::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    // Nearest-neighbour sampling: the painter's smooth transform stays off.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    clipToRoundedCorners(painter, size(), m_cornerRadius);
    painter->drawImage(fittedRect(m_image.size(), size()), m_image);
}

CheckerboardView::CheckerboardView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setOpaquePainting(false);
}

void CheckerboardView::setSquareSize(double size)
{
    // A size that is zero, negative, NaN or infinite is ignored and the previous one stays, so
    // paint() never divides by it.
    if (m_squareSize == size || !(size > 0) || !std::isfinite(size))
        return;
    m_squareSize = size;
    emit squareSizeChanged();
    update();
}

void CheckerboardView::setCornerRadius(double radius)
{
    if (!takeRadius(m_cornerRadius, radius))
        return;
    emit cornerRadiusChanged();
    update();
}

std::vector<CheckerboardView::Square> CheckerboardView::squares(double width, double height, double squareSize)
{
    std::vector<Square> result;
    if (!(squareSize > 0) || width <= 0 || height <= 0)
        return result;
    // Rounded up so that no strip stays bare: a width of 20 with squares of 8 gives 2.5, so 3
    // columns, the last from 16 to 24.
    const int columns = int(std::ceil(width / squareSize));
    const int rows = int(std::ceil(height / squareSize));
    result.reserve(size_t(columns) * size_t(rows));
    for (int r = 0; r < rows; ++r) {
        // An even sum of row and column is light: (0,0) and (1,1) are light, (0,1) and (1,0) dark.
        for (int c = 0; c < columns; ++c)
            result.push_back({ QRectF(c * squareSize, r * squareSize, squareSize, squareSize), (r + c) % 2 == 0 });
    }
    return result;
}

void CheckerboardView::paint(QPainter* painter)
{
    const QColor light = lightColor();
    const QColor dark = darkColor();
    clipToRoundedCorners(painter, size(), m_cornerRadius);
    for (const Square& square : squares(width(), height(), m_squareSize))
        painter->fillRect(square.rect, square.light ? light : dark);
}

} // namespace wl
