/*
 * Poses a model in front of a camera, has ModelRasterizer draw it and joins the images into a
 * sprite sheet. loadModel or setModel must come first: previews and full runs throw
 * rendererNotReady while there is no scene. Each frame takes the same path: poseAndPlace writes
 * the pose and camera into the scene objects, configureLighting places the light from that camera,
 * and renderFrame draws into a buffer cached by frame side. Renderer, entity and camera are held
 * by shared pointers, so a run can keep its own after buildScene or reset has replaced the
 * members.
 */
#include "vehicles/VehicleModelRenderer.h"

#include "platform/ConcurrentTask.h"
#include "platform/StandardOutput.h"
#include "vehicles/VehicleModelRendererError.h"
#include "vehicles/usd/UsdModelReader.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <cmath>
#include <cstring>
#include <exception>

namespace wl {

namespace {

using Vec = std::array<float, 3>;
using Quat = std::array<float, 4>; // x, y, z, w

// Hamilton product a · b: b is applied first.
Quat multiply(const Quat& a, const Quat& b)
{
    return { a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
        a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0], a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
        a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2] };
}

// Holds only for a unit quaternion, such as the yaw in poseFor, built from the sine and cosine of
// one angle.
Vec rotate(const Quat& q, const Vec& v)
{
    // v' = v + w·t + q×t with t = 2·(q×v)
    Vec t { 2 * (q[1] * v[2] - q[2] * v[1]), 2 * (q[2] * v[0] - q[0] * v[2]), 2 * (q[0] * v[1] - q[1] * v[0]) };
    return { v[0] + q[3] * t[0] + (q[1] * t[2] - q[2] * t[1]), v[1] + q[3] * t[1] + (q[2] * t[0] - q[0] * t[2]),
        v[2] + q[3] * t[2] + (q[0] * t[1] - q[1] * t[0]) };
}

// Light levels of the shading: the directional light of intensity 6000 gives this share of
// the diffuse colour on a surface facing it; the default environment adds the ambient share
// to every surface. An image-based light without a resource adds nothing.
constexpr float lightShareAt6000 = 0.85f;
constexpr float defaultAmbient = 0.35f;

constexpr int warmUpSide = 64;
constexpr int warmUpRenders = 10;

} // namespace

// The radius the auto-fit gives the model's bounding sphere. A sphere centred on the view
// axis at distance d stays inside a field of view of 60° while its radius is at most
// d · sin 30° (the sphere's tangent cone, not the frame's half-width d · tan 30°, is what must
// fit); 95 % of that leaves every frame a small margin, whatever way the model is turned.
// With the 2D frames' camera heights and the window's default 2D scale of 1.5 the top view
// fits the same way.
namespace {
// The factor 0.5 is sin 30°. Distance 2.0 gives 0.95, and the matching 2D height of 3.0 gives
// 1.425, which is 1.5 times as much.
constexpr float fitRadius(float cameraDistance)
{
    return 0.95f * cameraDistance * 0.5f;
}
} // namespace

// The numbers of a row depend on each other. Small: 36 × 80 = 2880 wide, 80 + 70 = 150 high, 36 +
// 36 = 72 progress steps. Large: 36 × 220 = 7920, 220 + 220 = 440, 36 + 1 = 37. If a frame side
// changes alone, composeSpriteSheet cuts frames or leaves gaps.
VehicleModelRenderer::VariantValues VehicleModelRenderer::valuesFor(SRFVariant variant)
{
    if (variant == SRFVariant::small)
        return { 80, 2.0f, 70, 36, 3.0f, fitRadius(2.0f), 2880, 150, 72 };
    return { 220, 2.5f, 220, 1, 3.75f, fitRadius(2.5f), 7920, 440, 37 };
}

// Frame 9 gives -90°, about -1.5708. The index does not wrap: 36 gives a full turn of -360°.
float VehicleModelRenderer::frameAngle(int frameIndex)
{
    float degrees = float(frameIndex * -10);
    float product = degrees * 3.1415925f;
    return product / 180.0f;
}

