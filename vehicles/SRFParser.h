#pragma once

#include "model/SRFFile.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace wl {

// The vehicle icon file format (.srf): the 16-byte signature "GARMIN BITMAP 01", then
// records (u32 tag, u32 length, payload; little-endian) and a trailer of 0xFF bytes and a
// checksum byte that the reader ignores. Records 4 to 7 carry the metadata; then two
// strips ("sections"), each a size record (tag 0 for small icons, 13 for large ones), an
// opacity plane (tag 11) and an RGB565 colour plane (tag 1).
//
// Every operation takes values and returns values; nothing touches files or shared state.
// Every length is checked against the data before anything is taken from it, so a crafted
// file can never make the reader allocate more than the file itself describes.
class SRFParser {
public:
    struct Record {
        quint32 tag = 0;
        QByteArray payload;
    };

    // The largest sprite sheet a vehicle icon can have (the large variant's).
    static constexpr QSize maxSpriteSheetSize { 7920, 440 };

    // Bytes before the signature are ignored; nothing after the second strip is read.
    // Throws SRFParseError.
    static SRFFile parse(const QByteArray& data);

    // The offset of the first occurrence of the signature.
    static std::optional<qsizetype> findSignature(const QByteArray& data);
    // Reads the record at `cursor` and moves the cursor past it. Throws SRFParseError(malformedTLV).
    static Record readTag(const QByteArray& data, qsizetype& cursor);
    // Reads the opacity and colour records that follow a size record.
    static SRFSection parseSection(const QByteArray& dimensionPayload, const QByteArray& data, qsizetype& cursor);

    // Frame k (0 <= k < frameCount) as RGBA bytes, four per pixel, rows from the top, with
    // the colour as stored (not multiplied by its alpha). Empty for any other index or a
    // section whose planes do not fit its sizes. Opacity bytes above 128 (outside the
    // format) decode as fully transparent.
    static QByteArray decodeFramePixels(const SRFSection& section, int frameIndex);
    // The same as an image (straight alpha); nothing for an index outside the section.
    static std::optional<QImage> frameImage(const SRFSection& section, int frameIndex);
    // The view from above for heading k × 10 degrees: small icons have one per heading,
    // large icons one that is turned for the heading.
    static std::optional<QImage> frame2DImage(const SRFFile& file, int frameIndex);
    // The image turned clockwise about its centre, same size, corners cut off.
    static std::optional<QImage> rotatedImage(const QImage& image, double degrees);

    // The 3D strip above the 2D strip, 36 frames each at most (one 2D frame for large
    // icons); what no frame covers is transparent. Nothing when the sheet would be larger
    // than `maxSpriteSheetSize` (see spriteSheetRefusal) or cannot be made.
    static std::optional<QImage> spriteSheetImage(const SRFFile& file);
    // The width and height the sprite sheet of `file` has (64-bit, not capped).
    static std::pair<qint64, qint64> spriteSheetSize(const SRFFile& file);
    // Why spriteSheetImage refuses `file`, or nothing when it does not.
    static std::optional<QString> spriteSheetRefusal(const SRFFile& file);
};

} // namespace wl
