/*
 * Checks a sheet's size, unpacks it into straight-colour pixels, splits those into an opacity and
 * a colour plane per strip and wraps everything in tagged records. write() drives the rest:
 * readPixels feeds encodePlanes, once for the 3D rows and once for the 2D rows below them, and
 * dimPayload and appendRecord frame the results. Filler and checksum come last because they depend
 * on all the bytes before them.
 */
#include "vehicles/SRFWriter.h"

#include "platform/StandardOutput.h"
#include "vehicles/SRFWriteError.h"

#include <algorithm>

namespace wl {

namespace {

constexpr char signature[] = "GARMIN BITMAP 01";
constexpr qsizetype deviceModelLength = 12;

QString variantName(SRFVariant variant)
{
    return variant == SRFVariant::small ? QStringLiteral("small") : QStringLiteral("large");
}

// The buffer must already reach offset + 1, since nothing here grows it. 2880 (0x0B40) is stored
// as 0x40, 0x0B.
void putUInt16LE(QByteArray& buffer, qsizetype offset, quint16 value)
{
    buffer[offset] = char(value & 0xFF);
    buffer[offset + 1] = char(value >> 8);
}

// Counts pixels with any opacity, so a half-transparent one counts too. There is no range check:
// write() calls this after the sheet's size has matched.
int opaqueInRow(const std::vector<SRFWriter::Pixel>& pixels, int width, int row)
{
    const auto first = pixels.begin() + qsizetype(row) * width;
    return int(std::count_if(first, first + width, [](const SRFWriter::Pixel& pixel) { return pixel.a != 0; }));
}

} // namespace

void SRFWriter::putUInt32LE(QByteArray& buffer, qsizetype offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        buffer[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// A record is tag, payload length and payload, both numbers in four little-endian bytes. The
// length leaves out the 8 header bytes, so an empty text still gives a record, with length 0.
void SRFWriter::appendRecord(QByteArray& bytes, quint32 tag, const QByteArray& payload)
{
    QByteArray header(8, '\0');
    putUInt32LE(header, 0, tag);
    putUInt32LE(header, 4, quint32(payload.size()));
    bytes.append(header);
    bytes.append(payload);
}

// Bytes not written here stay 0. The large block has an extra word at offset 10, which moves 2 × W
// to offset 12; 2 × W is the byte length of one colour row, 5760 for W = 2880.
QByteArray SRFWriter::dimPayload(int frameSize, int stripWidth, quint16 flags, bool large)
{
    // The fixed layouts keep S and 2 × W inside 16 bits.
    QByteArray block(large ? 20 : 16, '\0');
    putUInt16LE(block, 4, quint16(frameSize));
    putUInt16LE(block, 6, quint16(stripWidth));
    putUInt16LE(block, 8, flags);
    if (large) {
        putUInt16LE(block, 10, 8);
        putUInt16LE(block, 12, quint16(2 * stripWidth));
    } else {
        putUInt16LE(block, 10, quint16(2 * stripWidth));
    }
    return block;
}

std::vector<SRFWriter::Pixel> SRFWriter::readPixels(const QImage& image)
{
    if (image.isNull())
        throw SRFWriteError(SRFWriteError::Kind::frameSliceFailed, QStringLiteral("The sprite sheet is empty."));
    const QImage surface = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (surface.isNull() || !surface.constBits()) {
        throw SRFWriteError(
            SRFWriteError::Kind::frameSliceFailed, QStringLiteral("The sprite sheet's pixels could not be read."));
    }
    const int width = surface.width();
    const int height = surface.height();
    const qsizetype bytesPerRow = surface.bytesPerLine();
    printLine(QStringLiteral("[SRFWriter] readPixels: %1×%2, bytesPerRow=%3 (expected %4), padding=%5")
                  .arg(width)
                  .arg(height)
                  .arg(bytesPerRow)
                  .arg(qsizetype(4) * width)
                  .arg(bytesPerRow - qsizetype(4) * width));

    std::vector<Pixel> pixels;
    pixels.reserve(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar* row = surface.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const uchar* p = row + 4 * x;
            const quint8 a = p[3];
            if (a == 255) {
                pixels.push_back({ p[0], p[1], p[2], a });
            } else if (a == 0) {
                // Handled apart because the division below needs a nonzero alpha.
                pixels.push_back({ 0, 0, 0, 0 });
            } else {
                // Undoes the premultiplication and cuts the fraction: c = 64 with a = 128 gives
                // 127.5, stored as 127. The cap keeps a colour above its alpha from overflowing
                // the byte.
                auto straight = [a](uchar c) { return quint8(std::min(double(c) * 255.0 / double(a), 255.0)); };
                pixels.push_back({ straight(p[0]), straight(p[1]), straight(p[2]), a });
            }
        }
    }
    return pixels;
}

SRFWriter::Planes SRFWriter::encodePlanes(
    const std::vector<Pixel>& pixels, int sheetWidth, int firstRow, int rows, int columns)
{
    // 64-bit arithmetic keeps the band's end from overflowing int. columns may be smaller than
    // sheetWidth, which leaves out the part of the sheet to the right of a shorter strip.
    if (sheetWidth < 0 || firstRow < 0 || rows < 0 || columns < 0 || columns > sheetWidth
        || (qint64(firstRow) + rows) * sheetWidth > qint64(pixels.size())) {
        throw SRFWriteError(SRFWriteError::Kind::frameSliceFailed,
            QStringLiteral("The sprite sheet has no pixels where the strip should be."));
    }
    const qsizetype count = qsizetype(rows) * columns;
    // Starts with every pixel transparent and black, so the loop can skip pixels of alpha 0.
    Planes planes { QByteArray(count, char(0x80)), QByteArray(2 * count, '\0') };
    char* alpha = planes.alpha.data();
    char* color = planes.color.data();
    for (int y = 0; y < rows; ++y) {
        const Pixel* row = pixels.data() + (qsizetype(firstRow) + y) * sheetWidth;
        for (int x = 0; x < columns; ++x) {
            const Pixel& pixel = row[x];
            if (pixel.a == 0)
                continue;
            const qsizetype o = qsizetype(y) * columns + x;
            // Opacity runs backwards from 128 to 0: alpha 255 gives 0, alpha 128 gives 128 - 64 =
            // 64, and alpha 1 is cut to no opacity and gives 128.
            alpha[o] = char(128 - int(pixel.a * 128.0 / 255.0));
            // The cast drops the upper green bits here and the next line stores them: r = 255, g =
            // 128, b = 0 gives the bytes 0x00, 0xFC, which read as 0xFC00.
            color[2 * o] = char(((pixel.g & 0xFC) << 3) | (pixel.b >> 3));
            color[2 * o + 1] = char((pixel.r & 0xF8) | (pixel.g >> 5));
        }
    }
    return planes;
}

QByteArray SRFWriter::write(const QImage& sheet, SRFVariant variant, const SRFMetadata& metadata)
{
    const SRFVariantLayout layout = layoutOf(variant);
    const bool large = variant == SRFVariant::large;
    const int sheetWidth = layout.sheetWidth();
    // Checked before the pixels are read, so a null image, being 0 × 0, is reported as a wrong
    // size.
    if (sheet.width() != sheetWidth || sheet.height() != layout.sheetHeight()) {
        throw SRFWriteError(SRFWriteError::Kind::invalidSpritesheetDimensions,
            QStringLiteral("A %1 vehicle icon needs a sprite sheet of %2 × %3 pixels; this one is "
                           "%4 × %5.")
                .arg(variantName(variant))
                .arg(sheetWidth)
                .arg(layout.sheetHeight())
                .arg(sheet.width())
                .arg(sheet.height()));
    }

    const std::vector<Pixel> pixels = readPixels(sheet);
    const int size3D = layout.frameSize3D;
    printLine(QStringLiteral("[SRFWriter] Pixel check: row0 opaque=%1, rowMid(%2) opaque=%3, row%4(2D start) opaque=%5")
                  .arg(opaqueInRow(pixels, sheetWidth, 0))
                  .arg(size3D / 2)
                  .arg(opaqueInRow(pixels, sheetWidth, size3D / 2))
                  .arg(size3D)
                  .arg(opaqueInRow(pixels, sheetWidth, size3D)));

    const Planes planes3D = encodePlanes(pixels, sheetWidth, 0, size3D, sheetWidth);
    const Planes planes2D = encodePlanes(pixels, sheetWidth, size3D, layout.frameSize2D, layout.stripWidth2D());

    const quint32 dimensionTag = large ? 13 : 0;
    const quint16 flags = large ? 0x0010 : 0x0810;
    QByteArray bytes;
    bytes.reserve(planes3D.alpha.size() + planes3D.color.size() + planes2D.alpha.size() + planes2D.color.size() + 1024);
    bytes.append(signature, 16);

    QByteArray formatConstant(4, '\0');
    putUInt32LE(formatConstant, 0, metadata.formatConstant);
    appendRecord(bytes, 4, formatConstant);
    appendRecord(bytes, 5, metadata.deviceSubId.toUtf8());
    appendRecord(bytes, 6, metadata.versionString.toUtf8());
    // Exactly 12 bytes: cut (possibly inside a character) or padded with NUL bytes.
    QByteArray deviceModel = metadata.deviceModel.toUtf8().left(deviceModelLength);
    deviceModel.append(QByteArray(deviceModelLength - deviceModel.size(), '\0'));
    appendRecord(bytes, 7, deviceModel);

    appendRecord(bytes, dimensionTag, dimPayload(size3D, sheetWidth, flags, large));
    appendRecord(bytes, 11, planes3D.alpha);
    appendRecord(bytes, 1, planes3D.color);
    appendRecord(bytes, dimensionTag, dimPayload(layout.frameSize2D, layout.stripWidth2D(), flags, large));
    appendRecord(bytes, 11, planes2D.alpha);
    appendRecord(bytes, 1, planes2D.color);

    // The file ends on a multiple of 256 bytes whose byte sum is 0 modulo 256: 0xFF
    // filler up to one byte short of the next multiple, then the checksum byte.
    const qsizetype recordsEnd = bytes.size();
    // One byte is always kept for the checksum: records ending at 1000 get 23 filler bytes, at
    // 1023 none, and at 1024 a further 255.
    const qsizetype fillerLength = (recordsEnd / 256 + 1) * 256 - recordsEnd - 1;
    bytes.append(QByteArray(fillerLength, char(0xFF)));
    quint64 sum = 0;
    for (char byte : std::as_const(bytes))
        sum += uchar(byte);
    // The outer modulo turns 256 into 0 when the sum is already a multiple; a remainder of 10
    // gives 246.
    bytes.append(char((256 - sum % 256) % 256));
    return bytes;
}

} // namespace wl
