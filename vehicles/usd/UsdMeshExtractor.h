#pragma once

#include "vehicles/usd/UsdLayer.h"
#include "vehicles/usd/VehicleModel.h"

#include <QByteArray>

#include <array>

#include <functional>
#include <optional>
#include <string>

namespace wl::usd {

// Turns a layer into the triangles the renderer draws: each active Mesh prim with the
// transforms of its ancestors and itself ("xformOpOrder": translate, scale, rotate in any
// axis order, orient, transform, with "!invert!" and "!resetXformStack!"), its polygons split
// into fans, its normals and "st" coordinates by their interpolation (and index arrays), its
// GeomSubset and bound materials resolved to a UsdPreviewSurface's diffuse colour or texture
// and opacity. Textures are fetched through `resolveAsset`. Faces that name a missing point
// are a fault of the file: throws UsdReadError.
class UsdMeshExtractor {
public:
    using AssetResolver = std::function<std::optional<QByteArray>(const std::string& assetPath)>;

    static VehicleModel extract(const UsdLayer& layer, const AssetResolver& resolveAsset);

    // Every triangle costs about 100 bytes in the model (three corners with position, normal
    // and texture coordinate), and a few bytes of a file can describe one (a polygon of many
    // corners); a model with more than this is refused, as no icon of a few hundred pixels
    // needs it.
    static constexpr size_t maxTriangles = 1'000'000;

    // A 4 × 4 matrix, row by row, acting on row vectors (p' = p · M), as the layers store it.
    using Matrix = std::array<double, 16>;
    // The local transform of one prim from its transform operations; identity without any.
    // `resetsStack` is set when the prim ignores its ancestors' transforms.
    static Matrix localTransform(const UsdPrim& prim, bool* resetsStack = nullptr);
};

} // namespace wl::usd
