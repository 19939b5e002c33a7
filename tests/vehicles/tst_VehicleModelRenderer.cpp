/*
 * Exercises the vehicle renderer from its pose arithmetic up to finished sprite sheets. Pose,
 * camera, light and fit calculations are static calls, so they are compared with worked numbers
 * and need no renderer object. The rendering tests follow one path: a USDZ package is loaded into
 * a local renderer, the returned entity goes into a fit calculation to get a scale, and the
 * resulting parameters drive single previews or a full run. A load has to come before the first
 * render and again after a reset. Pixels are then compared by exact colour, by tolerance or by
 * whole image.
 */
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "tests/vehicles/SharedFixtures.h"
#include "tests/vehicles/UsdzPacker.h"
#include "vehicles/VehicleModelRenderer.h"
#include "vehicles/VehicleModelRendererError.h"
#include "vehicles/usd/UsdReadError.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace wl;
using namespace wl::test;

// Qt Test carries table columns in QVariant, so both types must be registered before addColumn and
// QFETCH can use them.
Q_DECLARE_METATYPE(wl::SRFVariant)
Q_DECLARE_METATYPE(wl::VehicleModelRenderer::RenderParameters)

namespace {

using Renderer = VehicleModelRenderer;
using Parameters = VehicleModelRenderer::RenderParameters;

// Builds a 2 by 2 PNG with a different colour in each texel, so a texture that is flipped,
// mirrored or has its axes swapped shows up as a wrong colour in texturedSurface.
QByteArray checkerPng()
{
    QImage image(2, 2, QImage::Format_RGBA8888);
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    image.setPixelColor(1, 0, QColor(0, 255, 0));
    image.setPixelColor(0, 1, QColor(0, 0, 255));
    image.setPixelColor(1, 1, QColor(255, 255, 255));
    QByteArray bytes;
    // The buffer writes straight into the byte array, so the array is declared first and outlives
    // it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The hand-written models, packed as a package into a temporary folder.
class Models {
public:
    Models()
    {
        // Packs one fixture under a new name. The scene goes in as the first entry because a USDZ
        // reader takes the first file of the package as its root layer; textures follow it.
        auto pack = [&](const QString& fixture, const QString& name, const QList<UsdzPacker::File>& extra = {}) {
            QList<UsdzPacker::File> files { { QStringLiteral("root.usda"),
                readFile(fixturePath(QStringLiteral("vehicles/") + fixture)) } };
            files += extra;
            writeFile(m_folder.filePath(name), UsdzPacker::pack(files));
        };
        pack(QStringLiteral("box~hand.usda"), QStringLiteral("box.usdz"));
        pack(QStringLiteral("wedge~hand.usda"), QStringLiteral("wedge.usdz"));
        pack(QStringLiteral("textured-quad~hand.usda"), QStringLiteral("quad.usdz"),
            { { QStringLiteral("textures/paint.png"), checkerPng() } });
    }

    // The URL points into the temporary folder, so it is usable only as long as this object lives.
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(m_folder.filePath(name)); }

private:
    // Deletes the folder and the packages in it on destruction, so a test keeps its Models object
    // until loading is done.
    QTemporaryDir m_folder;
};

// Waits for the load to finish and hands back the entity. Loading prints a warm-up line, which is
// captured and dropped here; the test that checks that line calls loadModel itself.
Renderer::ModelEntity load(Renderer& renderer, const QUrl& url)
{
    Renderer::ModelEntity entity;
    captureStandardOutput([&] { entity = awaitTask(renderer.loadModel(url)); });
    return entity;
}

// Uses the same auto-fit scale for 3D and 2D frames and leaves the remaining parameters at their
// defaults, so a test changes just what it is about.
Parameters fitted(const Renderer::ModelEntity& entity, SRFVariant variant = SRFVariant::small)
{
    Parameters parameters;
    parameters.variant = variant;
    parameters.scale = Renderer::autoFitScale(entity, variant);
    parameters.scale2D = parameters.scale;
    return parameters;
}

// fromRgba keeps the alpha channel, which the plain QColor constructor would replace with 255. The
// stored values are premultiplied, so the result is the true colour only where the pixel is
// opaque.
QColor at(const QImage& image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

// Accepts a wide range of red, because shading changes the brightness, but demands full opacity
// and almost no green or blue.
bool isRedDominant(const QColor& c)
{
    return c.alpha() == 255 && c.red() > 80 && c.green() < 20 && c.blue() < 20;
}

// Counts a pixel as soon as its alpha is above zero, so partly covered edge pixels are included.
int coveredInRow(const QImage& image, int y)
{
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

// Compares the whole pixel with zero, so colour left behind under a zero alpha fails too. An empty
// rectangle gives true.
bool transparentIn(const QImage& image, const QRect& rect)
{
    // QRect's bottom() and right() name the last row and column inside the rectangle, hence the
    // inclusive comparisons.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixel(x, y) != 0)
                return false;
        }
    }
    return true;
}

// Makes a deep copy of the pixel memory, so the bytes stay valid after the image is gone. With
// four bytes a pixel the rows have no padding that could differ between runs.
QByteArray bytesOf(const QImage& image)
{
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

// Returns an empty string when nothing is thrown, so comparing with a real message also fails if
// the expected error never came. Exceptions of other types pass through to the caller.
QString rendererError(const std::function<void()>& work)
{
    try {
        work();
    } catch (const VehicleModelRendererError& error) {
        return error.errorDescription();
    }
    return QString();
}

// The tolerance is absolute, so it also works for expected values of zero. Around 3 a float moves
// in steps of about 2.4e-7, so the default allows roughly four steps. A NaN on either side gives
// false.
bool near(float a, float b, float tolerance = 1e-6f)
{
    return std::fabs(a - b) <= tolerance;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name. The class has no fields: renderers and models are locals, so no test
// depends on what another left behind.
class TestVehicleModelRenderer : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test and its data.
    void initTestCase()
    {
        wl::test::failOnWarnings();
        prepareEnvironment();
    }

    // ---- posing and camera arithmetic

    void posing_data()
    {
        // The column types and names must match the QFETCH lines of the test exactly, or the fetch
        // aborts at run time.
        QTest::addColumn<Parameters>("parameters");
        QTest::addColumn<bool>("is2D");
        QTest::addColumn<int>("frame");
        QTest::addColumn<QList<float>>("centre");
        QTest::addColumn<QList<float>>("expected"); // scale, rotation x y z w, translation x y z

        // The model's centre should land on half the position offset plus the pivot offset: x is
        // 0.4 ÷ 2 + 0.1 = 0.3 and y is 0.2 ÷ 2 - 0.1 = 0. The translation is that point minus
        // scale times the turned centre, so with scale 2 and centre (1, 2, 3) it is (-1.7, -4,
        // -6).
        Parameters plain;
        plain.scale = 2;
        plain.scale2D = 0.5f;
        plain.positionOffsetX = 0.4f;
        plain.positionOffsetY = 0.2f;
        plain.pivotOffsetX = 0.1f;
        plain.pivotOffsetY = -0.1f;
        QTest::newRow("no turn") << plain << false << 0 << QList<float> { 1, 2, 3 }
                                 << QList<float> { 2, 0, 0, 0, 1, 0.3f - 2.0f, 0.0f - 4.0f, -6 };
        // The same target point with scale 0.5: (0.3 - 0.5, 0 - 1, 0 - 1.5). A mix-up of the two
        // scales would change all three numbers.
        QTest::newRow("2D uses the 2D scale") << plain << true << 0 << QList<float> { 1, 2, 3 }
                                              << QList<float> { 0.5f, 0, 0, 0, 1, 0.3f - 0.5f, -1, -1.5f };
        // A quaternion holds half the angle: for -90° y is sin(-45°) = -0.7071 and w is cos(-45°)
        // = 0.7071. The centre (1, 0, 0) turns to (0, 0, 1), which the translation cancels with z
        // = -1.
        Parameters unit;
        // Frame 9 turns by -90° about +Y: (x, y, z) goes to (-z, y, x).
        QTest::newRow("frame 9") << unit << false << 9 << QList<float> { 1, 0, 0 }
                                 << QList<float> { 1, 0, -0.70710677f, 0, 0.70710677f, 0, 0, -1 };
        // The upright turn comes first, the frame's yaw second. With scale 0.5 the upright centre
        // (0, 2, -1) needs the translation (0, -1, 0.5); a further half turn moves the centre to
        // (0, 2, 1) and so flips the sign of z.
        Parameters zUp;
        zUp.zUpCorrection = true;
        zUp.scale = 0.5f;
        // The centre (0, 1, 2) of Z-up data stands at (0, 2, -1) once turned upright.
        QTest::newRow("z-up") << zUp << false << 0 << QList<float> { 0, 1, 2 }
                              << QList<float> { 0.5f, -0.70710677f, 0, 0, 0.70710683f, 0, -1, 0.5f };
        // Frame 18 turns by -180°: yaw (0, -1, 0, ~0) after the base turn.
        QTest::newRow("z-up frame 18") << zUp << false << 18 << QList<float> { 0, 1, 2 }
                                       << QList<float> { 0.5f, 0, -0.70710677f, -0.70710677f, 0, 0, -1, -0.5f };
    }

    void posing()
    {
        QFETCH(Parameters, parameters);
        QFETCH(bool, is2D);
        QFETCH(int, frame);
        QFETCH(QList<float>, centre);
        QFETCH(QList<float>, expected);
        const Renderer::Pose pose
            = Renderer::poseFor(parameters, is2D, Renderer::frameAngle(frame), { centre[0], centre[1], centre[2] });
        // QCOMPARE treats floats as equal within a relative error, which leaves no room at zero.
        // The scale is never zero here, but rotation and translation parts often are, so those go
        // through near instead.
        QCOMPARE(pose.scale, expected[0]);
        // The list holds the scale at index 0, the rotation at 1 to 4 and the translation at 5 to
        // 7. Parts are compared one by one, so a quaternion with all signs flipped fails although
        // it describes the same turn.
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(pose.rotation[size_t(i)], expected[1 + i], 2e-6f),
                qPrintable(QStringLiteral("rotation %1: %2").arg(i).arg(pose.rotation[size_t(i)])));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(near(pose.translation[size_t(i)], expected[5 + i], 2e-6f),
                qPrintable(QStringLiteral("translation %1: %2").arg(i).arg(pose.translation[size_t(i)])));
    }

    // Each frame turns the model by another -10°, so 36 frames make a full circle and frame 35
    // stops at -350° instead of repeating frame 0.
    void frameAngles()
    {
        QCOMPARE(Renderer::frameAngle(0), 0.0f);
        // (i × -10) × 3.1415925 ÷ 180 in single precision, step by step.
        QCOMPARE(Renderer::frameAngle(9), float(-282.743325) / 180.0f);
        QCOMPARE(Renderer::frameAngle(35), (-350.0f * 3.1415925f) / 180.0f);
        QVERIFY(near(Renderer::frameAngle(18), -3.1415925f));
    }

    // Whatever the frame, the model has to spin about its own centre. The target point is (0.3 ÷
    // 2, -0.2, 0) = (0.15, -0.2, 0), and a translation that ignored the turn would make the centre
    // wander.
    void centreStaysAtTheOffsetPoint()
    {
        Parameters parameters;
        parameters.zUpCorrection = true;
        parameters.scale = 1.7f;
        parameters.positionOffsetX = 0.3f;
        parameters.pivotOffsetY = -0.2f;
        // Three unequal, non-zero values, so that a swapped axis or a wrong sign cannot cancel
        // out.
        const std::array<float, 3> c { 0.4f, -1.2f, 2.5f };
        for (int frame = 0; frame < 36; ++frame) {
            const Renderer::Pose pose = Renderer::poseFor(parameters, false, Renderer::frameAngle(frame), c);
            const auto& q = pose.rotation;
            // Rotate s·c by q and add the translation.
            const float v[3] = { c[0] * pose.scale, c[1] * pose.scale, c[2] * pose.scale };
            // Here t is twice the cross product of the quaternion's vector part with v. The turned
            // point is then v + w·t + q × t, which holds for unit quaternions stored as x, y, z,
            // w.
            const float t[3]
                = { 2 * (q[1] * v[2] - q[2] * v[1]), 2 * (q[2] * v[0] - q[0] * v[2]), 2 * (q[0] * v[1] - q[1] * v[0]) };
            const float placed[3] = { v[0] + q[3] * t[0] + (q[1] * t[2] - q[2] * t[1]) + pose.translation[0],
                v[1] + q[3] * t[1] + (q[2] * t[0] - q[0] * t[2]) + pose.translation[1],
                v[2] + q[3] * t[2] + (q[0] * t[1] - q[1] * t[0]) + pose.translation[2] };
            // The tolerance is ten times the default, because scaling, turning and adding each
            // bring their own rounding error.
            QVERIFY(near(placed[0], 0.15f, 1e-5f));
            QVERIFY(near(placed[1], -0.2f, 1e-5f));
            QVERIFY(near(placed[2], 0.0f, 1e-5f));
        }
    }

    void cameraAndLight_data()
    {
        QTest::addColumn<SRFVariant>("variant");
        QTest::addColumn<float>("elevation");
        QTest::addColumn<bool>("is2D");
        QTest::addColumn<QList<float>>("camera");
        QTest::addColumn<QList<float>>("light");

        // In 3D the camera stands at (0, d·sin e, d·cos e), with d = 2 for small and 2.5 for
        // large. The light keeps a height of 5 and takes half the camera's z, here 2 ÷ 2 = 1.
        QTest::newRow("small level") << SRFVariant::small << 0.0f << false << QList<float> { 0, 0, 2 }
                                     << QList<float> { 0, 5, 1 };
        QTest::newRow("large level") << SRFVariant::large << 0.0f << false << QList<float> { 0, 0, 2.5f }
                                     << QList<float> { 0, 5, 1.25f };
        // 0.5235988 is 30° in radians, which puts the camera at about (0, 1, 1.732) and the light
        // at z = 0.866.
        QTest::newRow("small 30 degrees") << SRFVariant::small << 0.5235988f << false
                                          << QList<float> { 0, 2 * std::sin(0.5235988f), 2 * std::cos(0.5235988f) }
                                          << QList<float> { 0, 5, std::cos(0.5235988f) };
        // Seen from the top, the camera is 1.5 times its usual distance straight above the origin:
        // 3 for small and 3.75 for large. The elevation of 0.7 is set to show that it has no
        // effect here.
        QTest::newRow("small top") << SRFVariant::small << 0.7f << true << QList<float> { 0, 3, 0 }
                                   << QList<float> { 0, 5, 0 };
        QTest::newRow("large top") << SRFVariant::large << 0.7f << true << QList<float> { 0, 3.75f, 0 }
                                   << QList<float> { 0, 5, 0 };
    }

    void cameraAndLight()
    {
        QFETCH(SRFVariant, variant);
        QFETCH(float, elevation);
        QFETCH(bool, is2D);
        QFETCH(QList<float>, camera);
        QFETCH(QList<float>, light);
        Parameters parameters;
        parameters.variant = variant;
        parameters.cameraElevation = elevation;
        const std::array<float, 3> position = Renderer::cameraPosition(parameters, is2D);
        // The light is derived from the camera position alone, so the camera has to be worked out
        // first.
        const std::array<float, 3> lightAt = Renderer::lightPosition(position);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(near(position[size_t(i)], camera[i]));
            QVERIFY(near(lightAt[size_t(i)], light[i]));
        }
    }

