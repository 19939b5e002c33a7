/*
 * Draws a textured triangle model into a square image in software. A frame object derives the
 * camera basis and clears the caller's buffer, then draws opaque triangles followed by see-through
 * ones, and finally averages blocks of samples into pixels. Each triangle is posed in world space,
 * moved to camera space, clipped at the near plane, projected and filled sample by sample with a
 * depth test. Colours stay linear and premultiplied by alpha in the buffer; sRGB encoding happens
 * only in the final averaging step. The buffer is the state these stages share, so their order
 * matters.
 */
#include "vehicles/ModelRasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace wl {

namespace {

using usd::ModelMaterial;
using usd::ModelTexture;
using usd::VehicleModel;

struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

Vec3 operator-(Vec3 a, Vec3 b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

float dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 cross(Vec3 a, Vec3 b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

// Gives the zero vector for zero or NaN length instead of dividing by it. The camera setup tests
// for that result to detect a degenerate direction, and a zero normal receives ambient light only.
Vec3 normalized(Vec3 v)
{
    float length = std::sqrt(dot(v, v));
    if (!(length > 0))
        return { 0, 0, 0 };
    return { v.x / length, v.y / length, v.z / length };
}

// A corner after the camera transform: its camera-space position and attributes.
struct CameraVertex {
    float x = 0;
    float y = 0;
    float z = 0; // distance along the viewing direction
    Vec3 normal;
    float u = 0;
    float v = 0;
};

// A projected corner, in samples rather than final pixels, with sy growing downwards. invZ is
// larger the nearer the corner is.
struct ScreenVertex {
    float sx = 0;
    float sy = 0;
    float invZ = 0;
    // Attributes divided by z, so that they interpolate linearly across the screen.
    float nx = 0;
    float ny = 0;
    float nz = 0;
    float u = 0;
    float v = 0;
};

// Corners nearer than this are clipped away, which keeps the division by z away from zero and from
// points behind the camera.
constexpr float nearPlane = 0.01f;

// Table of the sRGB encoding curve, built on the first call and reused afterwards. It has 4097
// entries so that both 0 and 1 fall exactly on one: linear 0.5 is entry 2048 and encodes to about
// 0.735.
const std::array<float, 4097>& linearToSrgb()
{
    static const std::array<float, 4097> table = [] {
        std::array<float, 4097> values {};
        for (int i = 0; i <= 4096; ++i) {
            double c = i / 4096.0;
            values[size_t(i)] = float(c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055);
        }
        return values;
    }();
    return table;
}

// Bilinear lookup in one mipmap level, with the texture repeating in both directions. The level
// must exist and hold four floats per texel.
void sampleTexture(const ModelTexture& texture, int level, float u, float v, float out[4])
{
    const ModelTexture::Level& mip = texture.levels[size_t(level)];
    // Texture coordinates start at the bottom left; image rows at the top.
    float x = u * float(mip.width) - 0.5f;
    float y = (1.0f - v) * float(mip.height) - 0.5f;
    float fx = std::floor(x);
    float fy = std::floor(y);
    float ax = x - fx;
    float ay = y - fy;
    // Brings an index into 0 to size - 1. For size 4, -1 leaves a remainder of -1 and becomes 3.
    // Non-finite values become 0, so that the texel index stays in range.
    auto wrap = [](float value, int size) {
        if (!std::isfinite(value))
            return 0;
        double m = std::fmod(double(value), double(size));
        if (m < 0)
            m += size;
        int i = int(m);
        return i >= size ? 0 : i;
    };
    int x0 = wrap(fx, mip.width);
    int y0 = wrap(fy, mip.height);
    int x1 = x0 + 1 == mip.width ? 0 : x0 + 1;
    int y1 = y0 + 1 == mip.height ? 0 : y0 + 1;
    const float* t00 = &mip.texels[(size_t(y0) * size_t(mip.width) + size_t(x0)) * 4];
    const float* t10 = &mip.texels[(size_t(y0) * size_t(mip.width) + size_t(x1)) * 4];
    const float* t01 = &mip.texels[(size_t(y1) * size_t(mip.width) + size_t(x0)) * 4];
    const float* t11 = &mip.texels[(size_t(y1) * size_t(mip.width) + size_t(x1)) * 4];
    for (int c = 0; c < 4; ++c) {
        float top = t00[c] + (t10[c] - t00[c]) * ax;
        float bottom = t01[c] + (t11[c] - t01[c]) * ax;
        out[c] = top + (bottom - top) * ay;
    }
}

// One rendering into one buffer: construct, draw, then resolve. Model, lighting and buffer are
// held by reference and must outlive the object; pose and camera are used up in the constructor.
class Frame {
public:
    Frame(const VehicleModel& model, const ModelRasterizer::Pose& pose, const ModelRasterizer::Camera& camera,
        const ModelRasterizer::Lighting& lighting, int side, ModelRasterizer::FrameBuffer& buffer)
        : m_model(model)
        , m_lighting(lighting)
        , m_buffer(buffer)
        , m_size(side * ModelRasterizer::samplesPerSide)
    {
        // The components come in the order x, y, z, w. The matrix is a pure rotation only for a
        // quaternion of unit length, as nothing normalizes it here.
        const float* q = pose.rotation;
        float x = q[0], y = q[1], z = q[2], w = q[3];
        // Rotation matrix (column vectors) of the unit quaternion.
        m_rotation[0] = 1 - 2 * (y * y + z * z);
        m_rotation[1] = 2 * (x * y - w * z);
        m_rotation[2] = 2 * (x * z + w * y);
        m_rotation[3] = 2 * (x * y + w * z);
        m_rotation[4] = 1 - 2 * (x * x + z * z);
        m_rotation[5] = 2 * (y * z - w * x);
        m_rotation[6] = 2 * (x * z - w * y);
        m_rotation[7] = 2 * (y * z + w * x);
        m_rotation[8] = 1 - 2 * (x * x + y * y);
        m_scale = pose.scale;
        m_translation = { pose.translation[0], pose.translation[1], pose.translation[2] };

        m_eye = { camera.position[0], camera.position[1], camera.position[2] };
        Vec3 target { camera.target[0], camera.target[1], camera.target[2] };
        Vec3 up { camera.up[0], camera.up[1], camera.up[2] };
        m_forward = normalized(target - m_eye);
        m_right = normalized(cross(m_forward, up));
        if (dot(m_right, m_right) == 0) {
            // Looking along the up vector (straight down): the top of the frame is -Z, the
            // direction a camera tilted down from the front converges to.
            m_right = normalized(cross(m_forward, Vec3 { 0, 0, -1 }));
            if (dot(m_right, m_right) == 0)
                m_right = { 1, 0, 0 };
        }
        // Recomputed rather than taken from the camera, whose up vector need not be perpendicular
        // to the view. If position and target coincide, the forward vector is zero, every corner
        // gets depth 0 and clipping removes the whole model.
        m_up = cross(m_right, m_forward);
        // Scales x/z so that half the field of view reaches the frame's edge: at 90 degrees the
        // factor is about 1, and a point with x = z lands on the right border.
        m_focal = 1.0f / std::tan(camera.fieldOfViewDegrees * 0.5f * 3.14159265f / 180.0f);
        // Positions are reduced to directions from the world origin, so a light's distance has no
        // effect and a surface's place does not change its angle to the light.
        for (const auto& position : lighting.lightPositions)
            m_toLights.push_back(normalized(Vec3 { position[0], position[1], position[2] }));

        const size_t samples = size_t(m_size) * size_t(m_size);
        m_buffer.side = side;
        // Clears whatever an earlier frame left. Depth holds 1/z, so 0 stands for infinitely far
        // and any visible surface passes the first test.
        m_buffer.color.assign(samples * 4, 0.0f);
        m_buffer.depth.assign(samples, 0.0f);
    }

    void draw()
    {
        const size_t triangles = m_model.triangleCount();
        // Opaque surfaces first; see-through ones are blended over them afterwards, in the
        // model's order, without hiding what lies behind them.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t t = 0; t < triangles; ++t) {
                int materialIndex = m_model.triangleMaterials[t];
                const ModelMaterial& material = m_model.materials[size_t(materialIndex)];
                bool seeThrough = material.opacity < 1.0f || material.opacityFromTexture;
                // Pass 0 takes the opaque materials and pass 1 the rest, so each triangle is drawn
                // in exactly one pass.
                if (seeThrough != (pass == 1))
                    continue;
                drawTriangle(t, material);
            }
        }
    }

    // Averages each block of samples into one pixel and encodes it. Edge smoothing comes from this
    // step, because samples that no triangle reached add zero colour and zero alpha.
    QImage resolve() const
    {
        const int side = m_buffer.side;
        QImage image(side, side, QImage::Format_RGBA8888_Premultiplied);
        // Qt returns a null image for a zero side or when the pixels cannot be allocated; there
        // are no scan lines to fill then.
        if (image.isNull())
            return image;
        const auto& toSrgb = linearToSrgb();
        const float weight = 1.0f / float(ModelRasterizer::samplesPerSide * ModelRasterizer::samplesPerSide);
        for (int y = 0; y < side; ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < side; ++x) {
                float sum[4] = { 0, 0, 0, 0 };
                for (int sy = 0; sy < ModelRasterizer::samplesPerSide; ++sy) {
                    const float* sample
                        = &m_buffer.color[(size_t(y * ModelRasterizer::samplesPerSide + sy) * size_t(m_size)
                                              + size_t(x * ModelRasterizer::samplesPerSide))
                            * 4];
                    for (int sx = 0; sx < ModelRasterizer::samplesPerSide; ++sx) {
                        for (int c = 0; c < 4; ++c)
                            sum[c] += sample[sx * 4 + c];
                    }
                }
                float alpha = std::clamp(sum[3] * weight, 0.0f, 1.0f);
                uchar* out = row + x * 4;
                int alphaByte = int(alpha * 255.0f + 0.5f);
                // Leaves before the division by alpha below, which could otherwise be a division
                // by zero.
                if (alphaByte == 0) {
                    out[0] = out[1] = out[2] = out[3] = 0;
                    continue;
                }
                for (int c = 0; c < 3; ++c) {
                    // The sRGB curve is not linear, so it must be applied to the colour without
                    // its alpha; the encoded value is then multiplied by alpha again. White at
                    // alpha 0.5 has premultiplied 0.5, straight 1, alpha byte 128 and output 128.
                    // Clamping catches light sums above 1 and keeps the table index within 4096.
                    float straight = std::clamp(sum[c] * weight / alpha, 0.0f, 1.0f);
                    float encoded = toSrgb[size_t(straight * 4096.0f + 0.5f)];
                    int value = int(encoded * float(alphaByte) + 0.5f);
                    // A premultiplied channel may not exceed its alpha.
                    out[c] = uchar(std::min(value, alphaByte));
                }
                out[3] = uchar(alphaByte);
            }
        }
        return image;
    }

private:
    // Model to world space. Scale comes first, then rotation, then translation, so the translation
    // is in world units and is neither scaled nor turned.
    Vec3 posed(const float* p) const
    {
        float x = p[0] * m_scale, y = p[1] * m_scale, z = p[2] * m_scale;
        return { m_rotation[0] * x + m_rotation[1] * y + m_rotation[2] * z + m_translation.x,
            m_rotation[3] * x + m_rotation[4] * y + m_rotation[5] * z + m_translation.y,
            m_rotation[6] * x + m_rotation[7] * y + m_rotation[8] * z + m_translation.z };
    }

