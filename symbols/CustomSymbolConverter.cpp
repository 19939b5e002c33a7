/*
 * Turns a picture into a square 8-bit palette bitmap in which magenta stands for transparent. The
 * picture is scaled to fit the square, each pixel is made fully opaque or transparent, and a white
 * ring may be added around the opaque shape. buildPalette then reduces the colours if there are
 * too many, gives each pixel a palette index, and passes the same indices and palette to the
 * bitmap writer and the preview, so both show the same result. Failures are thrown as
 * CustomSymbolConversionError.
 */
#include "symbols/CustomSymbolConverter.h"

#include "platform/GuardedImageRead.h"
#include "platform/LittleEndian.h"

#include <QPainter>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace wl {

namespace {

// Larger sides are no symbol; refusing them keeps a bad caller from allocating without bound.
constexpr int maximumSide = 4096;
// Transparency is all or nothing in the result: alpha 128 and above becomes opaque, 127 and below
// transparent.
constexpr int opaqueThreshold = 128;
// Magenta always takes one more palette entry, so a full palette has 255 entries and its highest
// index, 254, still fits in a byte.
constexpr int maximumOpaqueColours = 254;
constexpr int quantisationPasses = 6;
constexpr CustomSymbolConverter::Rgb magenta { 255, 0, 255 };

// Gives 0xRRGGBB, a unique number per colour: red 1, green 2, blue 3 is 0x010203. The opaque flag
// is left out, so callers must skip transparent pixels first.
std::uint32_t packed(const CustomSymbolConverter::PixelColour& c)
{
    return (std::uint32_t(c.red) << 16) | (std::uint32_t(c.green) << 8) | std::uint32_t(c.blue);
}

int countOpaqueColours(const std::vector<CustomSymbolConverter::PixelColour>& pixels)
{
    std::unordered_set<std::uint32_t> colours;
    for (const auto& pixel : pixels)
        if (pixel.opaque)
            colours.insert(packed(pixel));
    return int(colours.size());
}

bool isMagenta(const CustomSymbolConverter::PixelColour& c)
{
    return c.opaque && c.red == 255 && c.green == 0 && c.blue == 255;
}

} // namespace

CustomSymbolConverter::ConversionResult CustomSymbolConverter::convertFile(
    const QString& path, bool useWhiteOutline, int size)
{
    QString ignored;
    // Auto-transform applies the orientation stored in the picture, so a photo taken sideways
    // comes out upright. The reader's own reason for a failure is dropped in favour of the general
    // load error.
    const std::optional<QImage> image = tryReadImageFile(
        path, maxPictureFileSize, ignored, [](QImageReader& reader) { reader.setAutoTransform(true); });
    if (!image)
        throw CustomSymbolConversionError::imageLoadFailed();
    return convert(*image, useWhiteOutline, size);
}

CustomSymbolConverter::ConversionResult CustomSymbolConverter::convert(
    const QImage& image, bool useWhiteOutline, int size)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw CustomSymbolConversionError::imageLoadFailed();
    // Three is the least side that works with an outline, which takes one pixel on each edge and
    // leaves 1 x 1 for the picture.
    if (size < 3 || size > maximumSide)
        throw CustomSymbolConversionError::renderingFailed();

    // This goes into the result as the scaled picture, at full size and without a ring, even when
    // the outline path below draws a smaller one for the bitmap.
    const QImage scaled = renderSquare(image, size);
    std::vector<PixelColour> pixels;
    if (useWhiteOutline) {
        pixels = convertWithOutline(image, size);
    } else {
        const std::vector<Rgba> rgba = readPixels(renderSquare(image, size));
        pixels.reserve(rgba.size());
        for (const Rgba& p : rgba)
            pixels.push_back(
                p.alpha >= opaqueThreshold ? PixelColour::rgb(p.red, p.green, p.blue) : PixelColour::transparent());
    }
    return buildPalette(std::move(pixels), image, scaled, size);
}

