/*
 * Flattens a prim tree into one triangle list in world space, with its materials and textures. The
 * walk goes down from the root's children, carrying the accumulated transform and the inherited
 * material binding; at a Mesh prim it checks the arrays, resolves the materials and appends
 * triangles to the shared model. Matrices are row-major and act on row vectors, so a child's
 * matrix stands to the left of its parent's. Materials and textures are built at first use and
 * then shared by index. Inconsistent or oversized meshes throw UsdReadError, while an unreadable
 * texture causes a warning.
 */
#include "vehicles/usd/UsdMeshExtractor.h"

#include "vehicles/usd/TextureDecoder.h"
#include "vehicles/usd/UsdReadError.h"

#include <QDebug>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <map>

namespace wl::usd {

namespace {

Q_LOGGING_CATEGORY(lcVehicleModelRenderer, "Wanderloom.VehicleModelRenderer")

using Matrix = UsdMeshExtractor::Matrix;

// Row-major: elements 12 to 14, the start of the last row, hold the translation.
constexpr Matrix identity { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
constexpr double degrees = 3.14159265358979323846 / 180.0;

// Makes room for `more` elements, growing at least twofold so that many small meshes in a row
// still cost amortised constant time each.
template <typename T>
void reserveMore(std::vector<T>& values, size_t more)
{
    // With 90 values in a capacity of 100, asking for 20 more reserves 200, not 110. Reserving the
    // exact need for one mesh after another could copy the whole array each time.
    const size_t needed = values.size() + more;
    if (needed > values.capacity())
        values.reserve(std::max(needed, values.capacity() * 2));
}

// With row vectors the product applies a first and b second, so the order of the arguments
// matters.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix out {};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[size_t(r * 4 + k)] * b[size_t(k * 4 + c)];
            out[size_t(r * 4 + c)] = sum;
        }
    }
    return out;
}

// General inverse by cofactors; a singular matrix gives the identity (the operation is then
// dropped rather than the model).
Matrix inverse(const Matrix& m)
{
    // Until the division at the end, inv holds the adjugate: the signed cofactors of m, already
    // transposed.
    Matrix inv {};
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14]
        + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14]
        - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13]
        + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13]
        - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14]
        - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14]
        + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13]
        - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13]
        + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7]
        - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14]
        - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13]
        + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13]
        - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7]
        + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7]
        - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7]
        + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6]
        - m[8] * m[2] * m[5];
    // Expanding along the first row of m reuses four cofactors from above. The test is for exactly
    // zero, as a scale of 0 on one axis gives; a matrix that is merely close to singular is still
    // inverted.
    double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0 || !std::isfinite(det))
        return identity;
    for (double& v : inv)
        v /= det;
    return inv;
}

Matrix rotationAbout(int axis, double angleDegrees)
{
    double c = std::cos(angleDegrees * degrees);
    double s = std::sin(angleDegrees * degrees);
    Matrix m = identity;
    // The two other axes in cyclic order. For Z (axis 2), a is X and b is Y, so at 90 degrees the
    // point (1, 0, 0) goes to (0, 1, 0).
    int a = (axis + 1) % 3;
    int b = (axis + 2) % 3;
    // Row-vector convention: the a axis turns towards the b axis.
    m[size_t(a * 4 + a)] = c;
    m[size_t(a * 4 + b)] = s;
    m[size_t(b * 4 + a)] = -s;
    m[size_t(b * 4 + b)] = c;
    return m;
}

// Scales the quaternion to unit length first, because the formulas below would otherwise add a
// scale to the rotation. One of length zero, or with a part that is not finite, counts as no
// rotation.
Matrix fromQuaternion(double w, double x, double y, double z)
{
    double length = std::sqrt(w * w + x * x + y * y + z * z);
    if (length == 0 || !std::isfinite(length))
        return identity;
    w /= length;
    x /= length;
    y /= length;
    z /= length;
    Matrix m = identity;
    // The transpose of the column-vector rotation matrix, as rows act on row vectors.
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y + w * z);
    m[2] = 2 * (x * z - w * y);
    m[4] = 2 * (x * y - w * z);
    m[5] = 1 - 2 * (x * x + z * z);
    m[6] = 2 * (y * z + w * x);
    m[8] = 2 * (x * z + w * y);
    m[9] = 2 * (y * z - w * x);
    m[10] = 1 - 2 * (x * x + y * y);
    return m;
}

