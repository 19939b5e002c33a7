#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// Why the vehicle model renderer could not make a frame or a sprite sheet; what() is the text
// shown to the user. A model that cannot be read fails with usd::UsdReadError instead.
class VehicleModelRendererError : public std::runtime_error {
public:
    enum class Kind {
        textureCreationFailed, // no frame buffer of the needed size could be made
        pixelConversionFailed, // the frame could not be turned into an image
        spriteSheetCompositionFailed,
        rendererNotReady, // nothing loaded, or reset since
    };

    explicit VehicleModelRendererError(Kind kind);

    Kind kind() const { return m_kind; }
    QString errorDescription() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
};

} // namespace wl
