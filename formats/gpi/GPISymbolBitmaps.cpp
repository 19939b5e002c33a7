// The symbol bitmaps of GPIFileBuilder: 80 × 80 palette bitmaps rendered from catalogue
// pictures and symbol image files, and custom symbols' stored bitmaps taken as they are.

#include "formats/gpi/GPIFileBuilder.h"

#include "platform/GuardedFileRead.h"
#include "platform/GuardedImageRead.h"
#include "platform/LittleEndian.h"
#include "platform/UuidText.h"
#include "symbols/CustomSymbolConverter.h"
#include "symbols/CustomSymbolStore.h"
#include "symbols/POISymbolImage.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace wl {

namespace {

constexpr int symbolSide = 80;
// One palette entry is kept for transparency, so the palette has at most 255 entries and each
// index fits a byte.
constexpr int maximumOpaqueColours = 254;
constexpr int maximumQuantisationLevel = 6;
constexpr quint32 transparentColour = 0x00FF00FF;
// A 14-byte file header and a 40-byte info header; the palette is read from right behind them.
constexpr qsizetype bmpHeaderSize = 54;
constexpr int maximumCustomSide = 256;

using Pixel = CustomSymbolConverter::PixelColour;

// Red ends up highest and blue lowest: 1, 2, 3 gives 0x010203. Opacity is lost, so callers must
// sort out transparent pixels first.
quint32 packed(const Pixel& p)
{
    return (quint32(p.red) << 16) | (quint32(p.green) << 8) | quint32(p.blue);
}

qsizetype countOpaqueColours(const std::vector<Pixel>& pixels)
{
    std::vector<quint32> colours;
    colours.reserve(pixels.size());
    for (const Pixel& p : pixels)
        if (p.opaque)
            colours.push_back(packed(p));
    // std::unique drops only equal neighbours, so the colours must be sorted before it can count
    // them.
    std::sort(colours.begin(), colours.end());
    return std::unique(colours.begin(), colours.end()) - colours.begin();
}

// Writes 36 bytes, with the height before the width. A square symbol would not reveal a swap, but
// custom symbols need not be square. For 80 × 80 pixels the image size is 6400 and the last field
// 6444.
void appendBitmapHeader(QByteArray& out, quint16 identifier, quint16 width, quint16 height, quint32 paletteCount)
{
    const quint32 imageSize = quint32(width) * quint32(height);
    appendUInt16LE(out, identifier);
    appendUInt16LE(out, height);
    appendUInt16LE(out, width);
    appendUInt16LE(out, width); // one byte per pixel, rows unpadded
    appendUInt16LE(out, 8);
    appendUInt16LE(out, 0);
    appendUInt32LE(out, imageSize);
    appendUInt32LE(out, 44);
    appendUInt32LE(out, paletteCount);
    appendUInt32LE(out, transparentColour);
    appendUInt32LE(out, 1);
    appendUInt32LE(out, imageSize + 44);
}

// Does not check bounds; the caller must make sure that the bytes exist.
quint16 readU16(const QByteArray& bytes, qsizetype offset)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    return quint16(p[0] | (p[1] << 8));
}

quint32 readU32(const QByteArray& bytes, qsizetype offset)
{
    // Each byte is widened before its shift, because shifting a high byte left by 24 as a signed
    // int could overflow.
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

} // namespace