// The translation cancels where scaling and rotation carry the model's centre, so the model turns
// on the spot and only the offsets move it. With centre (0, 1, 0), scale 2 and no offsets it is
// (0, -2, 0), which brings the scaled centre (0, 2, 0) to the origin. The offsets are not
// multiplied by the scale.
VehicleModelRenderer::Pose VehicleModelRenderer::poseFor(
    const RenderParameters& parameters, bool is2D, float theta, const std::array<float, 3>& centre)
{
    Pose pose;
    pose.scale = is2D ? parameters.scale2D : parameters.scale;
    const float s = pose.scale;
    // -90° about +X, mapping (x, y, z) to (x, z, -y).
    const Quat base = parameters.zUpCorrection ? Quat { -0.70710677f, 0.0f, 0.0f, 0.70710683f } : Quat { 0, 0, 0, 1 };
    const float half = theta / 2.0f;
    const Quat yaw { 0.0f, std::sin(half), 0.0f, std::cos(half) };
    // Applies the same axis swap as base, so that rotating by yaw alone gives the centre's final
    // direction.
    const Vec turned = parameters.zUpCorrection ? Vec { centre[0], centre[2], -centre[1] } : centre;
    const Vec r = rotate(yaw, turned);
    // The Z-up correction has to act first; in the other order the model would turn about an axis
    // that the correction then tips over.
    pose.rotation = multiply(yaw, base);
    pose.translation = { 0.5f * parameters.positionOffsetX + parameters.pivotOffsetX - s * r[0],
        0.5f * parameters.positionOffsetY + parameters.pivotOffsetY - s * r[1], -s * r[2] };
    return pose;
}

// The camera stays in the plane x = 0, as the model does the turning. Elevation 0 puts it at (0,
// 0, d), and π/2 straight above at height d. The top view ignores the elevation.
std::array<float, 3> VehicleModelRenderer::cameraPosition(const RenderParameters& parameters, bool is2D)
{
    const VariantValues values = valuesFor(parameters.variant);
    if (is2D)
        return { 0.0f, values.cameraHeight2D, 0.0f };
    const float d = values.cameraDistance3D;
    const float e = parameters.cameraElevation;
    return { 0.0f, d * std::sin(e), d * std::cos(e) };
}

// The light hangs at a fixed height of 5, halfway out towards the camera: (0, 0, 2) gives (0, 5,
// 1), while a top-view camera has it straight overhead.
std::array<float, 3> VehicleModelRenderer::lightPosition(const std::array<float, 3>& cameraPosition)
{
    return { cameraPosition[0], 5.0f, 0.5f * cameraPosition[2] };
}

VehicleModelRenderer::VehicleModelRenderer() = default;

VehicleModelRenderer::~VehicleModelRenderer() = default;

bool VehicleModelRenderer::imageBasedLightHasResource() const
{
    // Without a scene, this and the exponent below answer with the defaults of a new
    // SceneRenderer.
    return m_renderer ? m_renderer->imageBasedLightHasResource : true;
}

float VehicleModelRenderer::imageBasedLightExponent() const
{
    return m_renderer ? m_renderer->imageBasedLightExponent : 0.0f;
}

std::vector<int> VehicleModelRenderer::cachedFrameSides() const
{
    // The sides come out in ascending order, that of the map, and include the warm-up's 64 after a
    // loadModel.
    std::vector<int> sides;
    for (const auto& [side, buffer] : m_textureCache)
        sides.push_back(side);
    return sides;
}

std::array<float, 3> VehicleModelRenderer::centreOf(const ModelEntity& entity)
{
    if (!entity)
        return { 0, 0, 0 };
    usd::VehicleModel::Bounds bounds = entity->bounds();
    return { bounds.center[0], bounds.center[1], bounds.center[2] };
}

float VehicleModelRenderer::autoFitScale(const ModelEntity& entity, SRFVariant variant)
{
    if (!entity)
        return 1.0f;
    usd::VehicleModel::Bounds bounds = entity->bounds();
    const float* e = bounds.extents;
    // Half the box's diagonal is the radius of the sphere around it, which no rotation changes.
    // Extents (2, 1, 2) give 1.5, so a small icon gets 0.95 / 1.5, about 0.63. An empty box has
    // radius 0 and keeps scale 1 instead of dividing by zero.
    const float h = 0.5f * std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    return h > 0 ? valuesFor(variant).autoFitRadius / h : 1.0f;
}

VehicleModelRenderer::ModelEntity VehicleModelRenderer::readModel(const QUrl& url, const std::atomic_bool* cancelled)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    return std::make_shared<const usd::VehicleModel>(usd::UsdModelReader::load(path, cancelled));
}