    // Normals are only rotated: translation does not apply to directions, and the uniform scale
    // would change just their length, which is normalized per sample.
    Vec3 turned(const float* n) const
    {
        return { m_rotation[0] * n[0] + m_rotation[1] * n[1] + m_rotation[2] * n[2],
            m_rotation[3] * n[0] + m_rotation[4] * n[1] + m_rotation[5] * n[2],
            m_rotation[6] * n[0] + m_rotation[7] * n[1] + m_rotation[8] * n[2] };
    }

    void drawTriangle(size_t t, const ModelMaterial& material)
    {
        Vec3 world[3];
        CameraVertex corners[3];
        for (int k = 0; k < 3; ++k) {
            // Triangles are stored unindexed, with three corners of their own. Corner 1 of
            // triangle 2 is corner 7, whose position starts at float 21 and whose texture
            // coordinates start at float 14.
            size_t corner = t * 3 + size_t(k);
            world[k] = posed(&m_model.positions[corner * 3]);
            Vec3 d = world[k] - m_eye;
            corners[k].x = dot(d, m_right);
            corners[k].y = dot(d, m_up);
            corners[k].z = dot(d, m_forward);
            corners[k].normal = turned(&m_model.normals[corner * 3]);
            corners[k].u = m_model.uvs[corner * 2];
            corners[k].v = m_model.uvs[corner * 2 + 1];
        }
        // Surfaces are drawn from both sides; a side turned away from the camera is lit as
        // the side facing it.
        Vec3 geometric = cross(world[1] - world[0], world[2] - world[0]);
        // The test uses the corner order, not the stored normals, so corners counter-clockwise as
        // seen from the camera count as the front.
        bool facesCamera = dot(geometric, m_eye - world[0]) >= 0;
        if (!facesCamera) {
            for (auto& c : corners)
                c.normal = { -c.normal.x, -c.normal.y, -c.normal.z };
        }

        // Clip against the near plane: the polygon keeps at most four corners.
        CameraVertex polygon[4];
        int count = 0;
        for (int k = 0; k < 3; ++k) {
            const CameraVertex& a = corners[k];
            const CameraVertex& b = corners[(k + 1) % 3];
            bool aIn = a.z >= nearPlane;
            bool bIn = b.z >= nearPlane;
            if (aIn)
                polygon[count++] = a;
            if (aIn != bIn) {
                // Where the edge crosses the plane: from z = 0.51 to z = -0.49, s is -0.5 / -1 =
                // 0.5. One end is inside and the other outside, so the divisor is not zero.
                // Attributes can be mixed linearly here because the division by z has not happened
                // yet.
                float s = (nearPlane - a.z) / (b.z - a.z);
                CameraVertex c;
                c.x = a.x + (b.x - a.x) * s;
                c.y = a.y + (b.y - a.y) * s;
                c.z = nearPlane;
                c.normal = { a.normal.x + (b.normal.x - a.normal.x) * s, a.normal.y + (b.normal.y - a.normal.y) * s,
                    a.normal.z + (b.normal.z - a.normal.z) * s };
                c.u = a.u + (b.u - a.u) * s;
                c.v = a.v + (b.v - a.v) * s;
                polygon[count++] = c;
            }
        }
        // No corner lay in front of the near plane.
        if (count < 3)
            return;
        ScreenVertex screen[4];
        const float half = float(m_size) * 0.5f;
        for (int k = 0; k < count; ++k) {
            const CameraVertex& c = polygon[k];
            float invZ = 1.0f / c.z;
            screen[k].sx = half + c.x * invZ * m_focal * half;
            screen[k].sy = half - c.y * invZ * m_focal * half;
            screen[k].invZ = invZ;
            screen[k].nx = c.normal.x * invZ;
            screen[k].ny = c.normal.y * invZ;
            screen[k].nz = c.normal.z * invZ;
            screen[k].u = c.u * invZ;
            screen[k].v = c.v * invZ;
        }
        // Uses the unclipped corners, so both halves of a clipped quadrilateral share one level.
        int level = mipLevel(material, corners);
        rasterize(screen[0], screen[1], screen[2], material, level);
        // The clipped polygon is convex and is split along the diagonal from corner 0 to corner 2.
        // The tie rule in rasterize keeps samples exactly on that diagonal from being drawn by
        // both halves.
        if (count == 4)
            rasterize(screen[0], screen[2], screen[3], material, level);
    }

