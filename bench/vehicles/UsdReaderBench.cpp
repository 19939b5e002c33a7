// Reading crafted 3D model files of 256 KB and 1 MB, the shapes that once cost gigabytes or
// seconds: binary layers whose few bytes of LZ4 data claim a huge number of empty tokens,
// paths or field set entries, and text layers with one prim of many properties or one
// polygon of many corners. Each reports the file's size, whether the reader refused it, and
// the peak of the heap during one reading (everything allocated through operator new, counted
// here) in bytes and per byte of the file; time and memory must grow with the file, not faster.
#include "tests/vehicles/UsdcCrateBuilder.h"
#include "vehicles/usd/UsdModelReader.h"
#include "vehicles/usd/UsdReadError.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<size_t> liveBytes { 0 };
std::atomic<size_t> peakBytes { 0 };

void* counted(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    const size_t now = liveBytes += malloc_usable_size(p);
    size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) { }
    return p;
}

void released(void* p) noexcept
{
    if (!p)
        return;
    liveBytes -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

void* operator new(size_t size) { return counted(size); }
void* operator new[](size_t size) { return counted(size); }
void operator delete(void* p) noexcept { released(p); }
void operator delete[](void* p) noexcept { released(p); }
void operator delete(void* p, size_t) noexcept { released(p); }
void operator delete[](void* p, size_t) noexcept { released(p); }

using namespace wl;
using wl::test::UsdcCrateBuilder;

namespace {

enum class Shape { emptyTokens, manyPaths, manyFieldSets, manyProperties, bigPolygon };

// LZ4 packs a run of zeros into about a 255th: the counts are chosen so that the file comes
// out near the asked size.
QByteArray crafted(Shape shape, size_t size)
{
    UsdcCrateBuilder crate = UsdcCrateBuilder::triangleCrate();
    switch (shape) {
    case Shape::emptyTokens:
        crate.extraEmptyTokens = size * 240;
        return crate.build();
    case Shape::manyPaths: {
        const std::uint64_t count = size * 340;
        QByteArray section;
        UsdcCrateBuilder::put(section, count, 8);
        UsdcCrateBuilder::put(section, count, 8);
        for (int i = 0; i < 3; ++i)
            section += UsdcCrateBuilder::zeroInts(count);
        crate.replacedSections["PATHS"] = section;
        return crate.build();
    }
    case Shape::manyFieldSets: {
        const std::uint64_t count = size * 1000;
        QByteArray section;
        UsdcCrateBuilder::put(section, count, 8);
        crate.replacedSections["FIELDSETS"] = section + UsdcCrateBuilder::zeroInts(count);
        return crate.build();
    }
    case Shape::manyProperties: {
        std::string text = "#usda 1.0\ndef Mesh \"M\" {\n";
        for (int i = 0; text.size() + 40 < size; ++i)
            text += "    float primvars:p" + std::to_string(i) + " = " + std::to_string(i % 10) + "\n";
        text += "}\n";
        return QByteArray::fromStdString(text);
    }
    case Shape::bigPolygon: {
        std::string text = "#usda 1.0\ndef Mesh \"M\" {\n    point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n";
        const size_t corners = (size - text.size() - 80) / 2;
        text += "    int[] faceVertexCounts = [" + std::to_string(corners) + "]\n    int[] faceVertexIndices = [";
        for (size_t i = 0; i < corners; ++i)
            text += i % 3 == 0 ? "0," : i % 3 == 1 ? "1," : "2,";
        text += "]\n}\n";
        return QByteArray::fromStdString(text);
    }
    }
    return {};
}

void BM_ReadCrafted(benchmark::State& state)
{
    const Shape shape = Shape(state.range(0));
    const QByteArray bytes = crafted(shape, size_t(state.range(1)) * 1024);
    bool refused = false;
    size_t peak = 0;
    size_t triangles = 0;
    for (auto _ : state) {
        const size_t before = liveBytes.load();
        peakBytes = before;
        try {
            triangles = usd::UsdModelReader::loadBytes(bytes, QString()).triangleCount();
        } catch (const usd::UsdReadError&) {
            refused = true;
        } catch (const std::bad_alloc&) {
            state.SkipWithError("std::bad_alloc");
            return;
        }
        peak = std::max(peak, peakBytes.load() - before);
    }
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["triangles"] = double(triangles);
    state.counters["peak_heap_bytes"] = double(peak);
    state.counters["peak_per_file_byte"] = double(peak) / double(bytes.size());
}

void shapesAndSizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({ "shape", "kib" });
    for (int shape = 0; shape <= int(Shape::bigPolygon); ++shape) {
        for (int kib : { 256, 1024 })
            bench->Args({ shape, kib });
    }
}

} // namespace

// Shapes: 0 empty tokens, 1 many paths, 2 many field set entries (binary layers); 3 one prim
// with many properties, 4 one polygon of many corners (text layers).
BENCHMARK(BM_ReadCrafted)->Apply(shapesAndSizes)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
