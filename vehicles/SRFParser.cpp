/*
 * Reads a vehicle icon file into two strips of frames and turns those frames into pixels, single
 * images or one combined sheet. Parsing moves one cursor forward through the records: metadata in
 * a loop until the first size record, then the two strips in fixed order, with an exception on the
 * first thing that does not fit. Decoding works on the stored planes later and reports failure by
 * an empty result instead. Both decoding to bytes and to images go through frameFits first and
 * then decodeInto, which does no checking of its own and needs a zeroed target.
 */
#include "vehicles/SRFParser.h"

#include "vehicles/SRFParseError.h"

#include <QPainter>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace wl {

namespace {

constexpr char signature[] = "GARMIN BITMAP 01";
// Leaves out the terminating NUL of the array, which is 17 bytes long.
constexpr qsizetype signatureLength = 16;
constexpr quint32 smallDimensionTag = 0;
constexpr quint32 largeDimensionTag = 13;
constexpr quint32 alphaTag = 11;
constexpr quint32 colorTag = 1;
constexpr int framesPerStrip = 36;

quint32 uint32LE(const char* bytes)
{
    // Unsigned bytes keep values from 0x80 up from being sign-extended, and the shifts give the
    // same result on any host byte order and alignment.
    const auto* b = reinterpret_cast<const uchar*>(bytes);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

quint16 uint16LE(const char* bytes)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes);
    return quint16(b[0] | (b[1] << 8));
}

// Texts that are not valid UTF-8 count as empty; NUL padding stays part of the text.
QString utf8Text(const QByteArray& payload)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder decoder(
        QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // decode() converts lazily: the assignment to a QString does the work, so it has to come
    // before hasError() is asked.
    QString text = decoder.decode(payload);
    if (decoder.hasError())
        return QString();
    return text;
}

bool isDimensionTag(quint32 tag)
{
    return tag == smallDimensionTag || tag == largeDimensionTag;
}

// True when frame k of the section lies inside both planes.
bool frameFits(const SRFSection& section, int frameIndex)
{
    if (frameIndex < 0 || frameIndex >= section.frameCount || section.frameWidth <= 0 || section.frameHeight <= 0)
        return false;
    const qint64 width = section.totalWidth;
    const qint64 pixels = width * section.frameHeight;
    // The frame's right edge must lie within the strip: with width 100 and frames of 30, frame 2
    // ends at 90 and fits, frame 3 would end at 120. The colour plane needs two bytes per pixel.
    return (qint64(frameIndex) + 1) * section.frameWidth <= width && section.alphaData.size() >= pixels
        && section.colorData.size() >= 2 * pixels;
}

// Writes frame k as RGBA rows of `bytesPerLine` bytes starting at `out`, which must be
// zeroed: transparent pixels are skipped without touching the colour plane.
void decodeInto(const SRFSection& section, int frameIndex, uchar* out, qsizetype bytesPerLine)
{
    const qsizetype width = section.totalWidth;
    const int size = section.frameWidth;
    const auto* alpha = reinterpret_cast<const uchar*>(section.alphaData.constData());
    const auto* color = reinterpret_cast<const uchar*>(section.colorData.constData());
    for (int y = 0; y < section.frameHeight; ++y) {
        // Frames stand side by side, so a frame's rows are a whole strip width apart. With width
        // 120 and size 40, row 3 of frame 2 starts at pixel 3 × 120 + 2 × 40 = 440.
        const qsizetype rowStart = qsizetype(y) * width + qsizetype(frameIndex) * size;
        uchar* pixel = out + qsizetype(y) * bytesPerLine;
        for (int x = 0; x < size; ++x, pixel += 4) {
            const qsizetype i = rowStart + x;
            const int opacity = alpha[i];
            // The stored scale runs backwards: 0 is opaque and 128 fully transparent.
            if (opacity >= 128)
                continue;
            const unsigned c = unsigned(color[2 * i]) | (unsigned(color[2 * i + 1]) << 8);
            // The 5, 6 and 5 colour bits move to the top of their bytes and the low bits stay 0,
            // so 0xFFFF becomes 248, 252, 248.
            pixel[0] = uchar((c >> 8) & 0xF8);
            pixel[1] = uchar((c >> 3) & 0xFC);
            pixel[2] = uchar((c << 3) & 0xF8);
            // Maps 0 to 255, 64 to 127 and 127 to 1, so a pixel written here never ends up with
            // alpha 0.
            pixel[3] = uchar(((128 - opacity) * 255) >> 7);
        }
    }
}

} // namespace

std::optional<qsizetype> SRFParser::findSignature(const QByteArray& data)
{
    const qsizetype at = data.indexOf(QByteArrayView(signature, signatureLength));
    if (at < 0)
        return std::nullopt;
    return at;
}