// Draws the picture onto a fixed square, reduces its colours until they fit the palette, then
// writes the header, one index byte per pixel and four bytes per palette entry. Gives nothing for
// an empty picture or one that keeps too many colours.
std::optional<QByteArray> GPIFileBuilder::makeBitmapPayload(
    const QImage& image, quint16 identifier, const QString& label) const
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return std::nullopt;
    // This format stores red, green, blue and alpha in that byte order on every platform, which
    // the pixel loop below relies on.
    QImage canvas(symbolSide, symbolSide, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull())
        return std::nullopt;
    // A new QImage holds uninitialised memory, and the margins beside a picture that is not square
    // are never painted.
    canvas.fill(Qt::transparent);
    {
        // The symbol fits the square, keeps its proportions and is centred; small
        // pictures are enlarged.
        const double scale = std::min(double(symbolSide) / image.width(), double(symbolSide) / image.height());
        // A 160 × 40 picture gets scale 0.5 and is drawn 80 × 20, starting 30 rows down.
        const QSizeF drawn(image.width() * scale, image.height() * scale);
        const QRectF target(QPointF((symbolSide - drawn.width()) / 2, (symbolSide - drawn.height()) / 2), drawn);
        // The painter lives in this inner block so that it has finished with the canvas before the
        // pixels are read.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    }

    std::vector<Pixel> pixels;
    pixels.reserve(symbolSide * symbolSide);
    for (int y = 0; y < symbolSide; ++y) {
        const uchar* row = canvas.constScanLine(y);
        for (int x = 0; x < symbolSide; ++x) {
            const uchar* p = row + 4 * x;
            const int alpha = p[3];
            // The palette knows only opaque and transparent, so partial alpha is split at the
            // middle: 127 becomes transparent, 128 opaque.
            if (alpha < 128) {
                pixels.push_back(Pixel::transparent());
                continue;
            }
            // Undoes the premultiplication: a channel of 100 at alpha 200 becomes 127. Without it,
            // soft edges would turn dark once they are stored as opaque.
            auto straight = [alpha](int channel) {
                return alpha < 255 ? std::uint8_t(std::min(255, channel * 255 / alpha)) : std::uint8_t(channel);
            };
            Pixel pixel = Pixel::rgb(straight(p[0]), straight(p[1]), straight(p[2]));
            // Magenta is the transparent colour; an opaque magenta must stay visible.
            if (pixel.red == 255 && pixel.green == 0 && pixel.blue == 255)
                pixel.red = 254;
            pixels.push_back(pixel);
        }
    }

    std::vector<Pixel> reduced = pixels;
    qsizetype colourCount = countOpaqueColours(reduced);
    // Each level starts again from the untouched pixels, so rounding errors do not add up, and the
    // loop stops at the first level that fits. Pictures with few colours keep them exactly.
    for (int level = 1; colourCount > maximumOpaqueColours && level <= maximumQuantisationLevel; ++level) {
        for (size_t i = 0; i < pixels.size(); ++i)
            reduced[i] = CustomSymbolConverter::quantise(pixels[i], level);
        colourCount = countOpaqueColours(reduced);
    }
    if (colourCount > maximumOpaqueColours) {
        log(QStringLiteral("[GPIFileBuilder] Palette overflow for %1: %2 unique colours after quantisation")
                .arg(label, QString::number(colourCount)));
        return std::nullopt;
    }

    std::vector<CustomSymbolConverter::Rgb> palette;
    QHash<quint32, quint8> indexOf;
    std::vector<int> indices;
    indices.reserve(reduced.size());
    for (const Pixel& p : reduced) {
        if (!p.opaque) {
            // The transparent entry comes last and its index is not known until all colours are
            // collected, so -1 holds its place.
            indices.push_back(-1);
            continue;
        }
        auto found = indexOf.constFind(packed(p));
        if (found == indexOf.constEnd()) {
            // The index is the palette size before the colour is added, so colours are numbered
            // from 0 in the order they first appear.
            found = indexOf.insert(packed(p), quint8(palette.size()));
            palette.push_back({ p.red, p.green, p.blue });
        }
        indices.push_back(*found);
    }
    const quint8 transparentIndex = quint8(palette.size());
    // Must be the same magenta as the transparent colour in the header. A wholly transparent
    // picture has this as its only entry, at index 0.
    palette.push_back({ 255, 0, 255 });

    QByteArray out;
    out.reserve(36 + symbolSide * symbolSide + 4 * qsizetype(palette.size()));
    appendBitmapHeader(out, identifier, symbolSide, symbolSide, quint32(palette.size()));
    for (int index : indices)
        out.append(char(index < 0 ? transparentIndex : quint8(index)));
    for (const auto& c : palette) {
        out.append(char(c.red));
        out.append(char(c.green));
        out.append(char(c.blue));
        out.append(char(0));
    }
    return out;
}

