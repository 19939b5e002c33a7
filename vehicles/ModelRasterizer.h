#pragma once

#include "vehicles/usd/VehicleModel.h"

#include <QImage>

#include <array>
#include <vector>

namespace wl {

// Draws a model into a square frame on the CPU: a perspective camera, a depth buffer,
// normals interpolated per pixel, Lambert shading from one directional light plus an ambient
// term, bilinear sampling of mipmapped textures, four samples per pixel, a transparent
// background. Single-threaded and in a fixed order, with the floating-point contraction
// switched off for this target, so that the same input gives the same bytes everywhere.
class ModelRasterizer {
public:
    // Where the model stands: p' = rotation · (scale · p) + translation.
    struct Pose {
        float scale = 1;
        float rotation[4] = { 0, 0, 0, 1 }; // quaternion x, y, z, w
        float translation[3] = { 0, 0, 0 };
    };

    struct Camera {
        float position[3] = { 0, 0, 1 };
        float target[3] = { 0, 0, 0 };
        float up[3] = { 0, 1, 0 };
        float fieldOfViewDegrees = 60;
    };

    struct Lighting {
        bool unlit = false; // draw the diffuse colour as it is
        // Directional lights, each shining from its position towards the origin.
        std::vector<std::array<float, 3>> lightPositions;
        float lightStrength = 0; // scale of the Lambert term of each light
        float ambient = 0; // light that reaches every surface alike
    };

    // The sample buffers of one frame size, kept between frames of that size.
    struct FrameBuffer {
        int side = 0;
        std::vector<float> color; // premultiplied linear RGBA per sample
        std::vector<float> depth; // 1 / distance per sample, 0 where nothing was drawn
    };

    static constexpr int samplesPerSide = 2;

    // Renders into `buffer` (resized for `side` when needed) and returns the frame as 8-bit
    // RGBA with premultiplied alpha.
    static QImage render(const usd::VehicleModel& model, const Pose& pose, const Camera& camera,
        const Lighting& lighting, int side, FrameBuffer& buffer);
};

} // namespace wl