QImage CustomSymbolConverter::renderSquare(const QImage& image, int size)
{
    QImage square(size, size, QImage::Format_RGBA8888_Premultiplied);
    if (square.isNull())
        throw CustomSymbolConversionError::renderingFailed();
    square.fill(Qt::transparent);
    // The smaller ratio makes the whole picture fit with its proportions kept, and the rest stays
    // transparent. A 200 x 100 picture in a 64 square has the ratios 0.32 and 0.64; 0.32 gives 64
    // x 32, drawn 16 pixels down.
    const double scale = std::min(double(size) / image.width(), double(size) / image.height());
    const double width = image.width() * scale;
    const double height = image.height() * scale;
    QPainter painter(&square);
    if (!painter.isActive())
        throw CustomSymbolConversionError::renderingFailed();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF((size - width) / 2.0, (size - height) / 2.0, width, height), image);
    painter.end();
    return square;
}

std::vector<CustomSymbolConverter::Rgba> CustomSymbolConverter::readPixels(const QImage& image)
{
    if (image.isNull())
        throw CustomSymbolConversionError::renderingFailed();
    // Fixes the byte order to red, green, blue, alpha whatever format came in, which the row
    // reading below relies on.
    const QImage premultiplied = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (premultiplied.isNull())
        throw CustomSymbolConversionError::renderingFailed();
    std::vector<Rgba> pixels;
    pixels.reserve(std::size_t(premultiplied.width()) * std::size_t(premultiplied.height()));
    for (int y = 0; y < premultiplied.height(); ++y) {
        const uchar* row = premultiplied.constScanLine(y);
        for (int x = 0; x < premultiplied.width(); ++x) {
            Rgba p { row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3] };
            // Premultiplied colours are divided by alpha again, else half-transparent edges would
            // come out too dark: 64 at alpha 128 becomes 64 * 255 / 128 = 127. Alpha 0 is left out
            // to avoid dividing by zero, and 255 needs no change. The cap at 255 keeps the byte
            // from wrapping round.
            if (p.alpha > 0 && p.alpha < 255) {
                const auto undo = [&](std::uint8_t c) { return std::uint8_t(std::min(c * 255 / p.alpha, 255)); };
                p.red = undo(p.red);
                p.green = undo(p.green);
                p.blue = undo(p.blue);
            }
            pixels.push_back(p);
        }
    }
    return pixels;
}

std::vector<CustomSymbolConverter::PixelColour> CustomSymbolConverter::convertWithOutline(const QImage& image, int size)
{
    // Two pixels smaller than the target, so that drawn at (1, 1) the picture leaves a free edge
    // on all four sides.
    const QImage inner = renderSquare(image, size - 2);
    QImage square(size, size, QImage::Format_RGBA8888_Premultiplied);
    if (square.isNull())
        throw CustomSymbolConversionError::renderingFailed();
    square.fill(Qt::transparent);
    {
        QPainter painter(&square);
        if (!painter.isActive())
            throw CustomSymbolConversionError::renderingFailed();
        // The margin of one pixel on every edge leaves room for the ring of edge pixels.
        painter.drawImage(QPoint(1, 1), inner);
    }
    const std::vector<Rgba> rgba = readPixels(square);

    std::vector<bool> opaque(rgba.size());
    for (std::size_t i = 0; i < rgba.size(); ++i)
        opaque[i] = rgba[i].alpha >= opaqueThreshold;
    // The mask covers the shape and its ring together, so the loop below must test `opaque` first;
    // otherwise the whole shape would turn white.
    const std::vector<bool> marked = outlineMask(opaque, size);

    std::vector<PixelColour> pixels(rgba.size());
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        if (opaque[i])
            pixels[i] = PixelColour::rgb(rgba[i].red, rgba[i].green, rgba[i].blue);
        else if (marked[i])
            pixels[i] = PixelColour::rgb(255, 255, 255);
    }
    return pixels;
}