// Builds the matrix of a single transform operation, or nothing for an unknown kind or a value of
// the wrong shape, which localTransform then skips. The name has to begin with "xformOp:", since
// its first 8 characters are cut off unchecked: "xformOp:translate:pivot" gives the kind
// "translate".
std::optional<Matrix> operationMatrix(const std::string& opName, const UsdValue& value)
{
    // "xformOp:<kind>[:<suffix>]"
    std::string kind = opName.substr(8);
    kind = kind.substr(0, kind.find(':'));
    const auto& n = value.numbers;
    if (!value.isNumber() || value.isArray)
        return std::nullopt;
    if (kind == "translate" && n.size() == 3) {
        Matrix m = identity;
        m[12] = n[0];
        m[13] = n[1];
        m[14] = n[2];
        return m;
    }
    if (kind == "scale" && (n.size() == 3 || n.size() == 1)) {
        Matrix m = identity;
        m[0] = n[0];
        m[5] = n.size() == 3 ? n[1] : n[0];
        m[10] = n.size() == 3 ? n[2] : n[0];
        return m;
    }
    // Character 6 is the axis letter, so 'X', 'Y' and 'Z' become 0, 1 and 2.
    if ((kind == "rotateX" || kind == "rotateY" || kind == "rotateZ") && n.size() == 1)
        return rotationAbout(kind[6] - 'X', n[0]);
    if (kind.size() == 9 && kind.rfind("rotate", 0) == 0 && n.size() == 3) {
        // "rotateXYZ": turn about X first, then Y, then Z.
        Matrix m = identity;
        for (int i = 0; i < 3; ++i) {
            int axis = kind[size_t(6 + i)] - 'X';
            if (axis < 0 || axis > 2)
                return std::nullopt;
            // The angle is picked by axis, not by its place in the name: "rotateZYX" with (10, 20,
            // 30) turns 30 degrees about Z, then 20 about Y, then 10 about X. Each new rotation
            // goes on the right because it acts after the earlier ones.
            m = multiply(m, rotationAbout(axis, n[size_t(axis)]));
        }
        return m;
    }
    if (kind == "orient" && n.size() == 4)
        return fromQuaternion(n[0], n[1], n[2], n[3]);
    if (kind == "transform" && n.size() == 16) {
        Matrix m;
        // The 16 numbers are taken over in their order, as rows with the translation in the last
        // one, which is the layout used here.
        std::copy(n.begin(), n.end(), m.begin());
        return m;
    }
    return std::nullopt;
}

// The fourth column of the matrix is not read, so a projective part has no effect and no division
// by w takes place.
std::array<double, 3> transformPoint(const Matrix& m, double x, double y, double z)
{
    return { x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
        x * m[2] + y * m[6] + z * m[10] + m[14] };
}

// A vector without a usable length becomes zero instead of filling the result with NaN.
std::array<double, 3> normalize(std::array<double, 3> v)
{
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0 || !std::isfinite(length))
        return { 0, 0, 0 };
    return { v[0] / length, v[1] / length, v[2] / length };
}

// A primvar (or plain attribute) with its interpolation and optional index array, checked
// against the sizes the mesh gives for each interpolation.
struct Primvar {
    // Both pointers refer to arrays inside the layer's properties, so a Primvar must not outlive
    // the layer. A null values means the mesh has no such data; a null indices means the values
    // are used directly.
    const std::vector<double>* values = nullptr;
    const std::vector<double>* indices = nullptr;
    std::string interpolation;
    int tupleSize = 0;

