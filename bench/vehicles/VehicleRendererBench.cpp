// Rendering vehicle icons from a 50,000-triangle textured model (a torus of 125 × 200 quads
// with a 512 × 512 texture, packed as a model package): one preview frame at 220 px and the
// full small and large runs, plus reading the package itself.
#include "vehicles/VehicleModelRenderer.h"
#include "vehicles/usd/UsdModelReader.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

using namespace wl;

namespace {

// The grid closes on itself both ways, so points and quads are equally many: 125 × 200 = 25,000,
// and each quad makes two triangles.
constexpr int rings = 125;
constexpr int segments = 200;

QByteArray texturePng()
{
    QImage image(512, 512, QImage::Format_RGBA8888);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x)
            image.setPixelColor(x, y, QColor((x * 7) & 0xFF, (y * 5) & 0xFF, ((x ^ y) * 3) & 0xFF));
    }
    QByteArray bytes;
    // The buffer writes straight into the byte array, so the PNG is encoded without touching the
    // disk.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds the text layer in one string: face sizes, corner indices, points, texture coordinates,
// then the material. Points and texture coordinates must follow the same ring-then-segment order
// that the index lambda assumes.
QByteArray torusLayer()
{
    QByteArray text = "#usda 1.0\n(\n    upAxis = \"Y\"\n)\n\ndef Mesh \"Torus\"\n{\n";
    text += "    int[] faceVertexCounts = [";
    for (int i = 0; i < rings * segments; ++i)
        text += i ? ", 4" : "4";
    text += "]\n    int[] faceVertexIndices = [";
    // The remainders join the last ring and segment to the first: index(124, 200) is 24800 and
    // index(125, 0) is 0. No seam points are stored twice.
    auto index = [](int ring, int segment) { return (ring % rings) * segments + (segment % segments); };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // Walks around the quad's edge rather than across it; the first quad is 0, 1, 201,
            // 200.
            text += QByteArray::number(index(r, s)) + ", " + QByteArray::number(index(r, s + 1)) + ", "
                + QByteArray::number(index(r + 1, s + 1)) + ", " + QByteArray::number(index(r + 1, s));
            text += (r == rings - 1 && s == segments - 1) ? "" : ", ";
        }
    }
    text += "]\n    point3f[] points = [";
    QByteArray uvs;
    for (int r = 0; r < rings; ++r) {
        // u turns around the ring and v around the tube, with radii 1 and 0.35. At u = 0 the outer
        // point (v = 0) has x = 1.35 and the inner one (v = π) x = 0.65; y is the tube's height,
        // matching the layer's up axis.
        const double u = 2 * M_PI * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double v = 2 * M_PI * s / segments;
            const double x = (1.0 + 0.35 * std::cos(v)) * std::cos(u);
            const double z = (1.0 + 0.35 * std::cos(v)) * std::sin(u);
            const double y = 0.35 * std::sin(v);
            const bool last = r == rings - 1 && s == segments - 1;
            text += "(" + QByteArray::number(x, 'f', 6) + ", " + QByteArray::number(y, 'f', 6) + ", "
                + QByteArray::number(z, 'f', 6) + ")" + (last ? "" : ", ");
            // Collected in the same pass as the points, so entry n of both lists belongs to the
            // same vertex.
            uvs += "(" + QByteArray::number(double(r) / rings, 'f', 6) + ", "
                + QByteArray::number(double(s) / segments, 'f', 6) + ")" + (last ? "" : ", ");
        }
    }
    // "vertex" means one coordinate pair per point, so this list must be as long as the points
    // list.
    text += "]\n    texCoord2f[] primvars:st = [" + uvs + "] (\n        interpolation = \"vertex\"\n    )\n";
    text += "    rel material:binding = </Looks/Paint>\n}\n\n";
    // The paths here have to agree with the material:binding line above, and the asset name with
    // the picture's entry name in package().
    text += R"(def Scope "Looks"
{
    def Material "Paint"
    {
        token outputs:surface.connect = </Looks/Paint/Surface.outputs:surface>
        def Shader "Surface"
        {
            uniform token info:id = "UsdPreviewSurface"
            color3f inputs:diffuseColor.connect = </Looks/Paint/Texture.outputs:rgb>
            token outputs:surface
        }
        def Shader "Texture"
        {
            uniform token info:id = "UsdUVTexture"
            asset inputs:file = @paint.png@
            float3 outputs:rgb
        }
    }
}
)";
    return text;
}

