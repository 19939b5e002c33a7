/*
 * Turns encoded image bytes into linear float RGBA texels and a chain of ever smaller levels.
 * decode picks the reader by the leading bytes, brings the image to 8-bit RGBA, maps the colour
 * channels through a lookup table and then calls halve on the last level until it measures 1 by 1.
 * The averaging comes after the conversion to linear light, which keeps the smaller levels from
 * turning too dark. decodeTga reports a failure as a null QImage, which decode passes on as no
 * texture.
 */
#include "vehicles/usd/TextureDecoder.h"

#include <array>
#include <cmath>

namespace wl::usd {

namespace {

constexpr int maxSide = 4096;

// The table is filled once, at the first call. Bytes up to 10 take the straight part (10 / 255 =
// 0.0392, under 0.04045); from 11 on (0.0431) the power curve applies.
const std::array<float, 256>& srgbToLinear()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values {};
        for (int i = 0; i < 256; ++i) {
            double c = i / 255.0;
            values[size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return values;
    }();
    return table;
}

// Averages blocks of 2 by 2 texels. Sides are rounded down but stay at least 1: a width of 5
// becomes 2, made from columns 0 to 3, and for a width of 1 both x0 and x1 are clamped to column
// 0.
ModelTexture::Level halve(const ModelTexture::Level& level)
{
    ModelTexture::Level next;
    next.width = std::max(1, level.width / 2);
    next.height = std::max(1, level.height / 2);
    next.texels.resize(size_t(next.width) * size_t(next.height) * 4);
    for (int y = 0; y < next.height; ++y) {
        int y0 = std::min(2 * y, level.height - 1);
        int y1 = std::min(2 * y + 1, level.height - 1);
        for (int x = 0; x < next.width; ++x) {
            int x0 = std::min(2 * x, level.width - 1);
            int x1 = std::min(2 * x + 1, level.width - 1);
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int xx, int yy) {
                    return level.texels[(size_t(yy) * size_t(level.width) + size_t(xx)) * 4 + size_t(c)];
                };
                next.texels[(size_t(y) * size_t(next.width) + size_t(x)) * 4 + size_t(c)]
                    = (at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1)) * 0.25f;
            }
        }
    }
    return next;
}

} // namespace

QImage TextureDecoder::decodeTga(const QByteArray& bytes)
{
    // The fixed header takes 18 bytes; the reads below go up to byte 17 without a further length
    // check.
    if (bytes.size() < 18)
        return {};
    auto u8 = [&](qsizetype at) { return int(quint8(bytes[at])); };
    auto u16 = [&](qsizetype at) { return u8(at) | u8(at + 1) << 8; };
    const int idLength = u8(0);
    const int colourMapType = u8(1);
    const int imageType = u8(2);
    const int width = u16(12);
    const int height = u16(14);
    const int bits = u8(16);
    const int descriptor = u8(17);
    const bool rle = imageType == 10 || imageType == 11;
    const bool grey = imageType == 3 || imageType == 11;
    if (colourMapType != 0 || !(imageType == 2 || imageType == 3 || rle))
        return {};
    // The sides come from the file, so they are checked before the allocation, which then stays
    // within 4096 * 4096 * 4 bytes, or 64 MiB.
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return {};
    if (grey ? bits != 8 : (bits != 24 && bits != 32))
        return {};
    const int pixelSize = bits / 8;
    // Pixels follow the header and its ID field of idLength bytes; files with a colour map were
    // refused above, so there is none to skip.
    qsizetype at = 18 + idLength;
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    const qsizetype total = qsizetype(width) * height;
    qsizetype written = 0;
    // The place is worked out from the number of pixels written so far, so a run may cross the end
    // of a row: with a width of 3, pixel 4 lands in row 1, column 1.
    auto put = [&](const char* pixel) {
        qsizetype row = written / width;
        qsizetype column = written % width;
        // Rows are stored from the bottom unless bit 5 of the descriptor says otherwise.
        qsizetype y = (descriptor & 0x20) ? row : height - 1 - row;
        qsizetype x = (descriptor & 0x10) ? width - 1 - column : column;
        uchar* out = image.scanLine(int(y)) + x * 4;
        if (grey) {
            out[0] = out[1] = out[2] = uchar(pixel[0]);
            out[3] = 255;
        } else {
            // TGA stores blue, green, red and then alpha, while the image wants red first.
            out[0] = uchar(pixel[2]);
            out[1] = uchar(pixel[1]);
            out[2] = uchar(pixel[0]);
            out[3] = pixelSize == 4 ? uchar(pixel[3]) : 255;
        }
        ++written;
    };
    while (written < total) {
        if (!rle) {
            if (bytes.size() - at < pixelSize)
                return {};
            put(bytes.constData() + at);
            at += pixelSize;
            continue;
        }
        if (at >= bytes.size())
            return {};
        // The low seven bits hold the length less one: 0x83 repeats one pixel 4 times, 0x03 is
        // followed by 4 separate pixels.
        int header = u8(at++);
        int count = (header & 0x7F) + 1;
        // A run longer than the pixels still missing would make put write outside the image.
        if (count > total - written)
            return {};
        if (header & 0x80) {
            if (bytes.size() - at < pixelSize)
                return {};
            for (int i = 0; i < count; ++i)
                put(bytes.constData() + at);
            at += pixelSize;
        } else {
            if (bytes.size() - at < qsizetype(count) * pixelSize)
                return {};
            for (int i = 0; i < count; ++i) {
                put(bytes.constData() + at);
                at += pixelSize;
            }
        }
    }
    return image;
}

std::optional<ModelTexture> TextureDecoder::decode(const QByteArray& bytes)
{
    QImage image;
    // TGA has no signature at its start, so it is tried for whatever is neither PNG nor JPEG.
    if (bytes.startsWith("\x89PNG") || bytes.startsWith("\xFF\xD8")) {
        image = QImage::fromData(bytes);
    } else {
        image = decodeTga(bytes);
    }
    if (image.isNull() || image.width() > maxSide || image.height() > maxSide)
        return std::nullopt;
    image = image.convertToFormat(QImage::Format_RGBA8888);
    const auto& toLinear = srgbToLinear();
    ModelTexture texture;
    ModelTexture::Level base;
    base.width = image.width();
    base.height = image.height();
    base.texels.resize(size_t(base.width) * size_t(base.height) * 4);
    for (int y = 0; y < base.height; ++y) {
        const uchar* row = image.constScanLine(y);
        float* out = base.texels.data() + size_t(y) * size_t(base.width) * 4;
        for (int x = 0; x < base.width; ++x) {
            out[4 * x + 0] = toLinear[row[4 * x + 0]];
            out[4 * x + 1] = toLinear[row[4 * x + 1]];
            out[4 * x + 2] = toLinear[row[4 * x + 2]];
            // Alpha is a coverage, not a colour, so it is scaled to 0..1 without the sRGB curve.
            out[4 * x + 3] = row[4 * x + 3] / 255.0f;
        }
    }
    texture.levels.push_back(std::move(base));
    // A 4 by 2 image adds levels of 2 by 1 and 1 by 1. halve returns a finished level before
    // push_back can move the vector that holds its argument.
    while (texture.levels.back().width > 1 || texture.levels.back().height > 1)
        texture.levels.push_back(halve(texture.levels.back()));
    return texture;
}

} // namespace wl::usd
