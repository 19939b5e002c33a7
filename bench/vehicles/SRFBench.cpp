// Reading and writing vehicle icon files of the two full sizes (2880 × 150 and 7920 × 440
// sprite sheets). The writer prints two log lines per file; run with standard output sent
// elsewhere (or --benchmark_out) to keep the table readable.
#include "vehicles/SRFParser.h"
#include "vehicles/SRFWriter.h"

#include <benchmark/benchmark.h>

#include <QImage>

using namespace wl;

namespace {

// A sheet with opaque, half-transparent and transparent pixels in every frame.
QImage benchSheet(SRFVariant variant)
{
    const SRFVariantLayout layout = layoutOf(variant);
    QImage sheet(layout.sheetWidth(), layout.sheetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < sheet.height(); ++y) {
        // The row pointer is fetched anew for every y because scanLine honours the image's own
        // bytes per line.
        QRgb* row = reinterpret_cast<QRgb*>(sheet.scanLine(y));
        for (int x = 0; x < sheet.width(); ++x) {
            // Alpha runs along the diagonals in steps of four: x + y = 0 gives 0, 1 gives 128, 2
            // and 3 give 255, so half the pixels are opaque and a quarter each are
            // half-transparent and transparent.
            const int alpha = (x + y) % 4 == 0 ? 0 : ((x + y) % 4 == 1 ? 128 : 255);
            // Each channel wraps at 256, and the unpremultiplied format lets transparent pixels
            // keep their colour.
            row[x] = qRgba(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF, alpha);
        }
    }
    return sheet;
}

// Maps the registered argument to a variant: 0 is small, any other value large, which is what the
// argument name "large" in the table says.
SRFVariant variantOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? SRFVariant::small : SRFVariant::large;
}

void BM_WriteSheet(benchmark::State& state)
{
    const SRFVariant variant = variantOf(state);
    // Painted before the loop, so only the writing is timed.
    const QImage sheet = benchSheet(variant);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray file = SRFWriter::write(sheet, variant, SRFMetadata::forNewIcons());
        // Throughput counts the bytes of the finished files, not the pixels that went in.
        bytes += file.size();
        benchmark::DoNotOptimize(file.constData());
    }
    state.SetBytesProcessed(bytes);
}

void BM_ParseFile(benchmark::State& state)
{
    const SRFVariant variant = variantOf(state);
    const QByteArray file = SRFWriter::write(benchSheet(variant), variant, SRFMetadata::forNewIcons());
    for (auto _ : state) {
        const SRFFile parsed = SRFParser::parse(file);
        benchmark::DoNotOptimize(parsed.section3D.alphaData.constData());
    }
    // Every pass parses the same bytes, so the total is the number of passes times one file's
    // size.
    state.SetBytesProcessed(qint64(state.iterations()) * file.size());
}

void BM_SpriteSheetFromFile(benchmark::State& state)
{
    const SRFVariant variant = variantOf(state);
    // Writing and parsing happen once up front; the loop times only the step from parsed data to
    // image.
    const SRFFile parsed = SRFParser::parse(SRFWriter::write(benchSheet(variant), variant, SRFMetadata::forNewIcons()));
    for (auto _ : state) {
        const auto sheet = SRFParser::spriteSheetImage(parsed);
        benchmark::DoNotOptimize(sheet->constBits());
    }
}

void BM_FrameImage(benchmark::State& state)
{
    const SRFVariant variant = variantOf(state);
    const SRFFile parsed = SRFParser::parse(SRFWriter::write(benchSheet(variant), variant, SRFMetadata::forNewIcons()));
    int frame = 0;
    for (auto _ : state) {
        const auto image = SRFParser::frameImage(parsed.section3D, frame);
        benchmark::DoNotOptimize(image->constBits());
        // Steps through frames 0 to 35 and back to 0, so the result averages over the frames
        // instead of repeating one.
        frame = (frame + 1) % 36;
    }
}

} // namespace

BENCHMARK(BM_WriteSheet)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFile)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteSheetFromFile)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameImage)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
