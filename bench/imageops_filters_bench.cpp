// Neighbourhood filters and effects on a 24-megapixel (6000 × 4000) colour image. The /1 and /2
// arguments are the worker threads. bench/compare_filters.sh runs ImageMagick and vips on the
// same picture size for the side-by-side figures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "imageops/blur.h"
#include "imageops/convolution.h"
#include "imageops/edge_shen_castan.h"
#include "imageops/effects_distort.h"
#include "imageops/red_eye.h"
#include "imageops/row_bands.h"
#include "imageops/sharpen.h"

using namespace imageops;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Smooth gradients with noise, so edges and flat parts both occur.
const TImageBuffer& Picture() {
    static const TImageBuffer picture = [] {
        TImageBuffer image(kWidth, kHeight, TPixelFormat::pf24RGB);
        std::mt19937 random(1);
        for (int y = 0; y < kHeight; ++y) {
            TRGB* row = image.RgbLine(y);
            for (int x = 0; x < kWidth; ++x) {
                const int noise = static_cast<int>(random() % 32);
                row[x] = {static_cast<std::uint8_t>((x / 7 + noise) & 255), static_cast<std::uint8_t>((y / 5 + noise) & 255),
                          static_cast<std::uint8_t>(((x + y) / 11 + noise) & 255)};
            }
        }
        return image;
    }();
    return picture;
}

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
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_Blur3(benchmark::State& s) { Run(s, [](TImageBuffer& i) { Blur(i, 3.0); }); }
void BM_Blur10(benchmark::State& s) { Run(s, [](TImageBuffer& i) { Blur(i, 10.0); }); }
void BM_ApplyFilterLowPass2(benchmark::State& s) { Run(s, [](TImageBuffer& i) { ApplyFilterPreset(i, 8); }); }
void BM_ApplyFilterEdges(benchmark::State& s) { Run(s, [](TImageBuffer& i) { ApplyFilterPreset(i, 2); }); }
void BM_Sharpen(benchmark::State& s) { Run(s, [](TImageBuffer& i) { Sharpen(i, 10, 4); }); }
void BM_RemoveRedEyes(benchmark::State& s) { Run(s, [](TImageBuffer& i) { RemoveRedEyes(i); }); }
void BM_EdgeDetectShenCastan(benchmark::State& s) {
    Run(s, [](TImageBuffer& i) { EdgeDetectShenCastan(i, 0.99, 0.9, 7, 0, true); });
}
void BM_BumpMapping(benchmark::State& s) {
    Run(s, [](TImageBuffer& i) { BumpMapping(i, 3000, 2000, 3000, 3000, 30, TRGB{255, 255, 255}); });
}
void BM_Lens(benchmark::State& s) { Run(s, [](TImageBuffer& i) { Lens(i, 3000, 2000, 3000, 3000, 1.7); }); }
void BM_Wave(benchmark::State& s) { Run(s, [](TImageBuffer& i) { Wave(i, 10, 10, 0, false); }); }

}  // namespace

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

BENCHMARK_MAIN();