    bool present() const { return values != nullptr; }

    // The element for a face, a corner (face-varying position) and a point.
    std::optional<size_t> element(size_t face, size_t corner, size_t point) const
    {
        // An interpolation other than the three named ones, "vertex" and "varying" among them, is
        // looked up by point.
        size_t position = interpolation == "faceVarying" ? corner
            : interpolation == "uniform"                 ? face
            : interpolation == "constant"                ? 0
                                                         : point;
        // The index array adds one more step: with indices 0, 0, 1, 1, 2, 2, position 5 leads to
        // element 2.
        if (indices) {
            if (position >= indices->size())
                return std::nullopt;
            double index = (*indices)[position];
            if (index < 0)
                return std::nullopt;
            position = size_t(index);
        }
        // The whole tuple has to fit: element 2 of a pair needs at least 6 numbers. Arrays that
        // are too short thus give nothing for that corner instead of a read past their end.
        if ((position + 1) * size_t(tupleSize) > values->size())
            return std::nullopt;
        return position;
    }
};

// Returns a Primvar that is not present when the property is missing, not numeric or of another
// tuple size, so callers can go on to the next candidate name.
Primvar findPrimvar(
    const UsdPrim& prim, const std::string& name, int tupleSize, const std::string& defaultInterpolation)
{
    Primvar primvar;
    const UsdProperty* property = prim.property(name);
    if (!property || !property->hasValue || !property->value.isNumber() || property->value.tupleSize != tupleSize)
        return primvar;
    primvar.values = &property->value.numbers;
    primvar.tupleSize = tupleSize;
    primvar.interpolation = property->interpolation.empty() ? defaultInterpolation : property->interpolation;
    const UsdProperty* indices = prim.property(name + ":indices");
    // An empty index array is treated as if there were none; otherwise each lookup would fail its
    // range check.
    if (indices && indices->hasValue && indices->value.isNumber() && !indices->value.numbers.empty())
        primvar.indices = &indices->value.numbers;
    return primvar;
}

class Extractor {
public:
    Extractor(const UsdLayer& layer, const UsdMeshExtractor::AssetResolver& resolve)
        : m_layer(layer)
        , m_resolve(resolve)
    {
        // The layer and the resolver are kept by reference, so both have to live until run has
        // returned.
        m_model.upAxis = layer.upAxis;
        // Material 0 is what a mesh without a bound material shows.
        m_model.materials.push_back(ModelMaterial {});
    }

    // Starts below the root, whose own properties are not read. The model is moved out at the end,
    // so an Extractor is good for a single run.
    VehicleModel run()
    {
        for (const auto& child : m_layer.root.children)
            walk(*child, identity, std::string(), 0);
        return std::move(m_model);
    }

private:
    static std::string bindingOf(const UsdPrim& prim)
    {
        const UsdProperty* binding = prim.property("material:binding");
        return binding && !binding->targets.empty() ? binding->targets.front() : std::string();
    }

    // Visits a prim before its children. A prim's own binding replaces the inherited one for
    // itself and everything below it, so the nearest binding wins.
    void walk(const UsdPrim& prim, const Matrix& parent, std::string inheritedBinding, int depth)
    {
        // An inactive prim takes its whole subtree with it. The depth limit bounds the recursion,
        // so that an extremely nested file cannot use up the stack.
        if (!prim.active || depth > 128)
            return;
        bool resets = false;
        Matrix world = multiply(UsdMeshExtractor::localTransform(prim, &resets), resets ? identity : parent);
        std::string binding = bindingOf(prim);
        if (binding.empty())
            binding = inheritedBinding;
        if (prim.typeName == "Mesh")
            addMesh(prim, world, binding);
        for (const auto& child : prim.children) {
            // Face subsets are not shapes of their own; addMesh reads them together with the mesh
            // they belong to.
            if (child->typeName != "GeomSubset")
                walk(*child, world, binding, depth + 1);
        }
    }