// The renderer must outlive the task, because the part after co_await uses its members. The job
// itself holds only a copy of the URL, so the worker shares no renderer state.
QCoro::Task<VehicleModelRenderer::ModelEntity> VehicleModelRenderer::loadModel(QUrl url)
{
    struct Outcome {
        ModelEntity model;
        std::exception_ptr error;
    };
    // The file is read and turned into triangles on a worker; the scene is built here, on
    // the thread the renderer lives on.
    auto job = [url]() -> Outcome {
        try {
            return { readModel(url), nullptr };
        } catch (...) {
            // Carries an exception of any type back as a value, to be rethrown before buildScene
            // has touched the current scene.
            return { nullptr, std::current_exception() };
        }
    };
    Outcome outcome = co_await runConcurrently(std::move(job));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    buildScene(outcome.model, true);
    printLine(QStringLiteral("[VehicleModelRenderer] Renderer warmed up, entity in scene"));
    co_return outcome.model;
}

void VehicleModelRenderer::setModel(const ModelEntity& entity)
{
    // Compares pointers, not contents: the same file read twice counts as a new model.
    if (isLoaded() && m_sceneEntity->model == entity)
        return;
    buildScene(entity, false);
}

// Works on local objects and moves them into the members at the end, so an exception on the way
// leaves the old scene in place. The buffers made by the warm-up do stay in m_textureCache.
void VehicleModelRenderer::buildScene(const ModelEntity& model, bool warmUp)
{
    auto renderer = std::make_shared<SceneRenderer>();
    // The scene's copy shares the read-only triangles and has its own transform.
    auto sceneEntity = std::make_shared<SceneEntity>(SceneEntity { model, Pose {} });
    auto camera = std::make_shared<CameraEntity>();
    auto light = std::make_shared<LightEntity>();
    // The list and m_sceneLight hold the same object, so a position set through the member reaches
    // renderFrame.
    renderer->lights.push_back(light);

    // Warm-up: a failure here does not fail the load.
    if (warmUp) {
        // The first failed render ends the warm-up; exceptions of other types still leave the
        // method.
        try {
            for (int i = 0; i < warmUpRenders; ++i)
                renderFrame(*renderer, *sceneEntity, *camera, warmUpSide, true);
        } catch (const VehicleModelRendererError&) {
        }
    }

    m_renderer = std::move(renderer);
    m_sceneEntity = std::move(sceneEntity);
    m_sceneCamera = std::move(camera);
    m_sceneLight = std::move(light);
}

// Must run after poseAndPlace, since the light's position follows the camera's. A light removed by
// an earlier unlit frame is made anew when lighting is enabled again.
void VehicleModelRenderer::configureLighting(SceneRenderer& renderer, const CameraEntity& camera, bool enabled)
{
    if (enabled) {
        if (!m_sceneLight) {
            m_sceneLight = std::make_shared<LightEntity>();
            renderer.lights.push_back(m_sceneLight);
        }
        m_sceneLight->position = lightPosition(camera.position);
        return;
    }
    if (m_sceneLight) {
        auto& lights = renderer.lights;
        lights.erase(std::remove(lights.begin(), lights.end(), m_sceneLight), lights.end());
        m_sceneLight.reset();
    }
    // The enabled branch leaves these two values alone, so they last until buildScene makes a new
    // SceneRenderer.
    renderer.imageBasedLightHasResource = false;
    renderer.imageBasedLightExponent = 12;
}

QImage VehicleModelRenderer::renderFrame(const SceneRenderer& renderer, const SceneEntity& entity,
    const CameraEntity& camera, int size, bool lightingEnabled)
{
    std::shared_ptr<ModelRasterizer::FrameBuffer> buffer;
    auto cached = m_textureCache.find(size);
    if (cached != m_textureCache.end()) {
        buffer = cached->second;
    } else {
        if (size <= 0)
            throw VehicleModelRendererError(VehicleModelRendererError::Kind::textureCreationFailed);
        try {
            buffer = std::make_shared<ModelRasterizer::FrameBuffer>();
            const size_t samples
                = size_t(size) * size_t(size) * ModelRasterizer::samplesPerSide * ModelRasterizer::samplesPerSide;
            // Reserving up front makes a lack of memory show here as textureCreationFailed. The
            // buffer enters the cache only after both calls succeed, so a failed size is tried
            // again next time.
            buffer->color.reserve(samples * 4);
            buffer->depth.reserve(samples);
        } catch (const std::bad_alloc&) {
            throw VehicleModelRendererError(VehicleModelRendererError::Kind::textureCreationFailed);
        }
        m_textureCache[size] = buffer;
        ++m_frameBuffersMade;
    }

    ModelRasterizer::Pose pose;
    pose.scale = entity.transform.scale;
    // The byte counts come from the targets, which must have as many floats as the source arrays.
    std::memcpy(pose.rotation, entity.transform.rotation.data(), sizeof pose.rotation);
    std::memcpy(pose.translation, entity.transform.translation.data(), sizeof pose.translation);
    ModelRasterizer::Camera view;
    std::memcpy(view.position, camera.position.data(), sizeof view.position);
    view.fieldOfViewDegrees = camera.fieldOfViewDegrees;
    ModelRasterizer::Lighting lighting;
    lighting.unlit = !lightingEnabled;
    lighting.ambient = renderer.imageBasedLightHasResource ? defaultAmbient : 0.0f;
    for (const auto& light : renderer.lights) {
        lighting.lightPositions.push_back(light->position);
        // Linear in the intensity: 6000 gives 0.85, 3000 would give 0.425.
        lighting.lightStrength = lightShareAt6000 * light->intensity / 6000.0f;
    }
    // A scene built around a null model passes isLoaded() and is stopped here.
    if (!entity.model)
        throw VehicleModelRendererError(VehicleModelRendererError::Kind::rendererNotReady);
    QImage image = ModelRasterizer::render(*entity.model, pose, view, lighting, size, *buffer);
    if (image.isNull())
        throw VehicleModelRendererError(VehicleModelRendererError::Kind::pixelConversionFailed);
    return image;
}

