#include "formats/poi/POIPackageAssetEncoder.h"

#include "platform/StandardOutput.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

namespace wl {

std::optional<QByteArray> POIPackageAssetEncoder::encodeJPEG(const QByteArray& picture, const QString& sourcePath)
{
    const QString& path = sourcePath;
    QBuffer input;
    input.setData(picture);
    input.open(QIODevice::ReadOnly);
    // The format is told by the bytes, as it is for the file itself; the name's suffix
    // is only the first guess.
    QImageReader reader(&input, QFileInfo(path).suffix().toLatin1());
    reader.setDecideFormatFromContent(true);
    // Cameras store portraits as landscape pixels with an EXIF orientation.
    reader.setAutoTransform(true);
    QImage source = reader.read();
    if (source.isNull()) {
        printLine(QStringLiteral("[POIPackageAssetEncoder] NSImage load failed for ") + path);
        return std::nullopt;
    }
    const double w = source.width();
    const double h = source.height();
    if (w < 1 || h < 1)
        return std::nullopt;

    QImage frame(width, height, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    {
        const double scale = std::max(width / w, height / h);
        const QSizeF drawn(w * scale, h * scale);
        const QRectF target(QPointF((width - drawn.width()) / 2, (height - drawn.height()) / 2), drawn);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, source);
    }

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(jpegQuality);
    // JPEG has no alpha: transparent parts become black, as premultiplied pixels do.
    if (!writer.write(frame.convertToFormat(QImage::Format_RGB888)) || jpeg.isEmpty())
        return std::nullopt;
    return jpeg;
}

} // namespace wl