    void autoFitScale_data()
    {
        QTest::addColumn<SRFVariant>("variant");
        QTest::addColumn<float>("halfDiagonal");
        QTest::addColumn<float>("expected");

        // 95 % of camera distance × sin 30° over the half diagonal.
        QTest::newRow("large, 2") << SRFVariant::large << 2.0f << 0.59375f;
        // 0.95 × 2 × 0.5 ÷ 2 = 0.475. The large variant's camera distance of 2.5 gives 0.59375 for
        // the same model.
        QTest::newRow("small, 2") << SRFVariant::small << 2.0f << 0.475f;
        // With a half diagonal of zero there is nothing to divide by, and the scale falls back to
        // 1.
        QTest::newRow("empty bounds") << SRFVariant::small << 0.0f << 1.0f;
    }

    void autoFitScale()
    {
        QFETCH(SRFVariant, variant);
        QFETCH(float, halfDiagonal);
        QFETCH(float, expected);
        auto model = std::make_shared<usd::VehicleModel>();
        // One triangle whose box has extents (2h, 0, 0): half its diagonal is h.
        model->positions = { -halfDiagonal, 0, 0, halfDiagonal, 0, 0, 0, 0, 0 };
        // The array sizes fit three vertices: three floats for each normal, two for each texture
        // coordinate, and one material index for the single triangle.
        model->normals.assign(9, 0);
        model->uvs.assign(6, 0);
        model->triangleMaterials = { 0 };
        model->materials.resize(1);
        QCOMPARE(Renderer::autoFitScale(model, variant), expected);
    }