    // Follows a connection through node graph and material interface inputs to the property
    // that holds a value or an output of a shader.
    const UsdProperty* followConnection(const std::string& targetPath, const UsdPrim** owner) const
    {
        // Splits a path such as "/Root/Material/Shader.outputs:rgb" into the prim and the property
        // "outputs:rgb", then goes on to that property's first target, if it has one. The limit of
        // 16 hops ends connections that form a loop. owner is set to the last prim found, even
        // when the result is nullptr, and stays untouched if no prim was found.
        std::string path = targetPath;
        for (int hop = 0; hop < 16; ++hop) {
            size_t dot = path.rfind('.');
            if (dot == std::string::npos)
                return nullptr;
            const UsdPrim* prim = m_layer.findPrim(path.substr(0, dot));
            if (!prim)
                return nullptr;
            std::string name = path.substr(dot + 1);
            const UsdProperty* property = prim->property(name);
            *owner = prim;
            // A shader computes its output, so the search ends here. The output may be missing
            // from the layer; a stand-alone empty property is then returned, so that the caller
            // still gets a result without a value.
            if (prim->typeName == "Shader" && name.rfind("outputs:", 0) == 0)
                return property ? property : &m_emptyOutput;
            if (!property)
                return nullptr;
            if (property->targets.empty())
                return property;
            path = property->targets.front();
        }
        return nullptr;
    }

    static std::string shaderId(const UsdPrim& prim)
    {
        const UsdProperty* id = prim.property("info:id");
        return id && id->hasValue ? id->value.firstText() : std::string();
    }

    // Gives the index of the texture in the model, or -1 if the shader names no file or the image
    // cannot be read or decoded.
    int textureFor(const UsdPrim& textureShader)
    {
        const UsdProperty* file = textureShader.property("inputs:file");
        if (!file || !file->hasValue || file->value.firstText().empty())
            return -1;
        const std::string& asset = file->value.firstText();
        auto known = m_textures.find(asset);
        if (known != m_textures.end())
            return known->second;
        int index = -1;
        std::optional<QByteArray> bytes = m_resolve(asset);
        std::optional<ModelTexture> texture = bytes ? TextureDecoder::decode(*bytes) : std::nullopt;
        if (texture) {
            index = int(m_model.textures.size());
            m_model.textures.push_back(std::move(*texture));
        } else {
            qCWarning(lcVehicleModelRenderer).noquote()
                << "[VehicleModelRenderer] Texture" << QString::fromStdString(asset)
                << "cannot be read; the material's colour is used instead";
        }
        // Failures are remembered as -1 too, so a broken image used by many materials is read once
        // and logged once.
        m_textures[asset] = index;
        return index;
    }

    // Gives the model's index for a material path, building the material at first use. The empty
    // path means material 0. A path that leads to no prim, or to no preview surface, still gets an
    // entry of its own with the default values.
    int materialFor(const std::string& materialPath)
    {
        if (materialPath.empty())
            return 0;
        auto known = m_materials.find(materialPath);
        if (known != m_materials.end())
            return known->second;
        ModelMaterial material;
        material.path = materialPath;
        if (const UsdPrim* materialPrim = m_layer.findPrim(materialPath)) {
            const UsdPrim* surface = nullptr;
            for (const auto& [name, property] : materialPrim->properties) {
                // Matches names such as "outputs:surface" and also those with a renderer's name in
                // the middle. The first one that leads to a UsdPreviewSurface is used; outputs for
                // other shader kinds are passed over.
                if (name.rfind("outputs:", 0) == 0 && name.find("surface") != std::string::npos
                    && !property.targets.empty()) {
                    const UsdPrim* owner = nullptr;
                    followConnection(property.targets.front(), &owner);
                    if (owner && shaderId(*owner) == "UsdPreviewSurface") {
                        surface = owner;
                        break;
                    }
                }
            }
            if (surface)
                readSurface(*surface, material);
        }
        int index = int(m_model.materials.size());
        m_model.materials.push_back(material);
        m_materials[materialPath] = index;
        return index;
    }