SRFParser::Record SRFParser::readTag(const QByteArray& data, qsizetype& cursor)
{
    // Subtracting from the size avoids a sum that could overflow for a large cursor.
    if (cursor < 0 || data.size() - cursor < 8)
        throw SRFParseError(SRFParseError::Kind::malformedTLV);
    const quint32 tag = uint32LE(data.constData() + cursor);
    const quint64 length = uint32LE(data.constData() + cursor + 4);
    // Checked in 64 bits, where even the largest length cannot wrap. It must precede mid(), which
    // would quietly return a shorter payload.
    if (quint64(cursor) + 8 + length > quint64(data.size()))
        throw SRFParseError(SRFParseError::Kind::malformedTLV);
    Record record { tag, data.mid(cursor + 8, qsizetype(length)) };
    // Moves only after both checks have passed, so a throw leaves the caller's cursor where it
    // was.
    cursor += 8 + qsizetype(length);
    return record;
}

SRFSection SRFParser::parseSection(const QByteArray& dimensionPayload, const QByteArray& data, qsizetype& cursor)
{
    if (dimensionPayload.size() < 16)
        throw SRFParseError(SRFParseError::Kind::malformedTLV);
    // Frames are square: the 16-bit value at offset 4 is their side, the one at offset 6 the width
    // of the whole strip.
    const quint16 size = uint16LE(dimensionPayload.constData() + 4);
    const quint16 width = uint16LE(dimensionPayload.constData() + 6);
    if (size == 0)
        throw SRFParseError(SRFParseError::Kind::unexpectedDataLength);
    // Two 16-bit values can multiply to 4294836225, more than a 32-bit int holds.
    const qint64 pixels = qint64(size) * width;

    Record alpha = readTag(data, cursor);
    if (alpha.tag != alphaTag)
        throw SRFParseError(SRFParseError::Kind::missingSection);
    // The plane must match exactly, not just be long enough; the colour plane below is held to the
    // same rule at two bytes per pixel.
    if (alpha.payload.size() != pixels)
        throw SRFParseError(SRFParseError::Kind::unexpectedDataLength);
    Record color = readTag(data, cursor);
    if (color.tag != colorTag)
        throw SRFParseError(SRFParseError::Kind::missingSection);
    if (color.payload.size() != 2 * pixels)
        throw SRFParseError(SRFParseError::Kind::unexpectedDataLength);

    SRFSection section;
    section.frameCount = SRFSection::frameCountFor(width, size);
    section.frameWidth = size;
    section.frameHeight = size;
    section.totalWidth = width;
    section.alphaData = std::move(alpha.payload);
    section.colorData = std::move(color.payload);
    return section;
}

SRFFile SRFParser::parse(const QByteArray& data)
{
    const auto start = findSignature(data);
    if (!start)
        throw SRFParseError(SRFParseError::Kind::signatureNotFound);
    qsizetype cursor = *start + signatureLength;

    SRFFile file;
    // These values remain when the file has no record for them; when a record is repeated, the
    // last one wins.
    file.metadata = SRFMetadata { 2, QString(), QString(), QString() };
    Record dimension;
    for (;;) {
        if (cursor >= data.size())
            throw SRFParseError(SRFParseError::Kind::missingSection);
        Record record = readTag(data, cursor);
        if (isDimensionTag(record.tag)) {
            // The first size record ends the metadata; it is kept because its tag decides the
            // variant and its payload describes the first strip.
            dimension = std::move(record);
            break;
        }
        switch (record.tag) {
        case 4: {
            // A payload shorter than four bytes is padded with zeros at the high end: the bytes 05
            // 01 read as 261. Extra bytes are ignored.
            char value[4] = { 0, 0, 0, 0 };
            std::memcpy(value, record.payload.constData(), std::min<qsizetype>(4, record.payload.size()));
            file.metadata.formatConstant = uint32LE(value);
            break;
        }
        case 5:
            file.metadata.deviceSubId = utf8Text(record.payload);
            break;
        case 6:
            file.metadata.versionString = utf8Text(record.payload);
            break;
        case 7:
            file.metadata.deviceModel = utf8Text(record.payload);
            break;
        default:
            break; // records this reader does not know, stray planes included
        }
    }

    file.variant = dimension.tag == largeDimensionTag ? SRFVariant::large : SRFVariant::small;
    file.section3D = parseSection(dimension.payload, data, cursor);
    // The second size record must follow the first strip directly and carry the same tag; unknown
    // records are skipped only before the first strip.
    const Record second = readTag(data, cursor);
    if (second.tag != dimension.tag)
        throw SRFParseError(SRFParseError::Kind::missingSection);
    file.section2D = parseSection(second.payload, data, cursor);
    return file;
}

QByteArray SRFParser::decodeFramePixels(const SRFSection& section, int frameIndex)
{
    if (!frameFits(section, frameIndex))
        return QByteArray();
    const qsizetype bytesPerLine = qsizetype(section.frameWidth) * 4;
    QByteArray pixels(bytesPerLine * section.frameHeight, '\0');
    decodeInto(section, frameIndex, reinterpret_cast<uchar*>(pixels.data()), bytesPerLine);
    return pixels;
}