void VehicleModelRenderer::poseAndPlace(SceneEntity& entity, CameraEntity& camera, const RenderParameters& parameters,
    bool is2D, float theta, const std::array<float, 3>& centre)
{
    entity.transform = poseFor(parameters, is2D, theta, centre);
    camera.position = cameraPosition(parameters, is2D);
}

// The triangles drawn are those of the scene's model; entity supplies only the centre, so it
// should be the model that was loaded. Pose and camera are overwritten in the shared scene, and
// the top view turns with frameIndex for both variants.
QImage VehicleModelRenderer::renderPreview(
    const ModelEntity& entity, const RenderParameters& parameters, int frameIndex, bool is2D)
{
    if (!isLoaded())
        throw VehicleModelRendererError(VehicleModelRendererError::Kind::rendererNotReady);
    const std::array<float, 3> centre = centreOf(entity);
    const float theta = frameAngle(frameIndex);
    poseAndPlace(*m_sceneEntity, *m_sceneCamera, parameters, is2D, theta, centre);
    configureLighting(*m_renderer, *m_sceneCamera, parameters.lightingEnabled);
    const VariantValues values = valuesFor(parameters.variant);
    return renderFrame(*m_renderer, *m_sceneEntity, *m_sceneCamera, is2D ? values.frameSide2D : values.frameSide3D,
        parameters.lightingEnabled);
}

QImage VehicleModelRenderer::renderRunFrame(const RunScene& scene, const ModelEntity& entity,
    const RenderParameters& parameters, bool is2D, int index)
{
    const VariantValues values = valuesFor(parameters.variant);
    // 3D frames and the small variant's 2D frames turn with the index; the large variant's single
    // 2D frame stays at angle 0.
    const float theta = !is2D || parameters.variant == SRFVariant::small ? frameAngle(index) : 0.0f;
    poseAndPlace(*scene.entity, *scene.camera, parameters, is2D, theta, centreOf(entity));
    configureLighting(*scene.renderer, *scene.camera, parameters.lightingEnabled);
    return renderFrame(*scene.renderer, *scene.entity, *scene.camera, is2D ? values.frameSide2D : values.frameSide3D,
        parameters.lightingEnabled);
}

VehicleModelRenderer::RunScene VehicleModelRenderer::runScene() const
{
    if (!isLoaded())
        throw VehicleModelRendererError(VehicleModelRendererError::Kind::rendererNotReady);
    return { m_renderer, m_sceneEntity, m_sceneCamera };
}