    // Reads the colour before the opacity, because the opacity part compares its image with the
    // texture found for the colour. An input that is missing or leads nowhere leaves the default
    // in place.
    void readSurface(const UsdPrim& surface, ModelMaterial& material)
    {
        if (const UsdProperty* diffuse = surface.property("inputs:diffuseColor")) {
            const UsdPrim* owner = &surface;
            const UsdProperty* source
                = diffuse->targets.empty() ? diffuse : followConnection(diffuse->targets.front(), &owner);
            // owner differs from the surface once a connection was followed to some prim. A
            // texture shader supplies an image; otherwise a plain value is taken, whether it
            // stands on the surface itself or on a material input that the connection led to.
            if (owner && owner != &surface && shaderId(*owner) == "UsdUVTexture") {
                material.texture = textureFor(*owner);
                // The fallback colour is stored whether or not the image could be read, so it is
                // there when texture is -1.
                if (const UsdProperty* fallback = owner->property("inputs:fallback");
                    fallback && fallback->hasValue && fallback->value.numbers.size() >= 3) {
                    for (int c = 0; c < 3; ++c)
                        material.diffuse[c] = float(fallback->value.numbers[size_t(c)]);
                }
            } else if (source && source->hasValue && source->value.numbers.size() >= 3) {
                for (int c = 0; c < 3; ++c)
                    material.diffuse[c] = float(source->value.numbers[size_t(c)]);
            }
        }
        if (const UsdProperty* opacity = surface.property("inputs:opacity")) {
            const UsdPrim* owner = &surface;
            const UsdProperty* source
                = opacity->targets.empty() ? opacity : followConnection(opacity->targets.front(), &owner);
            if (owner && owner != &surface && shaderId(*owner) == "UsdUVTexture") {
                // Opacity comes from the image only when it is the same image as the colour's.
                // Without a colour texture the test ends early, and the opacity image is not
                // loaded.
                material.opacityFromTexture = material.texture >= 0 && material.texture == textureFor(*owner);
            } else if (source && source->hasValue && source->value.numbers.size() == 1) {
                material.opacity = float(std::clamp(source->value.numbers[0], 0.0, 1.0));
            }
        }
    }

