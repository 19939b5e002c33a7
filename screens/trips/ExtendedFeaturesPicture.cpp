/*
 * Paints a simplified navigator for one guide step: a bezel and screen fitted into the given
 * bounds, then the step's own content with a finger mark on the place to press. Sizes are mostly
 * fractions of the fitted screen, so the same code serves the on-screen item and an off-screen
 * painter. The helpers leave their pen, brush and font set on the painter, so each drawing step
 * sets what it needs before it draws.
 */
#include "screens/trips/ExtendedFeaturesPicture.h"

#include <QPainter>
#include <QPainterPath>

namespace wl {

namespace {

const QColor bezel(0x2B, 0x2D, 0x31);
const QColor screenBackground(0xF4, 0xF5, 0xF7);
const QColor accent(0x00, 0x7A, 0xFF);
const QColor marker(0xFF, 0x3B, 0x30);
const QColor ink(0x30, 0x33, 0x38);

// The finger mark: a ring where the user taps, filled for a long press.
void drawTap(QPainter& p, QPointF centre, qreal radius, bool hold)
{
    // The ring's line grows with the radius, so the mark keeps its look at every size. The pen
    // stays red after the call, which later text inherits unless it sets its own.
    p.setPen(QPen(marker, radius * 0.25));
    if (hold)
        p.setBrush(QColor(marker.red(), marker.green(), marker.blue(), 90));
    else
        p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
}

void drawMenu(QPainter& p, const QRectF& area, const QStringList& rows, int marked)
{
    // One extra share of the height goes to the accent band on top: three rows make each band a
    // quarter of the area, and a 200 pixel high screen gives 50 pixels each.
    const qreal rowHeight = area.height() / qreal(rows.size() + 1);
    QFont font = p.font();
    font.setPixelSize(int(rowHeight * 0.42));
    p.setFont(font);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRect(QRectF(area.left(), area.top(), area.width(), rowHeight));
    for (int i = 0; i < rows.size(); ++i) {
        const QRectF row(area.left(), area.top() + rowHeight * (i + 1), area.width(), rowHeight);
        p.setPen(QPen(QColor(0xD0, 0xD3, 0xD8), 1));
        // Only the row whose index equals `marked` is tinted and gets the tap ring; an index
        // outside the list would mark nothing.
        p.setBrush(i == marked ? QColor(0xDC, 0xEB, 0xFF) : screenBackground);
        p.drawRect(row);
        p.setPen(ink);
        p.drawText(row.adjusted(rowHeight * 0.4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, rows.at(i));
        if (i == marked)
            drawTap(p, QPointF(row.right() - rowHeight, row.center().y()), rowHeight * 0.3, false);
    }
}

void drawMap(QPainter& p, const QRectF& area)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE3, 0xEE, 0xD9));
    p.drawRect(area);
    QPainterPath road;
    // The road runs from the left edge, 20 % above the bottom, to the right edge, 30 % below the
    // top; both ends lie on the area's border, so it seems to continue beyond the screen.
    road.moveTo(area.left(), area.bottom() - area.height() * 0.2);
    road.cubicTo(area.left() + area.width() * 0.3, area.top() + area.height() * 0.2, area.left() + area.width() * 0.6,
        area.bottom(), area.right(), area.top() + area.height() * 0.3);
    p.setPen(QPen(QColor(0xF2, 0xB1, 0x3A), area.height() * 0.05));
    p.setBrush(Qt::NoBrush);
    p.drawPath(road);
}

} // namespace

ExtendedFeaturesPicture::ExtendedFeaturesPicture(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The default size is exactly 16:10 (416 * 10 / 16 = 260), so the navigator fills the item
    // without side or top margins.
    setImplicitSize(416, 260);
}

void ExtendedFeaturesPicture::setStep(int step)
{
    if (m_step == step)
        return;
    m_step = step;
    // A painted item keeps its last picture until it is asked to repaint; without this call the
    // new step would not appear.
    update();
    emit stepChanged();
}

void ExtendedFeaturesPicture::paint(QPainter* painter)
{
    draw(*painter, QRectF(0, 0, width(), height()), m_step);
}