    // ---- the renderer's states

    void notReadyBeforeLoadAndAfterReset()
    {
        Models models;
        Renderer renderer;
        const QString notReady = QStringLiteral("Renderer not initialized. Load a model first.");
        // A null entity still yields the not-ready message, so the state is checked before the
        // entity is.
        QCOMPARE(rendererError([&] { renderer.renderPreview(nullptr, Parameters {}, 0, false); }), notReady);
        // Starting and awaiting both happen inside the lambda, so the error is caught whether the
        // call itself throws or the task does.
        QCOMPARE(rendererError([&] { awaitTask(renderer.renderAllFrames(nullptr, Parameters {}, {})); }), notReady);
        const auto entity = load(renderer, models.url(QStringLiteral("box.usdz")));
        QVERIFY(renderer.isLoaded());
        QVERIFY(!renderer.renderPreview(entity, fitted(entity), 0, false).isNull());
        renderer.reset();
        QVERIFY(!renderer.isLoaded());
        QVERIFY(renderer.cachedFrameSides().empty());
        // The test still holds the entity, yet the reset renderer refuses it: owning a model is
        // not enough without a scene.
        QCOMPARE(rendererError([&] { renderer.renderPreview(entity, fitted(entity), 0, false); }), notReady);
    }

    void loadLogsAndFailedLoadKeepsTheScene()
    {
        Models models;
        Renderer renderer;
        Renderer::ModelEntity entity;
        // Calls loadModel directly instead of through load, because the captured text is what is
        // being checked.
        const QByteArray output = captureStandardOutput(
            [&] { entity = awaitTask(renderer.loadModel(models.url(QStringLiteral("box.usdz")))); });
        QCOMPARE(output, QByteArray("[VehicleModelRenderer] Renderer warmed up, entity in scene\n"));
        // The warm-up draws at 64 pixels a side and leaves that buffer in the cache.
        QCOMPARE(renderer.cachedFrameSides(), std::vector<int> { 64 });
        QCOMPARE(entity->triangleCount(), size_t(12));
        const QImage before = renderer.renderPreview(entity, fitted(entity), 0, false);
        QVERIFY_THROWS_EXCEPTION(usd::UsdReadError,
            awaitTask(renderer.loadModel(QUrl::fromLocalFile(QStringLiteral("/nonexistent/model.usdz")))));
        QVERIFY(renderer.isLoaded());
        // An identical image shows that the failed load left the scene as it was, not merely that
        // the loaded flag survived.
        QCOMPARE(renderer.renderPreview(entity, fitted(entity), 0, false), before);
    }

