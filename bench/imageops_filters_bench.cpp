// Neighbourhood filters and effects on a 24-megapixel (6000 × 4000) colour image. The /1 and /2
// arguments are the worker threads. The picture is generated here, or read from the binary PPM
// named by PHOTERRA_BENCH_PICTURE: bench/compare_filters.sh passes the one it gives ImageMagick
// and vips.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "imageops/blur.h"
#include "imageops/convolution.h"
#include "imageops/edge_shen_castan.h"
#include "imageops/effects_distort.h"
#include "imageops/red_eye.h"
#include "imageops/row_bands.h"
#include "imageops/sharpen.h"

using namespace imageops;

namespace {

// The size of the generated picture only. A picture read from a PPM keeps its own size.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A binary PPM (P6, maxval 255) without comments.
TImageBuffer ReadPpm(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    if (!in || magic != "P6" || maxval != 255) throw std::runtime_error(std::string("not a binary PPM: ") + path);
    TImageBuffer image(width, height, TPixelFormat::pf24RGB);
    std::string row(static_cast<std::size_t>(width) * 3, '\0');
    // Each row is read into a byte buffer, and its triples are stored into the TRGB aggregate in
    // reverse byte order.
    for (int y = 0; y < height; ++y) {
        in.read(row.data(), static_cast<std::streamsize>(row.size()));
        TRGB* out = image.RgbLine(y);
        for (int x = 0; x < width; ++x)
            out[x] = {static_cast<std::uint8_t>(row[3 * x + 2]), static_cast<std::uint8_t>(row[3 * x + 1]),
                      static_cast<std::uint8_t>(row[3 * x])};
    }
    // A truncated file is reported only after every row has been attempted, so a short read is
    // caught once, here.
    if (!in) throw std::runtime_error(std::string("short PPM: ") + path);
    return image;
}

// Smooth gradients with noise, so edges and flat parts both occur.
TImageBuffer Generated() {
    TImageBuffer image(kWidth, kHeight, TPixelFormat::pf24RGB);
    std::mt19937 random(1);
    for (int y = 0; y < kHeight; ++y) {
        TRGB* row = image.RgbLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const int noise = static_cast<int>(random() % 32);
            row[x] = {static_cast<std::uint8_t>((x / 7 + noise) & 255),
                      static_cast<std::uint8_t>((y / 5 + noise) & 255),
                      static_cast<std::uint8_t>(((x + y) / 11 + noise) & 255)};
        }
    }
    return image;
}

// The picture is built once, on the first call, and shared by every benchmark and thread count.
// The variable is read only then, and an empty value counts as unset. An exception from ReadPpm
// leaves that first call.
const TImageBuffer& Picture() {
    static const TImageBuffer picture = [] {
        const char* path = std::getenv("PHOTERRA_BENCH_PICTURE");
        return path && *path ? ReadPpm(path) : Generated();
    }();
    return picture;
}

// state.range(0) is the /1 or /2 argument, the worker thread count. The filters change the picture
// in place, so each iteration copies a fresh picture with the timer paused, and only the operation
// is timed.
template <typename Operation>
void Run(benchmark::State& state, Operation operation) {
    SetWorkerThreads(static_cast<int>(state.range(0)));
    TImageBuffer image;
    for (auto _ : state) {
        state.PauseTiming();
        image = Picture();
        state.ResumeTiming();
        operation(image);
        benchmark::DoNotOptimize(image.ScanLine(0));
    }
    // Items are pixels, so the reported rate is pixels per second.
    state.SetItemsProcessed(state.iterations() * Picture().Width() * Picture().Height());
}

void BM_Blur3(benchmark::State& s) {
    Run(s, [](TImageBuffer& i) { Blur(i, 3.0); });
}
void BM_Blur10(benchmark::State& s) {
    Run(s, [](TImageBuffer& i) { Blur(i, 10.0); });
}
void BM_ApplyFilterLowPass2(benchmark::State& s) {
    Run(s, [](TImageBuffer& i) { ApplyFilterPreset(i, 8); });
}
void BM_ApplyFilterEdges(benchmark::State& s) {
    Run(s, [](TImageBuffer& i) { ApplyFilterPreset(i, 2); });
}
void BM_Sharpen(benchmark::State& s) {
    Run(s, [](TImageBuffer& i) { Sharpen(i, 10, 4); });
}
void BM_RemoveRedEyes(benchmark::State& s) {
    Run(s, [](TImageBuffer& i) { RemoveRedEyes(i); });
}
void BM_EdgeDetectShenCastan(benchmark::State& s) {
    Run(s, [](TImageBuffer& i) { EdgeDetectShenCastan(i, 0.99, 0.9, 7, 0, true); });
}
void BM_BumpMapping(benchmark::State& s) {
    Run(s, [](TImageBuffer& i) { BumpMapping(i, 3000, 2000, 3000, 3000, 30, TRGB{255, 255, 255}); });
}
void BM_Lens(benchmark::State& s) {
    Run(s, [](TImageBuffer& i) { Lens(i, 3000, 2000, 3000, 3000, 1.7); });
}
void BM_Wave(benchmark::State& s) {
    Run(s, [](TImageBuffer& i) { Wave(i, 10, 10, 0, false); });
}

}  // namespace

// Real time is used because with two workers the calling thread's own CPU time would miss the work
// done on the other thread.
BENCHMARK(BM_Blur3)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Blur10)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyFilterLowPass2)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyFilterEdges)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sharpen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RemoveRedEyes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EdgeDetectShenCastan)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BumpMapping)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lens)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Wave)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The benchmark library supplies main, which parses the standard benchmark options.
BENCHMARK_MAIN();
