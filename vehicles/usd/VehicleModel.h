#pragma once

#include <string>
#include <vector>

namespace wl::usd {

// A texture ready for drawing: linear-light RGBA with straight alpha, four floats per texel,
// with its chain of mipmap levels (each half the size of the one before, down to 1 × 1).
struct ModelTexture {
    struct Level {
        int width = 0;
        int height = 0;
        std::vector<float> texels;
    };
    std::vector<Level> levels;
};

// The look of a surface: a diffuse colour (linear) or texture, and an opacity.
struct ModelMaterial {
    std::string path; // the material prim, empty for the fallback
    float diffuse[3] = { 0.18f, 0.18f, 0.18f };
    float opacity = 1.0f;
    int texture = -1; // index into VehicleModel::textures
    bool opacityFromTexture = false;
};

// A model turned into triangles in the model's own (world) coordinates, as the renderer
// draws it: three corners per triangle, each with a position, a normal and a texture
// coordinate, and a material per triangle.
struct VehicleModel {
    std::vector<float> positions; // x, y, z per corner
    std::vector<float> normals; // x, y, z per corner, unit length
    std::vector<float> uvs; // s, t per corner (0, 0 where the mesh has none)
    std::vector<int> triangleMaterials;
    std::vector<ModelMaterial> materials;
    std::vector<ModelTexture> textures;
    char upAxis = 'Y';

    size_t triangleCount() const { return triangleMaterials.size(); }

    // The axis-aligned box around every point drawn; all zero for a model without triangles.
    struct Bounds {
        float center[3] = { 0, 0, 0 };
        float extents[3] = { 0, 0, 0 };
    };
    Bounds bounds() const;
};

} // namespace wl::usd