    void frameBuffersAreCachedPerSize()
    {
        Models models;
        Renderer renderer;
        const auto entity = load(renderer, models.url(QStringLiteral("box.usdz")));
        QCOMPARE(renderer.frameBuffersMade(), 1); // the warm-up's
        renderer.renderPreview(entity, fitted(entity), 0, false);
        renderer.renderPreview(entity, fitted(entity), 3, false);
        // Both previews are 80 pixels a side, so the second one reuses the first one's buffer.
        QCOMPARE(renderer.frameBuffersMade(), 2);
        renderer.renderPreview(entity, fitted(entity), 0, true);
        // The sides come back in ascending order, not in the order they were made: 80 was made
        // before 70.
        QCOMPARE(renderer.cachedFrameSides(), (std::vector<int> { 64, 70, 80 }));
        renderer.reset();
        const auto again = load(renderer, models.url(QStringLiteral("box.usdz")));
        renderer.renderPreview(again, fitted(again), 0, false);
        // The reset empties the cache but not the counter: three buffers before it (64, 80, 70)
        // and two after it (64, 80) make five.
        QCOMPARE(renderer.frameBuffersMade(), 5);
        QCOMPARE(renderer.cachedFrameSides(), (std::vector<int> { 64, 80 }));
    }

    void lightingSwitchedOffAndOn()
    {
        Models models;
        Renderer renderer;
        const auto entity = load(renderer, models.url(QStringLiteral("box.usdz")));
        Parameters parameters = fitted(entity);
        QVERIFY(renderer.hasSceneLight());
        QVERIFY(renderer.imageBasedLightHasResource());
        // Has to be taken before the lighting is first switched off, since that drops the
        // environment's resource and switching it on again brings back only the scene light.
        const QImage lit = renderer.renderPreview(entity, parameters, 0, false);
        parameters.lightingEnabled = false;
        const QImage unlit = renderer.renderPreview(entity, parameters, 0, false);
        QVERIFY(!renderer.hasSceneLight());
        QVERIFY(!renderer.imageBasedLightHasResource());
        QCOMPARE(renderer.imageBasedLightExponent(), 12.0f);
        // Unlit, the face towards the camera shows its diffuse colour as it is.
        QCOMPARE(at(unlit, 40, 40), QColor(255, 0, 0));
        QVERIFY(isRedDominant(at(lit, 40, 40)));
        QVERIFY(at(lit, 40, 40) != at(unlit, 40, 40));
        parameters.lightingEnabled = true;
        const QImage relit = renderer.renderPreview(entity, parameters, 0, false);
        QVERIFY(renderer.hasSceneLight());
        QVERIFY(!renderer.imageBasedLightHasResource());
        // Without the environment's share the face is darker than at first.
        QVERIFY(at(relit, 40, 40).red() < at(lit, 40, 40).red());
    }