// Marks each pixel that is opaque or has an opaque pixel among its eight neighbours, so a single
// dot becomes a 3 x 3 block, and holes in the shape get a rim too. Neighbours beyond the edge are
// skipped. The result goes into a vector of its own: marking in `mask` itself would let the ring
// spread with every pixel visited.
std::vector<bool> CustomSymbolConverter::outlineMask(const std::vector<bool>& mask, int size)
{
    std::vector<bool> result(mask.size(), false);
    const auto at = [&](int x, int y) { return mask[std::size_t(y) * std::size_t(size) + std::size_t(x)]; };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            bool marked = at(x, y);
            for (int dy = -1; dy <= 1 && !marked; ++dy) {
                for (int dx = -1; dx <= 1 && !marked; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < size && ny < size && at(nx, ny))
                        marked = true;
                }
            }
            result[std::size_t(y) * std::size_t(size) + std::size_t(x)] = marked;
        }
    }
    return result;
}

CustomSymbolConverter::PixelColour CustomSymbolConverter::quantise(PixelColour colour, int bits)
{
    if (!colour.opaque)
        return colour;
    // Clears the lowest `bits` bits of each channel so that near colours fall together: with 3
    // bits the mask is 0xF8, and 200 to 207 all become 200.
    const auto mask = std::uint8_t(0xFF << std::clamp(bits, 0, 8));
    colour.red &= mask;
    colour.green &= mask;
    colour.blue &= mask;
    if (isMagenta(colour))
        colour.red = 254;
    return colour;
}

CustomSymbolConverter::ConversionResult CustomSymbolConverter::buildPalette(
    std::vector<PixelColour> pixels, const QImage& source, const QImage& scaled, int size)
{
    // Pure magenta is kept for transparency, so an opaque magenta pixel moves to red 254, a
    // difference hardly seen. Without this it would share its colour with the transparent entry.
    for (PixelColour& pixel : pixels)
        if (isMagenta(pixel))
            pixel.red = 254;

    int count = countOpaqueColours(pixels);
    if (count > maximumOpaqueColours) {
        std::vector<PixelColour> quantised(pixels.size());
        // Drops one more low bit per pass and stops at the first that fits, so no more detail is
        // lost than needed. The sixth pass keeps only two bits per channel, four levels each,
        // which is at most 4 * 4 * 4 = 64 colours.
        for (int bits = 1; bits <= quantisationPasses; ++bits) {
            // Each pass starts again from the prepared pixels, not from the previous pass.
            std::transform(pixels.cbegin(), pixels.cend(), quantised.begin(),
                [bits](const PixelColour& c) { return quantise(c, bits); });
            count = countOpaqueColours(quantised);
            if (count <= maximumOpaqueColours)
                break;
        }
        pixels = std::move(quantised);
    }
    if (count > maximumOpaqueColours)
        throw CustomSymbolConversionError::tooManyColours(count);

    std::vector<Rgb> palette;
    std::unordered_map<std::uint32_t, std::uint8_t> indexOf;
    std::vector<std::uint8_t> indices(pixels.size());
    std::vector<std::size_t> transparentPixels;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const PixelColour& pixel = pixels[i];
        if (!pixel.opaque) {
            transparentPixels.push_back(i);
            continue;
        }
        // Colours are numbered in the order they first appear, and try_emplace leaves the number
        // of a known colour unchanged.
        const auto [it, isNew] = indexOf.try_emplace(packed(pixel), std::uint8_t(palette.size()));
        if (isNew)
            palette.push_back({ pixel.red, pixel.green, pixel.blue });
        indices[i] = it->second;
    }
    // Magenta goes last, so its index is known only now and the transparent pixels had to wait:
    // with three opaque colours they get index 3. It is added even when no pixel is transparent,
    // so the palette is never empty.
    const auto transparentIndex = std::uint8_t(palette.size());
    palette.push_back(magenta);
    for (std::size_t i : transparentPixels)
        indices[i] = transparentIndex;

    ConversionResult result;
    result.originalImage = source;
    result.scaledPNG = scaled;
    result.bmpFile = writeBMP(indices, palette, size);
    result.generatedImage = renderPreview(indices, palette, size);
    return result;
}

