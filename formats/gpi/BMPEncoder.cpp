/*
 * Turns two kinds of picture into uncompressed BMP bytes: an 8-bit record with its own palette,
 * and an image decoded by Qt. Both paths check the sizes first, let headers() write the fixed 54
 * bytes, then append the rest and copy the rows from last to first, since the bottom row comes
 * first in the output. Rows are padded to four bytes. Both keep magenta free for transparency by
 * lowering the red of other magenta to 254.
 */
#include "formats/gpi/BMPEncoder.h"

#include "platform/LittleEndian.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace wl::BMPEncoder {

namespace {

constexpr qint64 gpiHeaderSize = 36;
constexpr qint64 bmpHeaderSize = 54;
constexpr quint32 pixelsPerMetre = 2835;
constexpr qint64 maximumFileSize = 0xFFFFFFFFLL;
constexpr qint64 maximumSide = 0x7FFFFFFFLL;

// Checks no bounds: the caller must know that at + 1 lies inside the data. Going through uchar
// keeps bytes from 0x80 up from being sign-extended into the high bits.
quint16 u16(const QByteArray& data, qint64 at)
{
    return quint16(uchar(data[at]) | (uchar(data[at + 1]) << 8));
}

quint32 u32(const QByteArray& data, qint64 at)
{
    return quint32(uchar(data[at])) | (quint32(uchar(data[at + 1])) << 8) | (quint32(uchar(data[at + 2])) << 16)
        | (quint32(uchar(data[at + 3])) << 24);
}

// Integer division rounds up to a multiple of four: 5 gives 8 / 4 * 4 = 8, while 8 gives 11 / 4 *
// 4 = 8 and stays as it is.
qint64 paddedToFour(qint64 bytes)
{
    return (bytes + 3) / 4 * 4;
}

// File header and information header; the caller appends the colour table and rows.
QByteArray headers(qint64 width, qint64 height, quint16 bitsPerPixel, qint64 colours, qint64 pixelBytes)
{
    QByteArray out;
    out.reserve(qsizetype(bmpHeaderSize + 4 * colours + pixelBytes));
    out.append("BM");
    appendUInt32LE(out, quint32(bmpHeaderSize + 4 * colours + pixelBytes));
    appendUInt16LE(out, 0);
    appendUInt16LE(out, 0);
    // Where the pixel rows begin. With 256 colours this is 54 + 1024 = 1078; a 24-bit file has no
    // table, so its rows begin at 54.
    appendUInt32LE(out, quint32(bmpHeaderSize + 4 * colours));
    appendUInt32LE(out, 40);
    appendUInt32LE(out, quint32(width));
    appendUInt32LE(out, quint32(height)); // positive: rows stored bottom-up
    appendUInt16LE(out, 1);
    appendUInt16LE(out, bitsPerPixel);
    appendUInt32LE(out, 0);
    appendUInt32LE(out, quint32(pixelBytes));
    appendUInt32LE(out, pixelsPerMetre);
    appendUInt32LE(out, pixelsPerMetre);
    appendUInt32LE(out, quint32(colours));
    appendUInt32LE(out, 0);
    return out;
}

} // namespace