    // Checks the whole mesh before adding to the model's arrays, then turns its faces into
    // triangles. Missing arrays or ones of the wrong type skip the mesh quietly, while arrays that
    // contradict each other throw.
    void addMesh(const UsdPrim& mesh, const Matrix& world, const std::string& binding)
    {
        const UsdProperty* points = mesh.property("points");
        const UsdProperty* counts = mesh.property("faceVertexCounts");
        const UsdProperty* indices = mesh.property("faceVertexIndices");
        if (!points || !counts || !indices || !points->hasValue || !counts->hasValue || !indices->hasValue)
            return;
        if (!points->value.isNumber() || points->value.tupleSize != 3 || !counts->value.isNumber()
            || !indices->value.isNumber())
            return;
        const std::vector<double>& p = points->value.numbers;
        const std::vector<double>& faceCounts = counts->value.numbers;
        const std::vector<double>& faceIndices = indices->value.numbers;
        const size_t pointCount = p.size() / 3;
        const std::string& meshPath = mesh.path;
        // The sums are doubles, so huge sizes from a file cannot wrap around. Faces of 4 and 3
        // corners give a total of 7 and 2 + 1 = 3 triangles; faces with fewer than 3 corners add
        // none.
        double total = 0;
        double triangles = 0;
        for (double count : faceCounts) {
            if (count < 0 || count != std::floor(count))
                throw UsdReadError("The model file is damaged: the mesh " + meshPath + " has a negative face size.");
            total += count;
            triangles += std::max(count - 2, 0.0);
        }
        // The loops below step through faceIndices by the face sizes alone, so a mismatch would
        // take them past the end of the array.
        if (total != double(faceIndices.size()))
            throw UsdReadError("The model file is damaged: the face sizes of the mesh " + meshPath
                + " do not match its vertex indices.");
        // The limit holds for the model as a whole: triangles from earlier meshes are taken off
        // first. As those meshes passed the same test, the remainder does not drop below zero.
        if (triangles > double(UsdMeshExtractor::maxTriangles - m_model.triangleCount()))
            throw UsdReadError("The model has more than " + std::to_string(UsdMeshExtractor::maxTriangles)
                + " triangles, far more than a vehicle icon needs. Simplify it in a 3D program and try again.");
        // The indices are later used to reach into worldPoints without another test, so their
        // range has to be checked before that.
        for (double index : faceIndices) {
            if (index < 0 || index >= double(pointCount))
                throw UsdReadError("The model file is damaged: the mesh " + meshPath + " refers to a missing point.");
        }
        bool leftHanded = false;
        if (const UsdProperty* orientation = mesh.property("orientation"); orientation && orientation->hasValue)
            leftHanded = orientation->value.firstText() == "leftHanded";

        // Materials per face: the mesh's binding, then its face subsets.
        int meshMaterial = materialFor(binding);
        if (meshMaterial == 0)
            applyDisplayColor(mesh);
        // One entry per face, starting with the mesh's own material. Subsets are applied in the
        // order of the children, so where two of them share a face the later one wins.
        std::vector<int> faceMaterials(faceCounts.size(), meshMaterial);
        for (const auto& child : mesh.children) {
            if (child->typeName != "GeomSubset" || !child->active)
                continue;
            const UsdProperty* elementType = child->property("elementType");
            // A subset that does not state its element type is read as a set of faces.
            if (elementType && elementType->hasValue && elementType->value.firstText() != "face")
                continue;
            std::string subsetBinding = bindingOf(*child);
            const UsdProperty* subsetIndices = child->property("indices");
            if (subsetBinding.empty() || !subsetIndices || !subsetIndices->hasValue)
                continue;
            int material = materialFor(subsetBinding);
            for (double face : subsetIndices->value.numbers) {
                // Face numbers outside the mesh are ignored rather than treated as damage.
                if (face >= 0 && face < double(faceMaterials.size()))
                    faceMaterials[size_t(face)] = material;
            }
        }

        // The primvar form is preferred over the plain attribute when a mesh has both.
        Primvar normals = findPrimvar(mesh, "primvars:normals", 3, "vertex");
        if (!normals.present())
            normals = findPrimvar(mesh, "normals", 3, "vertex");
        Primvar st = findPrimvar(mesh, "primvars:st", 2, "vertex");
        if (!st.present()) {
            // Without a usable "primvars:st", the first primvar with a texCoord2 type that can be
            // read is taken, in the order the layer lists them.
            for (const auto& [name, property] : mesh.properties) {
                if (name.rfind("primvars:", 0) == 0 && property.typeName.rfind("texCoord2", 0) == 0) {
                    st = findPrimvar(mesh, name, 2, "vertex");
                    if (st.present())
                        break;
                }
            }
        }

        // Points in world space; normals with the inverse transpose of the transform.
        std::vector<std::array<double, 3>> worldPoints(pointCount);
        for (size_t i = 0; i < pointCount; ++i)
            worldPoints[i] = transformPoint(world, p[3 * i], p[3 * i + 1], p[3 * i + 2]);
        // A transform that cannot be inverted, such as one that flattens an axis, yields the
        // identity here, and the normals then keep their own direction.
        Matrix normalMatrix = inverse(world);
        auto transformNormal = [&](double x, double y, double z) {
            // (n · M⁻ᵀ) for row vectors is M⁻¹ applied by columns.
            return normalize({ x * normalMatrix[0] + y * normalMatrix[1] + z * normalMatrix[2],
                x * normalMatrix[4] + y * normalMatrix[5] + z * normalMatrix[6],
                x * normalMatrix[8] + y * normalMatrix[9] + z * normalMatrix[10] });
        };

        // Smooth normals from the faces, for meshes that bring none.
        std::vector<std::array<double, 3>> pointNormals;
        if (!normals.present()) {
            pointNormals.assign(pointCount, { 0, 0, 0 });
            size_t corner = 0;
            for (double countValue : faceCounts) {
                size_t count = size_t(countValue);
                // Cuts the face into a fan around its first corner: corners 0, 1, 2, 3 give the
                // triangles 0, 1, 2 and 0, 2, 3. The output loop below cuts faces in the same way.
                for (size_t k = 1; k + 1 < count; ++k) {
                    auto& a = worldPoints[size_t(faceIndices[corner])];
                    auto& b = worldPoints[size_t(faceIndices[corner + k])];
                    auto& c = worldPoints[size_t(faceIndices[corner + k + 1])];
                    std::array<double, 3> u { b[0] - a[0], b[1] - a[1], b[2] - a[2] };
                    std::array<double, 3> v { c[0] - a[0], c[1] - a[1], c[2] - a[2] };
                    // The cross product is as long as twice the triangle's area. Adding it without
                    // normalizing gives large triangles more weight in the normals of their
                    // points.
                    std::array<double, 3> n { u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                        u[0] * v[1] - u[1] * v[0] };
                    // Negating the normal has the same effect as exchanging b and c, which is what
                    // the output loop does with the corners of a left-handed mesh.
                    if (leftHanded)
                        n = { -n[0], -n[1], -n[2] };
                    for (size_t idx : { size_t(faceIndices[corner]), size_t(faceIndices[corner + k]),
                             size_t(faceIndices[corner + k + 1]) }) {
                        for (int axis = 0; axis < 3; ++axis)
                            pointNormals[idx][size_t(axis)] += n[size_t(axis)];
                    }
                }
                corner += count;
            }
            // Points that belong to no triangle, or just to ones without area, keep a zero normal.
            for (auto& n : pointNormals)
                n = normalize(n);
        }

        // Room for the mesh's triangles at once: growing the arrays triangle by triangle copied
        // them over and over, and at their largest held the old copy beside the new one.
        const auto added = size_t(triangles);
        // A triangle takes 3 corners of 3 numbers for positions and normals, and 3 corners of 2
        // numbers for texture coordinates.
        reserveMore(m_model.positions, added * 9);
        reserveMore(m_model.normals, added * 9);
        reserveMore(m_model.uvs, added * 6);
        reserveMore(m_model.triangleMaterials, added);
        size_t corner = 0;
        for (size_t face = 0; face < faceCounts.size(); ++face) {
            size_t count = size_t(faceCounts[face]);
            for (size_t k = 1; k + 1 < count; ++k) {
                // These are positions in faceIndices, not point numbers, because face-varying data
                // is looked up by corner.
                size_t corners[3] = { corner, corner + k, corner + k + 1 };
                // Exchanging two corners turns the winding round, so left-handed meshes come out
                // wound like the others. Normals and texture coordinates follow, as they are
                // fetched through the same corner.
                if (leftHanded)
                    std::swap(corners[1], corners[2]);
                for (size_t c : corners) {
                    size_t point = size_t(faceIndices[c]);
                    const auto& position = worldPoints[point];
                    for (int axis = 0; axis < 3; ++axis)
                        m_model.positions.push_back(float(position[size_t(axis)]));
                    // Stays zero when the mesh has normals but none for this corner; a value is
                    // pushed in either case, so the arrays keep in step.
                    std::array<double, 3> n { 0, 0, 0 };
                    if (normals.present()) {
                        if (auto element = normals.element(face, c, point)) {
                            const auto& values = *normals.values;
                            n = transformNormal(
                                values[*element * 3], values[*element * 3 + 1], values[*element * 3 + 2]);
                        }
                    } else {
                        // These were computed from points already in world space, so they must not
                        // go through transformNormal again.
                        n = pointNormals[point];
                    }
                    for (int axis = 0; axis < 3; ++axis)
                        m_model.normals.push_back(float(n[size_t(axis)]));
                    float s = 0;
                    float t = 0;
                    if (st.present()) {
                        if (auto element = st.element(face, c, point)) {
                            s = float((*st.values)[*element * 2]);
                            t = float((*st.values)[*element * 2 + 1]);
                        }
                    }
                    m_model.uvs.push_back(s);
                    m_model.uvs.push_back(t);
                }
                // Triangle i thus owns positions and normals from 9 * i, texture coordinates from
                // 6 * i and material entry i.
                m_model.triangleMaterials.push_back(faceMaterials[face]);
            }
            // Faces with fewer than 3 corners make no triangle, but their corners still have to be
            // stepped over.
            corner += count;
        }
    }

