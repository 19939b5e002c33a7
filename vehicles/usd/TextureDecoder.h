#pragma once

#include "vehicles/usd/VehicleModel.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace wl::usd {

// Turns an image file from a model package (PNG, JPEG or TGA) into a texture with its
// mipmap chain; nothing for bytes that are none of these or do not hold a whole image.
// Sides above 4096 pixels are refused.
class TextureDecoder {
public:
    static std::optional<ModelTexture> decode(const QByteArray& bytes);
    // Uncompressed and run-length coded true-colour and grey TGA images, 8 to 32 bits.
    static QImage decodeTga(const QByteArray& bytes);
};

} // namespace wl::usd