std::optional<QByteArray> bmpFromGPIBitmap(const QByteArray& body)
{
    if (body.size() < gpiHeaderSize)
        return std::nullopt;
    // Height comes before width in the record, the reverse of the BMP header.
    const qint64 height = u16(body, 2);
    const qint64 width = u16(body, 4);
    const qint64 lineSize = u16(body, 6);
    const quint16 bitsPerPixel = u16(body, 8);
    const qint64 imageSize = u32(body, 12);
    const qint64 colours = u32(body, 20);
    const quint32 transparent = u32(body, 24);
    if (bitsPerPixel != 8 || width < 1 || height < 1 || width > lineSize || colours < 1 || colours > 256)
        return std::nullopt;
    // The sum is made in 64 bits, so even the largest 32-bit imageSize cannot wrap round and pass
    // the check.
    if (gpiHeaderSize + imageSize + 4 * colours > body.size())
        return std::nullopt;
    // The rows must lie inside the stated pixel area, or the last rows would be read from
    // the palette.
    if ((height - 1) * lineSize + width > imageSize)
        return std::nullopt;

    const uchar* source = reinterpret_cast<const uchar*>(body.constData());
    const uchar* palette = source + gpiHeaderSize + imageSize;
    // The first palette entry with the transparent colour wins. The low byte of the value is red,
    // as in the palette: 0x0000FF00 matches the entry 0, 255, 0. A later duplicate counts as an
    // ordinary colour.
    std::optional<qint64> transparentEntry;
    for (qint64 i = 0; i < colours; ++i) {
        const uchar* e = palette + 4 * i;
        if (e[0] == (transparent & 0xFF) && e[1] == ((transparent >> 8) & 0xFF)
            && e[2] == ((transparent >> 16) & 0xFF)) {
            transparentEntry = i;
            break;
        }
    }

    const qint64 stride = paddedToFour(width);
    const qint64 pixelBytes = stride * height;
    QByteArray out = headers(width, height, 8, colours, pixelBytes);
    for (qint64 i = 0; i < colours; ++i) {
        const uchar* e = palette + 4 * i;
        if (transparentEntry && i == *transparentEntry) {
            out.append(char(255)).append(char(0)).append(char(255));
        } else if (e[0] == 255 && e[1] == 0 && e[2] == 255) {
            // BMP palette entries run blue, green, red, zero, so the 254 is the red byte.
            out.append(char(255)).append(char(0)).append(char(254));
        } else {
            out.append(char(e[2])).append(char(e[1])).append(char(e[0]));
        }
        out.append(char(0));
    }
    const qsizetype rowsStart = out.size();
    // Filling with zeros also sets the padding, which the row copy leaves alone.
    out.resize(rowsStart + qsizetype(pixelBytes), char(0));
    char* rows = out.data() + rowsStart;
    for (qint64 r = 0; r < height; ++r) {
        // Source rows are lineSize apart but only width bytes are copied. The bytes are palette
        // indexes taken over unchanged, so the palette above must keep its order.
        const uchar* sourceRow = source + gpiHeaderSize + (height - 1 - r) * lineSize;
        std::memcpy(rows + r * stride, sourceRow, size_t(width));
    }
    return out;
}

std::optional<QByteArray> bmpFromImageData(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    const QImage loaded = reader.read();
    if (loaded.isNull() || loaded.width() < 1 || loaded.height() < 1)
        return std::nullopt;
    const qint64 width = loaded.width();
    const qint64 height = loaded.height();
    const qint64 stride = paddedToFour(3 * width);
    const qint64 pixelBytes = stride * height;
    // Checked before the conversion and the output buffer take more memory. A width of 3 needs 9
    // bytes a row, padded to 12.
    if (width > maximumSide || height > maximumSide || bmpHeaderSize + pixelBytes > maximumFileSize)
        return std::nullopt;
    const QImage pixels = loaded.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixels.isNull())
        return std::nullopt;

    QByteArray out = headers(width, height, 24, 0, pixelBytes);
    const qsizetype rowsStart = out.size();
    out.resize(rowsStart + qsizetype(pixelBytes), char(0));
    uchar* rows = reinterpret_cast<uchar*>(out.data()) + rowsStart;
    for (qint64 r = 0; r < height; ++r) {
        const uchar* sourceRow = pixels.constScanLine(int(height - 1 - r));
        uchar* outRow = rows + r * stride;
        for (qint64 x = 0; x < width; ++x) {
            const uchar* p = sourceRow + 4 * x;
            uchar* q = outRow + 3 * x;
            // Must be tested first: a premultiplied pixel with zero alpha has zero colour too, and
            // would otherwise come out black.
            if (p[3] == 0) {
                q[0] = 255;
                q[1] = 0;
                q[2] = 255;
            } else if (p[0] == 255 && p[1] == 0 && p[2] == 255) {
                q[0] = 255;
                q[1] = 0;
                q[2] = 254;
            } else {
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
            }
        }
    }
    return out;
}

} // namespace wl::BMPEncoder