// Copies the indices and palette of the stored bitmap without rendering, so size and colours stay
// as they are. A reference of another form, an unreadable file and an unsupported bitmap all give
// nothing.
std::optional<QByteArray> GPIFileBuilder::makeCustomSymbolBitmapPayload(
    const QString& reference, quint16 identifier) const
{
    const QString prefix = QStringLiteral("Custom:");
    if (!reference.startsWith(prefix))
        return std::nullopt;
    const std::optional<QUuid> id = parseUuid(QStringView(reference).mid(prefix.size()));
    if (!id)
        return std::nullopt;
    QString error;
    const std::optional<QByteArray> stored = tryReadRegularFile(
        GuardedPath(CustomSymbolStore::bmpURL(m_environment.customSymbolsDirectory, *id).toLocalFile(),
            m_environment.customSymbolsDirectory),
        maxSymbolPictureFileSize, error);
    if (!stored)
        return std::nullopt;
    const QByteArray& bmp = *stored;

    // This size check is what allows the reads at fixed offsets below, the last of which ends at
    // byte 50.
    if (bmp.size() < bmpHeaderSize || !bmp.startsWith("BM"))
        return std::nullopt;
    // Held in 64 bits so that the sums in the range checks cannot wrap around.
    const qint64 pixelOffset = readU32(bmp, 10);
    const qint64 width = readU32(bmp, 18);
    const qint64 height = qint32(readU32(bmp, 22)); // negative: rows stored top-down, not taken
    const int bitsPerPixel = readU16(bmp, 28);
    qint64 colours = readU32(bmp, 46);
    // In a bitmap file a count of 0 stands for the full palette, which is 256 colours at 8 bits.
    if (colours == 0)
        colours = 256;
    if (width < 1 || width > maximumCustomSide || height < 1 || height > maximumCustomSide || bitsPerPixel != 8)
        return std::nullopt;
    // An 8-bit bitmap cannot use more than 256 colours; a larger count is a broken file.
    if (colours > 256 || bmpHeaderSize + 4 * colours > bmp.size())
        return std::nullopt;
    // Bitmap files pad rows to a multiple of four bytes: a width of 30 takes 32. Only the width
    // itself is copied below, since the record's rows are unpadded.
    const qint64 stride = (width + 3) / 4 * 4;
    // Keeps each row copied below inside the file; the loop has no check of its own.
    if (pixelOffset + height * stride > bmp.size())
        return std::nullopt;

    QByteArray out;
    out.reserve(36 + width * height + 4 * colours);
    appendBitmapHeader(out, identifier, quint16(width), quint16(height), quint32(colours));
    // The file keeps its bottom row first; the record wants the top row first.
    for (qint64 row = height - 1; row >= 0; --row)
        out.append(bmp.constData() + pixelOffset + row * stride, width);
    for (qint64 i = 0; i < colours; ++i) {
        const char* entry = bmp.constData() + bmpHeaderSize + 4 * i; // blue, green, red, reserved
        out.append(entry[2]);
        out.append(entry[1]);
        out.append(entry[0]);
        out.append(char(0));
    }
    return out;
}

// The suffix alone selects the reader, and lower-casing it treats "A.BMP" like "a.bmp". Either way
// the picture is rendered to the fixed square, and suffix and file name become the label in the
// palette overflow message.
std::optional<QByteArray> GPIFileBuilder::makeFileBitmapPayload(
    const QUrl& url, quint16 identifier, const QString& inside) const
{
    const QString fileName = QFileInfo(url.path()).fileName();
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    std::optional<QImage> image;
    if (extension == QLatin1String("bmp")) {
        image = POISymbolImage::image(url, inside);
    } else {
        image = tryReadImageFile({ url.toLocalFile(), inside }, maxSymbolPictureFileSize);
    }
    if (!image)
        return std::nullopt;
    return makeBitmapPayload(*image, identifier, extension.toUpper() + QLatin1Char(' ') + fileName);
}

} // namespace wl
