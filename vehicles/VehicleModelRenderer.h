#pragma once

#include "model/SRFFile.h"
#include "vehicles/ModelRasterizer.h"
#include "vehicles/usd/VehicleModel.h"

#include <QImage>
#include <QList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace wl {

// Turns a 3D model of a vehicle (USDZ, USDC or USDA) into the frames and the sprite sheet of
// a vehicle icon, drawn off-screen by ModelRasterizer: 36 frames turning by -10° each from a
// camera at the chosen elevation, the top-view frames (36 small, 1 large), and the sheet in
// the exact size the SRF writer takes. Lives on the main thread; loading reads the file on a
// worker, a full run draws one frame at a time and yields to the event loop after each.
// loadModel passes a model's read error (usd::UsdReadError) on; the render operations throw
// VehicleModelRendererError. In the top view (and at an elevation of 90°) the look-at's up
// vector is parallel to the view: the top of those frames is then -Z, the far side as seen
// from the 3D camera, the same for every 2D frame and preview.
class VehicleModelRenderer {
public:
    struct RenderParameters {
        SRFVariant variant = SRFVariant::small;
        float cameraElevation = 0; // radians above the horizontal plane; 3D frames only
        float positionOffsetX = 0; // half of it moves the model
        float positionOffsetY = 0;
        float pivotOffsetX = 0; // moves the model in full
        float pivotOffsetY = 0;
        float scale = 1; // 3D frames
        float scale2D = 1; // top-view frames
        bool lightingEnabled = true;
        bool zUpCorrection = false; // the model's data is Z-up
    };

    struct RenderResult {
        QList<QImage> frames3D;
        QList<QImage> frames2D;
        QImage spriteSheet;
    };

    // The loaded model as the caller holds it; only its bounds are read by the renderer.
    using ModelEntity = std::shared_ptr<const usd::VehicleModel>;

    // The values that depend on the icon variant.
    struct VariantValues {
        int frameSide3D;
        float cameraDistance3D;
        int frameSide2D;
        int frameCount2D;
        float cameraHeight2D;
        float autoFitRadius;
        int sheetWidth;
        int sheetHeight;
        int progressTotal;
    };
    static VariantValues valuesFor(SRFVariant variant);

    // The transform of the model in one frame: p' = rotation · (scale · p) + translation.
    struct Pose {
        float scale = 1;
        std::array<float, 4> rotation { 0, 0, 0, 1 }; // quaternion x, y, z, w
        std::array<float, 3> translation { 0, 0, 0 };
    };
    static Pose poseFor(const RenderParameters& parameters, bool is2D, float theta, const std::array<float, 3>& centre);
    // θ of frame i: (i × -10) × 3.1415925 ÷ 180 in single precision.
    static float frameAngle(int frameIndex);
    static std::array<float, 3> cameraPosition(const RenderParameters& parameters, bool is2D);
    static std::array<float, 3> lightPosition(const std::array<float, 3>& cameraPosition);

    VehicleModelRenderer();
    ~VehicleModelRenderer();
    VehicleModelRenderer(const VehicleModelRenderer&) = delete;
    VehicleModelRenderer& operator=(const VehicleModelRenderer&) = delete;

    // Reads the model, builds a new scene around a copy of it, renders it 10 times at 64 × 64
    // and returns the model itself. A failure leaves the renderer as it was.
    QCoro::Task<ModelEntity> loadModel(QUrl url);
    // The reading part of loadModel, on the caller's thread (any thread). Throws the
    // model's read error, or CancelledError once `cancelled` (when given) is set.
    static ModelEntity readModel(const QUrl& url, const std::atomic_bool* cancelled = nullptr);
    // Builds the scene around a model already read, without the warm-up; nothing when the
    // scene already holds that model. With readModel this lets a renderer that one worker
    // thread owns draw a model that another thread read.
    void setModel(const ModelEntity& entity);
    QImage renderPreview(const ModelEntity& entity, const RenderParameters& parameters, int frameIndex, bool is2D);
    // `progress` gets (frames done, total) after every frame: 1…36, then 37 (large) or 37…72.
    QCoro::Task<RenderResult> renderAllFrames(
        ModelEntity entity, RenderParameters parameters, std::function<void(int, int)> progress);
    // The same run as renderAllFrames on the caller's thread, without yielding; for a
    // renderer owned by a worker. `cancelled` is checked before every frame: a set flag
    // ends the run with nothing.
    std::optional<RenderResult> renderAllFramesNow(const ModelEntity& entity, const RenderParameters& parameters,
        const std::function<void(int, int)>& progress, const std::atomic_bool* cancelled);
    void reset();

    static QImage composeSpriteSheet(const QList<QImage>& frames3D, const QList<QImage>& frames2D, SRFVariant variant);
    static float autoFitScale(const ModelEntity& entity, SRFVariant variant);

    // What the scene holds, for the window and for tests.
    bool isLoaded() const { return m_renderer && m_sceneEntity && m_sceneCamera; }
    bool hasSceneLight() const { return m_sceneLight != nullptr; }
    // The image-based light: whether it has an environment and its exponent.
    bool imageBasedLightHasResource() const;
    float imageBasedLightExponent() const;
    std::vector<int> cachedFrameSides() const;
    int frameBuffersMade() const { return m_frameBuffersMade; }

private:
    struct SceneEntity {
        ModelEntity model;
        Pose transform;
    };
    struct CameraEntity {
        std::array<float, 3> position { 0, 1, 3 };
        float fieldOfViewDegrees = 60;
    };
    struct LightEntity {
        float intensity = 6000;
        std::array<float, 3> position { 0, 5, 2 };
    };
    struct SceneRenderer {
        std::vector<std::shared_ptr<LightEntity>> lights;
        bool imageBasedLightHasResource = true; // the default environment
        float imageBasedLightExponent = 0;
    };
    using FrameBufferCache = std::map<int, std::shared_ptr<ModelRasterizer::FrameBuffer>>;

    // The scene a full run keeps from its start.
    struct RunScene {
        std::shared_ptr<SceneRenderer> renderer;
        std::shared_ptr<SceneEntity> entity;
        std::shared_ptr<CameraEntity> camera;
    };
    RunScene runScene() const;
    QImage renderRunFrame(const RunScene& scene, const ModelEntity& entity, const RenderParameters& parameters,
        bool is2D, int index);
    void buildScene(const ModelEntity& model, bool warmUp);
    void configureLighting(SceneRenderer& renderer, const CameraEntity& camera, bool enabled);
    QImage renderFrame(const SceneRenderer& renderer, const SceneEntity& entity, const CameraEntity& camera, int size,
        bool lightingEnabled);
    void poseAndPlace(SceneEntity& entity, CameraEntity& camera, const RenderParameters& parameters, bool is2D,
        float theta, const std::array<float, 3>& centre);
    static std::array<float, 3> centreOf(const ModelEntity& entity);

    std::shared_ptr<SceneRenderer> m_renderer;
    std::shared_ptr<SceneEntity> m_sceneEntity;
    std::shared_ptr<CameraEntity> m_sceneCamera;
    std::shared_ptr<LightEntity> m_sceneLight;
    FrameBufferCache m_textureCache;
    int m_frameBuffersMade = 0;
};

} // namespace wl
