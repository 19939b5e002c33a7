// An atlas the size of the maker's (about 400 sprites of 48 × 48 pixels on one sheet, half
// of them waypoint symbols) cut into PNG files and 64 × 64 palette bitmaps.

#include "symbols/GarminSymbolExtractor.h"
#include "tests/support/AwaitTask.h"

#include <benchmark/benchmark.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

using namespace wl;

namespace {

// Builds a fake application folder holding a sprite sheet and its JSON manifest, then times the
// extractor reading it. The sheet and the manifest come from the same loop and must agree, since
// the manifest's rectangles say where each sprite lies. One extractor and one output folder serve
// all passes, so only the first pass starts with no earlier output.
constexpr int columns = 20;
constexpr int rows = 20;
constexpr int side = 48;

QString makeApp(const QTemporaryDir& dir)
{
    const QString atlas = dir.filePath(QStringLiteral("Tread.app/Contents/AtlasPages/UserData/2pt0X"));
    QDir().mkpath(atlas);
    QImage sheet(columns * side, rows * side, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    QByteArray manifest = "{\"Items\": [";
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Sprite 47 is row 2, column 7, so its rectangle starts at X 336, Y 96, and its odd
            // index gives it the name icon_47.png.
            const int index = row * columns + column;
            // Leaves a transparent margin of 6 pixels round a 36 × 36 block, so neighbouring
            // sprites never touch; index * 7 shifts the hue from one to the next.
            for (int y = 6; y < side - 6; ++y)
                for (int x = 6; x < side - 6; ++x)
                    sheet.setPixelColor(column * side + x, row * side + y,
                        QColor::fromHsv((x * 4 + y * 3 + index * 7) % 360, 200, 220));
            const QString name = index % 2 == 0 ? QStringLiteral("IOP_SYM_%1.png").arg(index)
                                                : QStringLiteral("icon_%1.png").arg(index);
            // The separator goes before every item but the first, which keeps the JSON free of a
            // stray comma. %5 fills both width and height.
            manifest += QStringLiteral("%1{\"Name\": \"%2\", \"X\": %3, \"Y\": %4, \"Width\": %5, \"Height\": %5}")
                            .arg(index == 0 ? QString() : QStringLiteral(", "), name)
                            .arg(column * side)
                            .arg(row * side)
                            .arg(side)
                            .toUtf8();
        }
    }
    manifest += "]}";
    sheet.save(atlas + QStringLiteral("/image.png"));
    QFile file(atlas + QStringLiteral("/manifest.json"));
    file.open(QIODevice::WriteOnly);
    file.write(manifest);
    // Only the application folder is returned; the extractor has to find the atlas below it.
    return dir.filePath(QStringLiteral("Tread.app"));
}

void BM_ExtractAtlas(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString app = makeApp(dir);
    GarminSymbolExtractor extractor(
        GarminSymbolExtractor::Options { dir.filePath(QStringLiteral("Wanderloom/GarminSymbols")), {} });
    for (auto _ : state) {
        const GarminSymbolExtractor::Outcome outcome = wl::test::awaitTask(extractor.extract(app, {}));
        benchmark::DoNotOptimize(outcome.skippedSprites.size());
    }
    state.counters["sprites"] = double(columns * rows);
}
BENCHMARK(BM_ExtractAtlas)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is made, because its constructor picks the
    // platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
