#pragma once

#include "symbols/CustomSymbolConversionError.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace wl {

// Turns any image into the navigator's symbol bitmap: an 8-bit palette BMP, side × side
// pixels, at most 254 opaque colours followed by magenta (255, 0, 255), which the
// navigator draws as transparent. Stateless; safe on any thread.
class CustomSymbolConverter {
public:
    struct ConversionResult {
        QImage originalImage;
        // The bitmap as the navigator shows it: transparent pixels as opaque magenta.
        QImage generatedImage;
        // The image fitted into the square without outline, for the application's screens.
        QImage scaledPNG;
        QByteArray bmpFile;
    };

    // During conversion a pixel is either transparent or an opaque colour.
    struct PixelColour {
        bool opaque = false;
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;

        friend bool operator==(const PixelColour&, const PixelColour&) = default;
        static PixelColour transparent() { return {}; }
        static PixelColour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return { true, r, g, b }; }
    };

    struct Rgb {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        friend bool operator==(const Rgb&, const Rgb&) = default;
    };

    // Throws CustomSymbolConversionError: imageLoadFailed for a null image, renderingFailed
    // when no square can be drawn, tooManyColours when quantising cannot reach 254 colours.
    static ConversionResult convert(const QImage& image, bool useWhiteOutline, int size);
    // Reads the file first; an unreadable file is imageLoadFailed.
    static ConversionResult convertFile(const QString& path, bool useWhiteOutline, int size);

    // Clears the `bits` lowest bits of each channel of an opaque colour; never yields the
    // transparent magenta.
    static PixelColour quantise(PixelColour colour, int bits);
    // The opaque pixels plus the ring of pixels that touch one of them (diagonals count).
    static std::vector<bool> outlineMask(const std::vector<bool>& mask, int size);
    // The palette BMP: palette entries as blue, green, red, 0; rows bottom-up, no padding.
    static QByteArray writeBMP(const std::vector<std::uint8_t>& indices, const std::vector<Rgb>& palette, int size);

private:
    struct Rgba {
        std::uint8_t red, green, blue, alpha;
    };

    static QImage renderSquare(const QImage& image, int size);
    static std::vector<Rgba> readPixels(const QImage& image);
    static std::vector<PixelColour> convertWithOutline(const QImage& image, int size);
    static ConversionResult buildPalette(
        std::vector<PixelColour> pixels, const QImage& source, const QImage& scaled, int size);
    static QImage renderPreview(const std::vector<std::uint8_t>& indices, const std::vector<Rgb>& palette, int size);
};

} // namespace wl