    // One mipmap level per triangle, from the texels it covers against the samples it covers.
    int mipLevel(const ModelMaterial& material, const CameraVertex* corners) const
    {
        if (material.texture < 0)
            return 0;
        const ModelTexture& texture = m_model.textures[size_t(material.texture)];
        const auto& base = texture.levels.front();
        // Twice the triangle's area in base-level texels. The screen area is doubled likewise, so
        // the factor cancels in the ratio.
        float uvArea = std::fabs((corners[1].u - corners[0].u) * (corners[2].v - corners[0].v)
                           - (corners[2].u - corners[0].u) * (corners[1].v - corners[0].v))
            * float(base.width) * float(base.height);
        float screenArea = 0;
        // A corner at or behind the near plane has no usable projection; the area then stays 0 and
        // the sharpest level is chosen.
        if (corners[0].z > nearPlane && corners[1].z > nearPlane && corners[2].z > nearPlane) {
            float scale = m_focal * float(m_size) * 0.5f;
            float x[3], y[3];
            for (int k = 0; k < 3; ++k) {
                x[k] = corners[k].x / corners[k].z * scale;
                y[k] = corners[k].y / corners[k].z * scale;
            }
            screenArea = std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]));
        }
        if (!(screenArea > 0) || !(uvArea > 0))
            return 0;
        // Half the logarithm turns an area ratio into a step count per axis: 16 texels per sample
        // give 0.5 * 4 = level 2. Magnified textures give a negative value, clamped to 0.
        float lod = 0.5f * std::log2(uvArea / screenArea);
        int level = int(std::floor(lod + 0.5f));
        return std::clamp(level, 0, int(texture.levels.size()) - 1);
    }

    // Decides which of two triangles owns a sample lying exactly on their shared edge. The
    // neighbour runs along that edge in the opposite direction, so only one of them sees it as top
    // or left; a see-through surface is thus not blended twice there.
    static bool isTopLeft(float ax, float ay, float bx, float by)
    {
        // For the clockwise-on-screen order used below (y grows downwards).
        return (ay == by && bx > ax) || by < ay;
    }

    void rasterize(ScreenVertex a, ScreenVertex b, ScreenVertex c, const ModelMaterial& material, int level)
    {
        float area = (b.sx - a.sx) * (c.sy - a.sy) - (b.sy - a.sy) * (c.sx - a.sx);
        // Rejects zero, NaN and infinite areas before the reciprocal is taken below.
        if (!(std::fabs(area) > 0) || !std::isfinite(area))
            return;
        // Swapping two corners makes the order clockwise on screen, which the edge functions and
        // the tie rule require.
        if (area < 0) {
            std::swap(b, c);
            area = -area;
        }
        float minX = std::min({ a.sx, b.sx, c.sx });
        float maxX = std::max({ a.sx, b.sx, c.sx });
        float minY = std::min({ a.sy, b.sy, c.sy });
        float maxY = std::max({ a.sy, b.sy, c.sy });
        if (maxX < 0 || maxY < 0 || minX > float(m_size) || minY > float(m_size))
            return;
        // The bounding box is cut to the frame, which keeps the buffer index in range.
        int x0 = std::max(0, int(std::floor(minX)));
        int x1 = std::min(m_size - 1, int(std::ceil(maxX)));
        int y0 = std::max(0, int(std::floor(minY)));
        int y1 = std::min(m_size - 1, int(std::ceil(maxY)));
        const float invArea = 1.0f / area;
        const bool seeThrough = material.opacity < 1.0f || material.opacityFromTexture;
        const ModelTexture* texture = material.texture >= 0 ? &m_model.textures[size_t(material.texture)] : nullptr;
        // Edge k is opposite corner k; its function is positive inside.
        const ScreenVertex* v[3] = { &a, &b, &c };
        float ex[3], ey[3];
        bool topLeft[3];
        for (int k = 0; k < 3; ++k) {
            const ScreenVertex& p = *v[(k + 1) % 3];
            const ScreenVertex& q = *v[(k + 2) % 3];
            ex[k] = q.sx - p.sx;
            ey[k] = q.sy - p.sy;
            topLeft[k] = isTopLeft(p.sx, p.sy, q.sx, q.sy);
        }
        for (int y = y0; y <= y1; ++y) {
            const float py = float(y) + 0.5f;
            for (int x = x0; x <= x1; ++x) {
                const float px = float(x) + 0.5f;
                float w[3];
                bool inside = true;
                for (int k = 0; k < 3; ++k) {
                    const ScreenVertex& p = *v[(k + 1) % 3];
                    // Twice the area of the triangle formed by this edge and the sample centre.
                    // For corners (0,0), (4,0), (0,4) the area is 16, and the sample at (0.5,0.5)
                    // gets 12, 2 and 2, hence weights 0.75, 0.125 and 0.125.
                    w[k] = ex[k] * (py - p.sy) - ey[k] * (px - p.sx);
                    if (w[k] < 0 || (w[k] == 0 && !topLeft[k])) {
                        inside = false;
                        break;
                    }
                }
                if (!inside)
                    continue;
                float l0 = w[0] * invArea, l1 = w[1] * invArea, l2 = w[2] * invArea;
                float invZ = l0 * a.invZ + l1 * b.invZ + l2 * c.invZ;
                size_t index = size_t(y) * size_t(m_size) + size_t(x);
                // Nearer means larger 1/z. At equal depth the surface already stored stays, so the
                // model's order decides between coinciding opaque triangles.
                if (!(invZ > m_buffer.depth[index]))
                    continue;
                // Undoes the division by z made at projection, for correct perspective. Halfway on
                // screen between z = 1, u = 0 and z = 3, u = 1, invZ is 2/3 and u/z is 1/6, so u
                // is 0.25, not 0.5.
                float z = 1.0f / invZ;
                Vec3 normal = normalized(Vec3 { (l0 * a.nx + l1 * b.nx + l2 * c.nx) * z,
                    (l0 * a.ny + l1 * b.ny + l2 * c.ny) * z, (l0 * a.nz + l1 * b.nz + l2 * c.nz) * z });
                float rgba[4] = { material.diffuse[0], material.diffuse[1], material.diffuse[2], material.opacity };
                if (texture) {
                    float u = (l0 * a.u + l1 * b.u + l2 * c.u) * z;
                    float t = (l0 * a.v + l1 * b.v + l2 * c.v) * z;
                    float texel[4];
                    sampleTexture(*texture, level, u, t, texel);
                    // The texture replaces the diffuse colour instead of tinting it; the
                    // material's opacity stays unless the texture supplies it.
                    rgba[0] = texel[0];
                    rgba[1] = texel[1];
                    rgba[2] = texel[2];
                    if (material.opacityFromTexture)
                        rgba[3] = texel[3];
                }
                float shade = 1.0f;
                if (!m_lighting.unlit) {
                    shade = m_lighting.ambient;
                    // A light behind the surface adds nothing rather than darkening it. The sum
                    // may pass 1 and is clamped only in resolve().
                    for (const Vec3& toLight : m_toLights)
                        shade += m_lighting.lightStrength * std::max(0.0f, dot(normal, toLight));
                }
                float* out = &m_buffer.color[index * 4];
                if (!seeThrough) {
                    out[0] = rgba[0] * shade;
                    out[1] = rgba[1] * shade;
                    out[2] = rgba[2] * shade;
                    out[3] = 1.0f;
                    // Only opaque surfaces record depth. See-through ones are hidden by nearer
                    // opaque surfaces but not by one another, so their drawing order shows in the
                    // result.
                    m_buffer.depth[index] = invZ;
                } else {
                    float alpha = std::clamp(rgba[3], 0.0f, 1.0f);
                    float keep = 1.0f - alpha;
                    // Blends over what is there, in premultiplied form: alpha 0.5 over an empty
                    // sample leaves 0.5, and over an opaque one 0.5 + 1 * 0.5 = 1.
                    out[0] = rgba[0] * shade * alpha + out[0] * keep;
                    out[1] = rgba[1] * shade * alpha + out[1] * keep;
                    out[2] = rgba[2] * shade * alpha + out[2] * keep;
                    out[3] = alpha + out[3] * keep;
                }
            }
        }
    }

    const VehicleModel& m_model;
    const ModelRasterizer::Lighting& m_lighting;
    ModelRasterizer::FrameBuffer& m_buffer;
    // Side of the supersampled frame; screen coordinates and buffer indices are counted in these
    // samples.
    const int m_size;
    // Row by row, applied to column vectors.
    float m_rotation[9] {};
    float m_scale = 1;
    Vec3 m_translation;
    Vec3 m_eye;
    Vec3 m_forward;
    Vec3 m_right;
    Vec3 m_up;
    std::vector<Vec3> m_toLights;
    float m_focal = 1;
};

} // namespace

// The buffer is resized and cleared for each call, so it can be passed again for the next frame,
// but two renderings must not use it at the same time. The returned image has its own pixels and
// does not depend on the buffer.
QImage ModelRasterizer::render(const usd::VehicleModel& model, const Pose& pose, const Camera& camera,
    const Lighting& lighting, int side, FrameBuffer& buffer)
{
    Frame frame(model, pose, camera, lighting, side, buffer);
    frame.draw();
    return frame.resolve();
}

} // namespace wl