    // A mesh without a material shows its display colour, where it has one, as the fallback.
    void applyDisplayColor(const UsdPrim& mesh)
    {
        const UsdProperty* color = mesh.property("primvars:displayColor");
        // Material 0 is shared by the meshes without a binding, so the first colour found sets it
        // for them and later ones are ignored. Of an array of colours, the first three numbers are
        // used.
        if (!color || !color->hasValue || color->value.numbers.size() < 3 || m_displayColorSet)
            return;
        for (int c = 0; c < 3; ++c)
            m_model.materials[0].diffuse[c] = float(color->value.numbers[size_t(c)]);
        m_displayColorSet = true;
    }

    const UsdLayer& m_layer;
    const UsdMeshExtractor::AssetResolver& m_resolve;
    VehicleModel m_model;
    // Material paths and asset paths already handled, with their indices in the model; a texture
    // index of -1 marks an image that could not be read.
    std::map<std::string, int> m_materials;
    std::map<std::string, int> m_textures;
    bool m_displayColorSet = false;
    // Stays without value and targets; followConnection hands out its address, so it has to live
    // as long as the Extractor.
    UsdProperty m_emptyOutput;
};

} // namespace

// Combines the operations named in xformOpOrder into one matrix; without that list the result is
// the identity, even if the prim has transform properties. Entries with an unknown name, no value
// or an unsupported shape are skipped.
UsdMeshExtractor::Matrix UsdMeshExtractor::localTransform(const UsdPrim& prim, bool* resetsStack)
{
    if (resetsStack)
        *resetsStack = false;
    const UsdProperty* order = prim.property("xformOpOrder");
    Matrix local = identity;
    if (!order || !order->hasValue)
        return local;
    // The first operation in the order is the outermost: with row vectors the matrices
    // multiply from the last operation to the first.
    for (const std::string& entry : order->value.texts) {
        if (entry == "!resetXformStack!") {
            if (resetsStack)
                *resetsStack = true;
            // Operations listed before the reset are dropped, and those after it start afresh.
            local = identity;
            continue;
        }
        bool invert = entry.rfind("!invert!", 0) == 0;
        // An inverted entry has no property of its own: "!invert!xformOp:translate:pivot" reads
        // the value of "xformOp:translate:pivot", hence the cut of 8 characters.
        std::string name = invert ? entry.substr(8) : entry;
        if (name.rfind("xformOp:", 0) != 0)
            continue;
        const UsdProperty* op = prim.property(name);
        if (!op || !op->hasValue)
            continue;
        std::optional<Matrix> m = operationMatrix(name, op->value);
        if (!m)
            continue;
        // Take a pivot translation of (1, 0, 0), rotateZ by 90 and the inverted pivot, in that
        // order. The point (2, 0, 0) first moves to (1, 0, 0), turns to (0, 1, 0) and ends at (1,
        // 1, 0).
        local = multiply(invert ? inverse(*m) : *m, local);
    }
    return local;
}

VehicleModel UsdMeshExtractor::extract(const UsdLayer& layer, const AssetResolver& resolveAsset)
{
    // A new Extractor for each call keeps the material and texture indices of one model out of the
    // next. If a mesh throws, the partly built model goes with it.
    return Extractor(layer, resolveAsset).run();
}

} // namespace wl::usd
