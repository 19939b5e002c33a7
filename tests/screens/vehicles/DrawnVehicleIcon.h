#pragma once

#include "vehicles/SRFWriter.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

namespace wl::test {

// A small icon as a navigator holds one: each 3D frame a car-like shape turned to its
// heading, each 2D frame a dot with a nose.
inline QByteArray drawnIcon(QColor paint)
{
    const wl::SRFVariantLayout layout = wl::layoutOf(wl::SRFVariant::small);
    QImage sheet(layout.sheetWidth(), layout.sheetHeight(), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 36; ++k) {
        painter.save();
        painter.translate(k * layout.frameSize3D + 40, 40);
        painter.rotate(k * 10);
        painter.setBrush(paint);
        painter.setPen(Qt::black);
        painter.drawRoundedRect(QRectF(-26, -14, 52, 28), 8, 8);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(10, -10, 10, 20));
        painter.restore();
        painter.save();
        painter.translate(k * layout.frameSize2D + 35, layout.frameSize3D + 35);
        painter.rotate(k * 10);
        painter.setBrush(paint);
        painter.drawEllipse(QPointF(0, 0), 18, 18);
        painter.drawPolygon(QPolygonF { QPointF(-8, -16), QPointF(8, -16), QPointF(0, -30) });
        painter.restore();
    }
    painter.end();
    return wl::SRFWriter::write(sheet, wl::SRFVariant::small, wl::SRFMetadata::forNewIcons());
}

} // namespace wl::test