QByteArray CustomSymbolConverter::writeBMP(
    const std::vector<std::uint8_t>& indices, const std::vector<Rgb>& palette, int size)
{
    const auto side = std::uint32_t(size);
    const auto colours = std::uint32_t(palette.size());
    // Rows are padded to whole 4-byte words; the sides in use (64, 80) need no padding.
    const std::uint32_t stride = (side + 3) & ~std::uint32_t(3);
    const std::uint32_t pixelBytes = stride * side;
    // The file header takes 14 bytes, the info header 40 and each palette entry 4. With 255
    // colours the pixels start at 54 + 1020 = 1074, and a 64 x 64 symbol is 1074 + 4096 = 5170
    // bytes long.
    const std::uint32_t pixelOffset = 54 + 4 * colours;

    QByteArray bmp;
    bmp.reserve(qsizetype(pixelOffset + pixelBytes));
    bmp.append("BM", 2);
    appendUInt32LE(bmp, pixelOffset + pixelBytes);
    appendUInt16LE(bmp, 0);
    appendUInt16LE(bmp, 0);
    appendUInt32LE(bmp, pixelOffset);
    appendUInt32LE(bmp, 40);
    appendUInt32LE(bmp, side);
    appendUInt32LE(bmp, side); // positive height: rows stored bottom-up
    appendUInt16LE(bmp, 1);
    appendUInt16LE(bmp, 8);
    appendUInt32LE(bmp, 0);
    appendUInt32LE(bmp, pixelBytes);
    appendUInt32LE(bmp, 2835); // 72 dots per inch
    appendUInt32LE(bmp, 2835);
    appendUInt32LE(bmp, colours);
    appendUInt32LE(bmp, 0);
    // Palette entries are stored as blue, green, red and a zero byte, the reverse of the order in
    // Rgb.
    for (const Rgb& c : palette) {
        bmp.append(char(c.blue));
        bmp.append(char(c.green));
        bmp.append(char(c.red));
        bmp.append(char(0));
    }
    // Writes the last row first, as the positive height demands. The test comes before the
    // decrement, so the unsigned counter runs from side - 1 to 0 without wrapping. A side of 65
    // has a stride of 68 and gets three zero bytes per row.
    for (std::uint32_t y = side; y-- > 0;) {
        bmp.append(reinterpret_cast<const char*>(indices.data() + std::size_t(y) * side), qsizetype(side));
        bmp.append(qsizetype(stride - side), char(0));
    }
    return bmp;
}

QImage CustomSymbolConverter::renderPreview(
    const std::vector<std::uint8_t>& indices, const std::vector<Rgb>& palette, int size)
{
    QImage preview(size, size, QImage::Format_RGBA8888);
    if (preview.isNull())
        throw CustomSymbolConversionError::renderingFailed();
    for (int y = 0; y < size; ++y) {
        uchar* row = preview.scanLine(y);
        for (int x = 0; x < size; ++x) {
            const std::uint8_t index = indices[std::size_t(y) * std::size_t(size) + std::size_t(x)];
            // An index outside the palette shows as magenta. Transparent pixels show as magenta
            // too, since every preview pixel is written with full alpha.
            const Rgb c = index < palette.size() ? palette[index] : magenta;
            row[4 * x] = c.red;
            row[4 * x + 1] = c.green;
            row[4 * x + 2] = c.blue;
            row[4 * x + 3] = 255;
        }
    }
    return preview;
}

} // namespace wl
