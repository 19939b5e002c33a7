/*
 * Pairs a failure kind with its fixed English text and hands that text to std::runtime_error, so
 * what() and kind() describe the same failure.
 */
#include "vehicles/VehicleModelRendererError.h"

namespace wl {

namespace {

const char* describe(VehicleModelRendererError::Kind kind)
{
    switch (kind) {
    case VehicleModelRendererError::Kind::textureCreationFailed:
        return "Failed to create Metal texture.";
    case VehicleModelRendererError::Kind::pixelConversionFailed:
        return "Failed to convert rendered pixels.";
    case VehicleModelRendererError::Kind::spriteSheetCompositionFailed:
        return "Failed to compose sprite sheet.";
    case VehicleModelRendererError::Kind::rendererNotReady:
        return "Renderer not initialized. Load a model first.";
    }
    // Reached for a value outside the enumeration; with no default label above, compilers can warn
    // about a new kind left unhandled.
    return "Failed to render the vehicle model.";
}

} // namespace

VehicleModelRendererError::VehicleModelRendererError(Kind kind)
    : std::runtime_error(describe(kind))
    , m_kind(kind)
{
}

} // namespace wl
