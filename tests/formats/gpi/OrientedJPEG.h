#pragma once

// A landscape JPEG whose EXIF orientation says "rotate 90° clockwise to show": its left
// half is red and its right half blue as stored, so shown upright the top is red and the
// bottom blue. Cameras write portraits this way.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace wl::test {

inline QByteArray orientedJPEG()
{
    QImage stored(40, 20, QImage::Format_RGB32);
    stored.fill(QColor(0, 0, 255));
    {
        QPainter painter(&stored);
        painter.fillRect(0, 0, 20, 20, QColor(255, 0, 0));
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    if (!writer.write(stored))
        return {};

    // APP1 "Exif": a big-endian TIFF header and one IFD entry, Orientation (0x0112),
    // SHORT, count 1, value 6.
    const QByteArray exif = QByteArray::fromHex("FFE1"
                                                "0022"
                                                "457869660000"
                                                "4D4D002A00000008"
                                                "0001"
                                                "0112"
                                                "0003"
                                                "00000001"
                                                "00060000"
                                                "00000000");
    // After SOI and the JFIF APP0 segment that must come first.
    if (jpeg.size() < 6 || uchar(jpeg[2]) != 0xFF || uchar(jpeg[3]) != 0xE0)
        return {};
    const qsizetype app0End = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    jpeg.insert(app0End, exif);
    return jpeg;
}

// True when the pixel is clearly red (or blue), whatever JPEG did to the edges.
inline bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qBlue(pixel) < 60;
}
inline bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60;
}

} // namespace wl::test
