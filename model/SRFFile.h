#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace wl {

// The size class of a vehicle icon.
enum class SRFVariant { small, large };

inline size_t qHash(SRFVariant variant, size_t seed = 0)
{
    return qHashMulti(seed, int(variant));
}

// The strip sizes of the icons this program writes; a file read from elsewhere carries
// its own sizes in its sections. Each strip shows the vehicle turned in 10-degree steps.
struct SRFVariantLayout {
    int frameCount3D;
    int frameSize3D;
    int frameCount2D;
    int frameSize2D;

    int stripWidth3D() const { return frameCount3D * frameSize3D; }
    int stripWidth2D() const { return frameCount2D * frameSize2D; }
    // The sprite sheet holds the 3D strip above the 2D strip.
    int sheetWidth() const { return stripWidth3D() > stripWidth2D() ? stripWidth3D() : stripWidth2D(); }
    int sheetHeight() const { return frameSize3D + frameSize2D; }
};

constexpr SRFVariantLayout layoutOf(SRFVariant variant)
{
    return variant == SRFVariant::small ? SRFVariantLayout { 36, 80, 36, 70 } : SRFVariantLayout { 36, 220, 1, 220 };
}

// The descriptive values of an icon file. Texts a file lacks, or that are not valid
// UTF-8, are empty.
struct SRFMetadata {
    quint32 formatConstant = 2;
    QString deviceSubId;
    QString versionString;
    QString deviceModel;

    // What new icons from the vehicle creation window carry.
    static SRFMetadata forNewIcons()
    {
        return { 2, QStringLiteral("578"), QStringLiteral("2.10"), QStringLiteral("006-D0578-3F") };
    }
};

// An 8-bit colour.
struct RGB8 {
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;

    friend bool operator==(const RGB8&, const RGB8&) = default;
};

// An opacity byte runs from 0 (opaque) to 128 (fully transparent); larger bytes have no
// alpha, and the caller decides how to treat them.
constexpr std::optional<quint8> alphaFromOpacity(quint8 opacity)
{
    if (opacity > 128)
        return std::nullopt;
    return quint8((128 - opacity) * 255 / 128);
}

// A colour entry: red in the top 5 bits, green in the middle 6, blue in the low 5.
constexpr RGB8 rgbFromRGB565(quint16 value)
{
    return { quint8(((value >> 11) & 0x1F) * 8), quint8(((value >> 5) & 0x3F) * 4), quint8((value & 0x1F) * 8) };
}

// One animation strip: square frames side by side, with an opacity plane (one byte per
// pixel) and a colour plane (two little-endian bytes per pixel), both row by row over
// the whole strip.
struct SRFSection {
    int frameCount = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    int totalWidth = 0;
    QByteArray alphaData;
    QByteArray colorData;

    // Whole frames only: columns past the last whole frame belong to no frame.
    static int frameCountFor(int totalWidth, int frameWidth) { return frameWidth > 0 ? totalWidth / frameWidth : 0; }

    // True when both planes hold exactly frameHeight rows of totalWidth pixels.
    bool hasCompletePlanes() const;

    // The raw opacity byte and the colour entry of pixel (x, y) of the strip; nothing
    // outside the strip or beyond the planes.
    std::optional<quint8> opacityAt(int x, int y) const;
    std::optional<quint16> colorAt(int x, int y) const;
};

// A vehicle icon: the 3D strip (the file's first section) and the 2D strip (its second).
struct SRFFile {
    SRFVariant variant = SRFVariant::small;
    SRFMetadata metadata;
    SRFSection section3D;
    SRFSection section2D;
};

} // namespace wl
