#pragma once

#include "model/SRFFile.h"

#include <QByteArray>
#include <QImage>

#include <vector>

namespace wl {

// Turns a sprite sheet (the 3D strip above the 2D strip) into the bytes of a vehicle icon
// file in the layout SRFParser reads. The sheet must be exactly the variant's size
// (2880 × 150 small, 7920 × 440 large). No state, no input or output: where the bytes go
// is the caller's business.
class SRFWriter {
public:
    // One pixel of the sheet, colour not multiplied by alpha.
    struct Pixel {
        quint8 r = 0;
        quint8 g = 0;
        quint8 b = 0;
        quint8 a = 0;

        friend bool operator==(const Pixel&, const Pixel&) = default;
    };

    struct Planes {
        QByteArray alpha; // one opacity byte per pixel: 0 opaque, 128 transparent
        QByteArray color; // RGB565, two little-endian bytes per pixel
    };

    // Throws SRFWriteError. Logs a "[SRFWriter] readPixels: " and a "[SRFWriter] Pixel
    // check: " line.
    static QByteArray write(const QImage& sheet, SRFVariant variant, const SRFMetadata& metadata);

    // The image's pixels row by row from the top, read through a premultiplied RGBA surface
    // and turned back into straight colour. Throws SRFWriteError(frameSliceFailed).
    static std::vector<Pixel> readPixels(const QImage& image);
    // The planes of the band of `rows` rows from `firstRow`, columns 0 to `columns` - 1.
    // Throws SRFWriteError(frameSliceFailed) when the band does not lie inside the pixels.
    static Planes encodePlanes(const std::vector<Pixel>& pixels, int sheetWidth, int firstRow, int rows, int columns);
    // The size block of a strip: frame size S, strip width W, flag word.
    static QByteArray dimPayload(int frameSize, int stripWidth, quint16 flags, bool large);
    static void appendRecord(QByteArray& bytes, quint32 tag, const QByteArray& payload);
    static void putUInt32LE(QByteArray& buffer, qsizetype offset, quint32 value);
};

} // namespace wl