    // ---- pixels

    void redFaceTowardsTheCamera()
    {
        Models models;
        Renderer renderer;
        const auto entity = load(renderer, models.url(QStringLiteral("box.usdz")));
        const QImage frame = renderer.renderPreview(entity, fitted(entity), 0, false);
        QCOMPARE(frame.size(), QSize(80, 80));
        QCOMPARE(frame.format(), QImage::Format_RGBA8888_Premultiplied);
        QVERIFY(isRedDominant(at(frame, 40, 40)));
        QCOMPARE(frame.pixel(0, 0), 0u);
        QCOMPARE(frame.pixel(79, 79), 0u);
        QCOMPARE(frame.pixel(40, 2), 0u); // above the box
        // The box is twice as wide as deep: turned by -90° it shows its narrow side.
        const QImage turned = renderer.renderPreview(entity, fitted(entity), 9, false);
        // The margin of ten pixels keeps a few partly covered edge pixels from deciding the
        // result.
        QVERIFY(coveredInRow(frame, 40) > coveredInRow(turned, 40) + 10);
        QVERIFY(isRedDominant(at(turned, 40, 40)));
        // Premultiplied: no channel exceeds alpha anywhere.
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 80; ++x) {
                const QRgb p = frame.pixel(x, y);
                QVERIFY(qRed(p) <= qAlpha(p) && qGreen(p) <= qAlpha(p) && qBlue(p) <= qAlpha(p));
            }
        }
    }

    void topViewOfAZUpModel()
    {
        Models models;
        Renderer renderer;
        const auto entity = load(renderer, models.url(QStringLiteral("wedge.usdz")));
        QCOMPARE(entity->upAxis, 'Z');
        Parameters parameters = fitted(entity);
        // The test sets the correction itself, after checking the up axis that the load reported.
        // Unlit rendering then lets the colours be compared exactly.
        parameters.zUpCorrection = true;
        parameters.lightingEnabled = false;
        // From above, the green slope covers the footprint.
        const QImage top = renderer.renderPreview(entity, parameters, 0, true);
        QCOMPARE(top.size(), QSize(70, 70));
        QCOMPARE(at(top, 35, 35), QColor(0, 255, 0));
        QCOMPARE(top.pixel(0, 0), 0u);
        // From the front at eye level the camera faces the blue back wall.
        const QImage front = renderer.renderPreview(entity, parameters, 0, false);
        QCOMPARE(at(front, 40, 40), QColor(0, 0, 255));
        // The camera's elevation changes 3D frames only.
        Parameters raised = parameters;
        raised.cameraElevation = 1.0f;
        QCOMPARE(renderer.renderPreview(entity, raised, 0, true), top);
        QVERIFY(renderer.renderPreview(entity, raised, 0, false) != front);
    }

    void texturedSurface()
    {
        Models models;
        Renderer renderer;
        const auto entity = load(renderer, models.url(QStringLiteral("quad.usdz")));
        // The large variant gives more pixels per texel. The fit is 0.95 × 2.5 × 0.5 ÷ 1.4142 =
        // 0.8397, for a half diagonal of about 1.4142.
        Parameters parameters = fitted(entity, SRFVariant::large);
        parameters.lightingEnabled = false;
        const QImage frame = renderer.renderPreview(entity, parameters, 0, false);
        QCOMPARE(frame.size(), QSize(220, 220));
        // The quad (scaled to 0.8397, so 128 pixels wide) fills the middle; its texture's
        // top-left texel is red, then green to the right, blue below, white diagonally. The
        // texel centres lie a quarter of the quad in from its edges, 32 pixels from the middle.
        auto quadrant = [&](int dx, int dy) { return at(frame, 110 + dx, 110 + dy); };
        auto close = [](const QColor& actual, const QColor& expected) {
            // A pixel centre is not exactly on a texel centre: a little of the neighbour shows.
            return std::abs(actual.red() - expected.red()) < 40 && std::abs(actual.green() - expected.green()) < 40
                && std::abs(actual.blue() - expected.blue()) < 40 && actual.alpha() == 255;
        };
        const int d = 32;
        QVERIFY(close(quadrant(-d, -d), QColor(255, 0, 0)));
        QVERIFY(close(quadrant(d, -d), QColor(0, 255, 0)));
        QVERIFY(close(quadrant(-d, d), QColor(0, 0, 255)));
        QVERIFY(close(quadrant(d, d), QColor(255, 255, 255)));
        // Between the texels the filter blends: half red, half green in linear light.
        const QColor between = quadrant(0, -d);
        // Half intensity in linear light is stored as about 188, while averaging the stored values
        // would give about 128. The bound of 150 tells the two apart.
        QVERIFY(between.red() > 150 && between.green() > 150 && between.blue() < 40);
        QCOMPARE(frame.pixel(2, 2), 0u);
    }

    // ---- full runs

    void fullRun_data()
    {
        QTest::addColumn<SRFVariant>("variant");
        QTest::addColumn<int>("side3D");
        QTest::addColumn<int>("side2D");
        QTest::addColumn<int>("count2D");
        QTest::addColumn<QSize>("sheetSize");

        // The sheet has a row of 36 3D frames above the 2D row: 36 × 80 = 2880 wide and 80 + 70 =
        // 150 high. The large variant has one 2D frame, but its sheet is still 36 × 220 = 7920
        // wide.
        QTest::newRow("small") << SRFVariant::small << 80 << 70 << 36 << QSize(2880, 150);
        QTest::newRow("large") << SRFVariant::large << 220 << 220 << 1 << QSize(7920, 440);
    }

    void fullRun()
    {
        QFETCH(SRFVariant, variant);
        QFETCH(int, side3D);
        QFETCH(int, side2D);
        QFETCH(int, count2D);
        QFETCH(QSize, sheetSize);
        Models models;
        Renderer renderer;
        const auto entity = load(renderer, models.url(QStringLiteral("box.usdz")));
        const Parameters parameters = fitted(entity, variant);
        QList<QPair<int, int>> progress;
        const Renderer::RenderResult result
            = awaitTask(renderer.renderAllFrames(entity, parameters, [&](int done, int total) {
                  progress.append({ done, total });
              }));

        const int total = 36 + count2D;
        // Progress is reported once per frame, counting from 1 across both kinds: 72 calls for
        // small and 37 for large.
        QCOMPARE(progress.size(), total);
        for (int i = 0; i < total; ++i)
            QCOMPARE(progress[i], qMakePair(i + 1, total));
        QCOMPARE(result.frames3D.size(), 36);
        QCOMPARE(result.frames2D.size(), count2D);
        for (const QImage& frame : result.frames3D)
            QCOMPARE(frame.size(), QSize(side3D, side3D));
        for (const QImage& frame : result.frames2D)
            QCOMPARE(frame.size(), QSize(side2D, side2D));
        QCOMPARE(result.spriteSheet.size(), sheetSize);
        QCOMPARE(result.spriteSheet.format(), QImage::Format_RGBA8888_Premultiplied);
        // The frames stand in the sheet as they are; the rest of the 2D row is transparent.
        QCOMPARE(result.spriteSheet.copy(0, 0, side3D, side3D), result.frames3D[0]);
        QCOMPARE(result.spriteSheet.copy(35 * side3D, 0, side3D, side3D), result.frames3D[35]);
        // The 2D row starts right below the 3D row. For small the last frame stands at x = 35 × 70
        // = 2450, y = 80.
        QCOMPARE(result.spriteSheet.copy((count2D - 1) * side2D, side3D, side2D, side2D), result.frames2D.last());
        // For small the 2D frames end at 36 × 70 = 2520, which leaves 360 empty columns; for large
        // 7700 are left.
        QVERIFY(transparentIn(
            result.spriteSheet, QRect(count2D * side2D, side3D, sheetSize.width() - count2D * side2D, side2D)));
        // Frame 0 is the preview of frame 0; the run's 2D frames follow the variant's turns.
        QCOMPARE(result.frames3D[0], renderer.renderPreview(entity, parameters, 0, false));
        QCOMPARE(result.frames2D[0], renderer.renderPreview(entity, parameters, 0, true));
        // Frame 9 tells the variants apart: small stores a turned top view there, while the one 2D
        // frame of large is unturned and must differ from a preview of frame 9.
        if (variant == SRFVariant::small)
            QCOMPARE(result.frames2D[9], renderer.renderPreview(entity, parameters, 9, true));
        else
            QVERIFY(result.frames2D[0] != renderer.renderPreview(entity, parameters, 9, true));
    }

    void sharedModelStaysInsideEveryFrame_data()
    {
        QTest::addColumn<SRFVariant>("variant");
        QTest::newRow("large (the window's default)") << SRFVariant::large;
        QTest::newRow("small") << SRFVariant::small;
    }

    // The public box model at the creation window's defaults (elevation 0.52, 3D scale 1 and
    // 2D scale 1.5 times the auto-fit scale): in every frame the drawn pixels keep clear of
    // the frame's edges by 2 % of its side (at least one pixel), so no corner is cut.
    void sharedModelStaysInsideEveryFrame()
    {
        QFETCH(SRFVariant, variant);
        Renderer renderer;
        const auto entity = load(renderer, QUrl::fromLocalFile(sharedFixture(QStringLiteral("BoxAnimated.usdz"))));
        const float fit = Renderer::autoFitScale(entity, variant);
        Parameters parameters;
        parameters.variant = variant;
        parameters.cameraElevation = 0.52f;
        parameters.scale = 1.0f * fit;
        parameters.scale2D = 1.5f * fit;
        const Renderer::RenderResult result = awaitTask(renderer.renderAllFrames(entity, parameters, {}));

        // The QVERIFY2 macros return from this lambda only, so the 2D frames are still checked
        // after a 3D frame has failed.
        const auto check = [](const QList<QImage>& frames, const QString& kind) {
            for (qsizetype i = 0; i < frames.size(); ++i) {
                const QImage& frame = frames[i];
                // Integer division: 220 ÷ 50 gives 4, while 80 and 70 both give 1.
                const int margin = std::max(1, frame.width() / 50);
                // Starts as a null rectangle, which a union ignores, and grows to the bounding box
                // of the drawn pixels. If it is still empty afterwards, nothing was drawn.
                QRect drawn;
                for (int y = 0; y < frame.height(); ++y) {
                    for (int x = 0; x < frame.width(); ++x) {
                        if (qAlpha(frame.pixel(x, y)) > 0)
                            drawn |= QRect(x, y, 1, 1);
                    }
                }
                // For 220 pixels and a margin of 4 this spans (4, 4) to (215, 215), both ends
                // included.
                const QRect inside = frame.rect().adjusted(margin, margin, -margin, -margin);
                QVERIFY2(!drawn.isEmpty(), qPrintable(kind + QStringLiteral(" frame %1 is empty").arg(i)));
                QVERIFY2(inside.contains(drawn),
                    qPrintable(kind
                        + QStringLiteral(" frame %1 draws at (%2, %3)-(%4, %5), outside (%6, %7)-(%8, %9)")
                              .arg(i)
                              .arg(drawn.left())
                              .arg(drawn.top())
                              .arg(drawn.right())
                              .arg(drawn.bottom())
                              .arg(inside.left())
                              .arg(inside.top())
                              .arg(inside.right())
                              .arg(inside.bottom())));
            }
        };
        check(result.frames3D, QStringLiteral("3D"));
        check(result.frames2D, QStringLiteral("2D"));
    }

    void identicalBytesOnTwoRuns()
    {
        Models models;
        QByteArray first;
        for (int run = 0; run < 2; ++run) {
            // A new renderer for each run, so the second one cannot simply reuse buffers or a
            // scene from the first.
            Renderer renderer;
            const auto entity = load(renderer, models.url(QStringLiteral("quad.usdz")));
            Parameters parameters = fitted(entity);
            parameters.cameraElevation = 0.4f;
            const Renderer::RenderResult result = awaitTask(renderer.renderAllFrames(entity, parameters, {}));
            const QByteArray bytes = bytesOf(result.spriteSheet);
            if (run == 0)
                first = bytes;
            else
                QVERIFY(bytes == first);
        }
    }

    void runKeepsItsSceneThroughAReset()
    {
        Models models;
        Renderer renderer;
        const auto entity = load(renderer, models.url(QStringLiteral("box.usdz")));
        int calls = 0;
        const Renderer::RenderResult result
            = awaitTask(renderer.renderAllFrames(entity, fitted(entity), [&](int done, int) {
                  ++calls;
                  // Resets from inside the run's own progress callback. The remaining frames must
                  // still be drawn, all 36 + 36 = 72 of them, so the run cannot depend on the
                  // scene the renderer has just let go of.
                  if (done == 5)
                      renderer.reset();
              }));
        QCOMPARE(calls, 72);
        QCOMPARE(result.frames2D.size(), 36);
        QVERIFY(!renderer.isLoaded());
    }

    void spriteSheetOfFewerFrames()
    {
        // Frames are placed at their own size; what no frame covers stays transparent.
        QImage frame(80, 80, QImage::Format_RGBA8888_Premultiplied);
        frame.fill(QColor(10, 20, 30));
        // The sheet's size comes from the variant and not from the number of frames, so one 3D
        // frame and no 2D frames still give 2880 × 150.
        const QImage sheet = Renderer::composeSpriteSheet({ frame }, {}, SRFVariant::small);
        QCOMPARE(sheet.size(), QSize(2880, 150));
        QCOMPARE(sheet.copy(0, 0, 80, 80), frame);
        // The two rectangles cover the rest of the 3D row, 2880 - 80 = 2800 columns, and the whole
        // 2D row below it.
        QVERIFY(transparentIn(sheet, QRect(80, 0, 2800, 80)));
        QVERIFY(transparentIn(sheet, QRect(0, 80, 2880, 70)));
    }
};

// The class uses Q_OBJECT inside a source file, so the generated moc code has to be included
// below, after the class is defined.
WL_TEST_GUI_MAIN(TestVehicleModelRenderer)
#include "tst_VehicleModelRenderer.moc"