std::optional<QImage> SRFParser::frameImage(const SRFSection& section, int frameIndex)
{
    if (!frameFits(section, frameIndex))
        return std::nullopt;
    QImage image(section.frameWidth, section.frameHeight, QImage::Format_RGBA8888);
    if (image.isNull())
        return std::nullopt;
    // A new QImage has undefined contents, and decodeInto leaves transparent pixels unwritten.
    image.fill(Qt::transparent);
    decodeInto(section, frameIndex, image.bits(), image.bytesPerLine());
    return image;
}

std::optional<QImage> SRFParser::frame2DImage(const SRFFile& file, int frameIndex)
{
    if (file.variant == SRFVariant::small)
        return frameImage(file.section2D, frameIndex);
    if (file.section2D.frameCount < 1)
        return std::nullopt;
    auto topView = frameImage(file.section2D, 0);
    if (!topView || frameIndex == 0)
        return topView;
    // Frame 9 is the top view turned by 90 degrees. The index is not limited to 35 here: 37 gives
    // 370 degrees, the same view as 1.
    return rotatedImage(*topView, frameIndex * 10.0);
}

std::optional<QImage> SRFParser::rotatedImage(const QImage& image, double degrees)
{
    if (image.isNull())
        return std::nullopt;
    const int width = image.width();
    const int height = image.height();
    QImage surface(width, height, QImage::Format_ARGB32_Premultiplied);
    if (surface.isNull())
        return std::nullopt;
    surface.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the surface before the
        // conversion below.
        QPainter painter(&surface);
        // Icon pixels stay sharp blocks: nearest pixel, no smoothing.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Points pass through these calls from last to first: centre to origin, turn, back again.
        // In a 40 × 40 image at 90 degrees, (40, 20) becomes (20, 0), then (0, 20), then (20, 40).
        painter.translate(width * 0.5, height * 0.5);
        painter.rotate(degrees); // y points down here, so a positive angle turns clockwise
        painter.translate(-width * 0.5, -height * 0.5);
        painter.drawImage(QPointF(0, 0), image);
    }
    return surface.convertToFormat(QImage::Format_RGBA8888);
}

std::pair<qint64, qint64> SRFParser::spriteSheetSize(const SRFFile& file)
{
    // Room for all 36 frames is counted even if the strip holds fewer: frames 220 wide give 7920.
    const qint64 width3D = qint64(framesPerStrip) * file.section3D.frameWidth;
    const qint64 width2D = file.variant == SRFVariant::large ? qint64(file.section2D.frameWidth)
                                                             : qint64(framesPerStrip) * file.section2D.frameWidth;
    return { std::max(width3D, width2D), qint64(file.section3D.frameHeight) + file.section2D.frameHeight };
}

std::optional<QString> SRFParser::spriteSheetRefusal(const SRFFile& file)
{
    const auto [width, height] = spriteSheetSize(file);
    if (width <= maxSpriteSheetSize.width() && height <= maxSpriteSheetSize.height())
        return std::nullopt;
    return QStringLiteral("The sprite sheet of this vehicle icon would be %1 × %2 pixels; vehicle icons are at most "
                          "%3 × %4 pixels.")
        .arg(width)
        .arg(height)
        .arg(maxSpriteSheetSize.width())
        .arg(maxSpriteSheetSize.height());
}

std::optional<QImage> SRFParser::spriteSheetImage(const SRFFile& file)
{
    // Comes first because the size limit also guarantees that the 64-bit sizes fit the int casts
    // below.
    if (spriteSheetRefusal(file))
        return std::nullopt;
    const auto [width, height] = spriteSheetSize(file);
    if (width <= 0 || height <= 0)
        return std::nullopt;
    QImage sheet(int(width), int(height), QImage::Format_RGBA8888);
    if (sheet.isNull())
        return std::nullopt;
    sheet.fill(Qt::transparent);

    // Frames are decoded straight into their place on the sheet.
    auto place = [&sheet](const SRFSection& section, int frameIndex, int row) {
        // A frame that does not fit its planes leaves its place transparent instead of failing the
        // whole sheet.
        if (!frameFits(section, frameIndex))
            return;
        // Passing the sheet's own line length makes decodeInto step over the neighbouring frames
        // from row to row.
        uchar* origin = sheet.scanLine(row) + qsizetype(frameIndex) * section.frameWidth * 4;
        decodeInto(section, frameIndex, origin, sheet.bytesPerLine());
    };
    // The limit of 36 matters even for longer strips, since spriteSheetSize reserved width for no
    // more than that.
    for (int k = 0; k < framesPerStrip && k < file.section3D.frameCount; ++k)
        place(file.section3D, k, 0);
    const int row2D = file.section3D.frameHeight;
    const int frames2D = file.variant == SRFVariant::large ? 1 : framesPerStrip;
    for (int k = 0; k < frames2D && k < file.section2D.frameCount; ++k)
        place(file.section2D, k, row2D);
    return sheet;
}

} // namespace wl