// Model and parameters are taken by value because the coroutine goes on after the caller's
// arguments may be gone.
QCoro::Task<VehicleModelRenderer::RenderResult> VehicleModelRenderer::renderAllFrames(
    ModelEntity entity, RenderParameters parameters, std::function<void(int, int)> progress)
{
    // The run keeps the scene it started with, even when a reset or a new load comes
    // in while it yields.
    const RunScene scene = runScene();
    const VariantValues values = valuesFor(parameters.variant);
    RenderResult result;
    result.frames3D.reserve(36);
    result.frames2D.reserve(values.frameCount2D);
    const int total = values.progressTotal;
    for (int i = 0; i < 36; ++i) {
        result.frames3D.append(renderRunFrame(scene, entity, parameters, false, i));
        if (progress)
            progress(int(result.frames3D.size()), total);
        // A preview may run during this pause and move the same scene objects. The next frame is
        // not disturbed by that, as it sets its own pose and camera before drawing.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    for (int j = 0; j < values.frameCount2D; ++j) {
        result.frames2D.append(renderRunFrame(scene, entity, parameters, true, j));
        if (progress)
            progress(36 + int(result.frames2D.size()), total);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    result.spriteSheet = composeSpriteSheet(result.frames3D, result.frames2D, parameters.variant);
    co_return result;
}

std::optional<VehicleModelRenderer::RenderResult> VehicleModelRenderer::renderAllFramesNow(const ModelEntity& entity,
    const RenderParameters& parameters, const std::function<void(int, int)>& progress,
    const std::atomic_bool* cancelled)
{
    const RunScene scene = runScene();
    const VariantValues values = valuesFor(parameters.variant);
    // A null pointer means the run cannot be cancelled. Relaxed order is enough because the flag
    // guards no other data.
    const auto stopped = [cancelled] { return cancelled && cancelled->load(std::memory_order_relaxed); };
    RenderResult result;
    result.frames3D.reserve(36);
    result.frames2D.reserve(values.frameCount2D);
    for (int i = 0; i < 36; ++i) {
        if (stopped())
            return std::nullopt;
        result.frames3D.append(renderRunFrame(scene, entity, parameters, false, i));
        if (progress)
            progress(int(result.frames3D.size()), values.progressTotal);
    }
    for (int j = 0; j < values.frameCount2D; ++j) {
        if (stopped())
            return std::nullopt;
        result.frames2D.append(renderRunFrame(scene, entity, parameters, true, j));
        if (progress)
            progress(36 + int(result.frames2D.size()), values.progressTotal);
    }
    // Catches a flag set during the last frame, so progress may have reached the total although
    // nothing is returned.
    if (stopped())
        return std::nullopt;
    result.spriteSheet = composeSpriteSheet(result.frames3D, result.frames2D, parameters.variant);
    return result;
}

// Rendering throws rendererNotReady afterwards until a scene is built again. A run in progress
// keeps its renderer, entity and camera through its RunScene, and renderFrame fills the emptied
// cache again as needed. m_frameBuffersMade is not set back.
void VehicleModelRenderer::reset()
{
    m_renderer.reset();
    m_sceneEntity.reset();
    m_sceneCamera.reset();
    m_sceneLight.reset();
    m_textureCache = FrameBufferCache();
}

QImage VehicleModelRenderer::composeSpriteSheet(
    const QList<QImage>& frames3D, const QList<QImage>& frames2D, SRFVariant variant)
{
    const VariantValues values = valuesFor(variant);
    QImage sheet(values.sheetWidth, values.sheetHeight, QImage::Format_RGBA8888_Premultiplied);
    if (sheet.isNull())
        throw VehicleModelRendererError(VehicleModelRendererError::Kind::spriteSheetCompositionFailed);
    // New image memory is uninitialised, and frames need not cover it all: the small 2D row ends
    // at 36 × 70 = 2520 of 2880 columns.
    sheet.fill(Qt::transparent);
    // Frames are copied pixel for pixel at their own size, the 3D row on top; a frame that
    // reaches past the sheet is cut at its edge.
    auto place = [&](const QImage& frame, int left, int top) {
        QImage pixels = frame.format() == QImage::Format_RGBA8888_Premultiplied
            ? frame
            : frame.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        // A null frame is let through and copies nothing, having no rows; only a failed conversion
        // of a real frame is an error.
        if (pixels.isNull() && !frame.isNull())
            throw VehicleModelRendererError(VehicleModelRendererError::Kind::spriteSheetCompositionFailed);
        // Zero or negative for a frame that starts at or past the right edge. The check in the
        // loop keeps such a value from becoming a huge size_t.
        const int width = std::min(pixels.width(), sheet.width() - left);
        for (int y = 0; y < pixels.height() && top + y < sheet.height(); ++y) {
            if (width > 0)
                std::memcpy(sheet.scanLine(top + y) + left * 4, pixels.constScanLine(y), size_t(width) * 4);
        }
    };
    for (qsizetype i = 0; i < frames3D.size(); ++i)
        place(frames3D[i], int(i) * values.frameSide3D, 0);
    // The 2D row starts right below the 3D frames, at row 80 for small and 220 for large, where
    // SRFWriter::write expects its second strip.
    for (qsizetype j = 0; j < frames2D.size(); ++j)
        place(frames2D[j], int(j) * values.frameSide2D, values.frameSide3D);
    return sheet;
}

} // namespace wl