// A package of stored entries, the layer first (the data alignment does not matter here).
QByteArray package()
{
    struct File {
        QByteArray name;
        QByteArray data;
    };
    const File files[] = { { "torus.usda", torusLayer() }, { "paint.png", texturePng() } };
    QByteArray out;
    QByteArray directory;
    // Low byte first, as the ZIP format asks: 0x4b50 is appended as 50 4B. put32 builds on this by
    // writing the low half first.
    auto put16 = [](QByteArray& b, std::uint32_t v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto put32 = [&](QByteArray& b, std::uint32_t v) {
        put16(b, v & 0xFFFF);
        put16(b, v >> 16);
    };
    for (const File& file : files) {
        // Taken before anything of this entry is appended, because the directory record must point
        // at the start of the local header.
        const std::uint32_t offset = std::uint32_t(out.size());
        // The local header and the directory record share most of their fields, so one body writes
        // both: the first pass goes to the output, the second to the directory, with the
        // additional fields only there.
        for (int central = 0; central < 2; ++central) {
            QByteArray& b = central ? directory : out;
            put32(b, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(b, 20);
            put16(b, 20);
            put16(b, 0);
            put16(b, 0);
            put16(b, 0);
            put16(b, 0x21);
            put32(b, 0);
            // Compressed and uncompressed size are the same because entries are stored as they
            // are.
            put32(b, std::uint32_t(file.data.size()));
            put32(b, std::uint32_t(file.data.size()));
            put16(b, std::uint32_t(file.name.size()));
            put16(b, 0);
            if (central) {
                put16(b, 0);
                put16(b, 0);
                put16(b, 0);
                put32(b, 0);
                put32(b, offset);
            }
            b.append(file.name);
            if (!central)
                b.append(file.data);
        }
    }
    // The directory follows the last entry's data; its start must be noted before it is appended,
    // for the end record.
    const std::uint32_t directoryOffset = std::uint32_t(out.size());
    out.append(directory);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // Entries on this disk and in total; both must match the length of the files array.
    put16(out, 2);
    put16(out, 2);
    put32(out, std::uint32_t(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

// Blocks the caller until the task is done by running a nested event loop, which needs an
// application object to exist. The result is moved out, so large results are not copied.
template <typename T> T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    // The coroutine reaches its captures through this lambda object, so the lambda needs a name
    // and must live until the coroutine ends.
    auto runner = [&]() -> QCoro::Task<void> {
        result = co_await task;
        loop.quit();
    };
    QCoro::Task<void> running = runner();
    // A task that finishes at once has already called quit, which does nothing to a loop not yet
    // running; entering exec then would wait forever.
    if (!result)
        loop.exec();
    return std::move(*result);
}

// The loaded model shared by the render benchmarks. Members are destroyed in reverse order, so the
// entity goes before the renderer and the folder is removed last.
struct Fixture {
    QTemporaryDir folder;
    VehicleModelRenderer renderer;
    VehicleModelRenderer::ModelEntity entity;

    Fixture()
    {
        const QString path = folder.filePath(QStringLiteral("torus.usdz"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(package());
        // Closing flushes the buffered bytes, so the loader sees the whole package.
        file.close();
        entity = await(renderer.loadModel(QUrl::fromLocalFile(path)));
    }

    VehicleModelRenderer::RenderParameters parameters(SRFVariant variant) const
    {
        VehicleModelRenderer::RenderParameters p;
        p.variant = variant;
        p.cameraElevation = 0.35f;
        // The scale is fitted to the loaded entity and the variant, so this works only once the
        // constructor has loaded the model.
        p.scale = VehicleModelRenderer::autoFitScale(entity, variant);
        p.scale2D = p.scale;
        return p;
    }
};

// Built on the first call and kept for later ones, so the model loads once. That first call must
// come after main has created the application, since loading runs an event loop.
Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

void BM_ReadPackage(benchmark::State& state)
{
    // Reads from memory, without the fixture, so neither disk access nor rendering enters the
    // time.
    const QByteArray bytes = package();
    for (auto _ : state) {
        usd::VehicleModel model = usd::UsdModelReader::loadBytes(bytes, QString());
        benchmark::DoNotOptimize(model.positions.data());
    }
}

void BM_Preview220(benchmark::State& state)
{
    Fixture& f = fixture();
    const auto parameters = f.parameters(SRFVariant::large);
    int frame = 0;
    for (auto _ : state) {
        // The frame number cycles through 0 to 35, so the time averages over the views.
        QImage image = f.renderer.renderPreview(f.entity, parameters, frame++ % 36, false);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["triangles"] = double(f.entity->triangleCount());
}

void BM_FullRun(benchmark::State& state)
{
    Fixture& f = fixture();
    const auto parameters = f.parameters(state.range(0) == 0 ? SRFVariant::small : SRFVariant::large);
    for (auto _ : state) {
        // Waits for the whole run, so each pass covers all frames and the finished sprite sheet.
        auto result = await(f.renderer.renderAllFrames(f.entity, parameters, {}));
        benchmark::DoNotOptimize(result.spriteSheet.constBits());
    }
}

} // namespace

BENCHMARK(BM_ReadPackage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview220)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRun)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Has to exist before the benchmarks run, because the fixture and await depend on its event
    // handling.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