void ExtendedFeaturesPicture::draw(QPainter& p, const QRectF& bounds, int step)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The navigator keeps its 16:10 shape inside whatever the bounds are.
    qreal w = bounds.width();
    // The full width is tried first, then the height limits it. Bounds of 400 x 200 would need a
    // height of 250, so the height becomes 200 and the width 320, centred with 40 free on each
    // side.
    qreal h = w * 10.0 / 16.0;
    if (h > bounds.height()) {
        h = bounds.height();
        w = h * 16.0 / 10.0;
    }
    const QRectF device(bounds.center().x() - w / 2, bounds.center().y() - h / 2, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(bezel);
    p.drawRoundedRect(device, w * 0.05, w * 0.05);
    const QRectF screen = device.adjusted(w * 0.05, h * 0.07, -w * 0.05, -h * 0.07);
    p.setBrush(screenBackground);
    p.drawRect(screen);

    QFont font = p.font();
    // The floor of 8 pixels keeps the text size valid on tiny bounds, where the computed size
    // would round down to 0, which QFont does not accept.
    font.setPixelSize(qMax(8, int(screen.height() * 0.08)));
    p.setFont(font);
    switch (step) {
    case 1: {
        // Main menu: "View Map" among the home buttons.
        const qreal bw = screen.width() / 2.4;
        const qreal bh = screen.height() / 3.0;
        const QRectF where(screen.left() + screen.width() * 0.07, screen.top() + screen.height() * 0.28, bw, bh);
        const QRectF apps(screen.right() - screen.width() * 0.07 - bw, where.top(), bw, bh);
        p.setBrush(accent);
        p.drawRoundedRect(where, 6, 6);
        p.setBrush(QColor(0x5A, 0x60, 0x68));
        p.drawRoundedRect(apps, 6, 6);
        p.setPen(Qt::white);
        p.drawText(where, Qt::AlignCenter, QStringLiteral("View Map"));
        p.drawText(apps, Qt::AlignCenter, QStringLiteral("Apps"));
        drawTap(p, where.center() + QPointF(bw * 0.3, bh * 0.2), bh * 0.18, false);
        break;
    }
    case 2: {
        drawMap(p, screen);
        const QRectF speed(
            screen.left(), screen.bottom() - screen.height() * 0.22, screen.width() * 0.22, screen.height() * 0.22);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(speed);
        p.setPen(ink);
        p.drawText(speed, Qt::AlignCenter, QStringLiteral("62"));
        drawTap(p, speed.center(), speed.height() * 0.45, false);
        break;
    }
    case 3: {
        // Trip Info with the big round speed display, pressed and held.
        const qreal r = screen.height() * 0.32;
        const QPointF centre(screen.center().x(), screen.center().y() + screen.height() * 0.05);
        p.setPen(QPen(accent, r * 0.12));
        p.setBrush(Qt::white);
        p.drawEllipse(centre, r, r);
        p.setPen(ink);
        p.drawText(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), Qt::AlignCenter, QStringLiteral("62"));
        p.drawText(QRectF(screen.left(), screen.top(), screen.width(), screen.height() * 0.15), Qt::AlignCenter,
            QStringLiteral("Trip Info"));
        drawTap(p, centre, r * 0.55, true);
        // Drawn with the pen drawTap() left behind, so the holding time appears in the mark's red.
        p.drawText(QRectF(centre.x() + r * 1.1, centre.y() - r * 0.3, screen.width() * 0.2, r * 0.6),
            Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("10 s"));
        break;
    }
    case 4:
        drawMenu(p, screen,
            { QStringLiteral("Diagnostics"), QStringLiteral("Configuration and Settings"), QStringLiteral("Logs") }, 1);
        break;
    case 5:
        drawMenu(p, screen, { QStringLiteral("Display"), QStringLiteral("MTP Settings"), QStringLiteral("Units") }, 1);
        break;
    case 6:
        drawMenu(p, screen, { QStringLiteral("MTP Mode"), QStringLiteral("Show .System"), QStringLiteral("Reset") }, 1);
        break;
    // A step outside 1 to 6, the initial 0 included, leaves the empty screen drawn above.
    default:
        break;
    }
}

} // namespace wl
