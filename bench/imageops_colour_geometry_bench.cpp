// Colour, tone and geometry operations on a 6000 × 4000 colour image, each with 1 and 2
// worker threads, beside a plain memcpy of the same pixels.
//
//   imageops_colour_geometry_bench [benchmark options]
//   imageops_colour_geometry_bench --write-ppm=PATH   writes the test image and exits
//                                                      (compare_ops.sh feeds it to the peers)

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "imageops/colour.h"
#include "imageops/colour_math.h"
#include "imageops/geometry.h"

using namespace imageops;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Smooth gradients with a little grain, like a photograph: every colour operation has work to
// do and a histogram that is neither flat nor a spike.
TImageBuffer MakeTestImage() {
    TImageBuffer image(kWidth, kHeight, TPixelFormat::pf24RGB);
    std::uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        TRGB* row = image.RgbLine(y);
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 28) - 8;
            const auto channel = [grain](int v) { return static_cast<std::uint8_t>(std::clamp(v + grain, 0, 255)); };
            row[x] = {channel((x + y) * 255 / (kWidth + kHeight)), channel(y * 255 / kHeight),
                      channel(x * 255 / kWidth)};
        }
    }
    return image;
}

const TImageBuffer& TestImage() {
    static const TImageBuffer image = MakeTestImage();
    return image;
}

using Operation = std::function<void(TImageBuffer&)>;

// Operations that keep the size run again and again on one copy.
void InPlace(benchmark::State& state, const Operation& operation) {
    SetWorkerThreads(static_cast<int>(state.range(0)));
    TImageBuffer image = TestImage();
    for (auto _ : state) {
        operation(image);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3LL);
}

// Operations that change the size start from a fresh copy each time (not timed).
void OnCopy(benchmark::State& state, const Operation& operation) {
    SetWorkerThreads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        TImageBuffer image = TestImage();
        state.ResumeTiming();
        operation(image);
        benchmark::DoNotOptimize(image.ScanLine(0));
    }
}

void Memcpy(benchmark::State& state) {
    const TImageBuffer& source = TestImage();
    TImageBuffer target(kWidth, kHeight, TPixelFormat::pf24RGB);
    const auto bytes = static_cast<std::size_t>(source.RowLength()) * kHeight;
    for (auto _ : state) {
        std::memcpy(target.ScanLine(0), source.ScanLine(0), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(bytes));
}

#define PHOTERRA_BENCH(kind, name, ...)                                     \
    BENCHMARK_CAPTURE(kind, name, [](TImageBuffer& image) { __VA_ARGS__; }) \
        ->Arg(1)                                                            \
        ->Arg(2)                                                            \
        ->UseRealTime()                                                     \
        ->Unit(benchmark::kMillisecond)

BENCHMARK(Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
PHOTERRA_BENCH(InPlace, AdjustRGB, AdjustRGB(image, 20, -10, 5));
PHOTERRA_BENCH(InPlace, Contrast, Contrast(image, 30));
PHOTERRA_BENCH(InPlace, GammaCorrect, GammaCorrect(image, 2.0, kAllChannels));
PHOTERRA_BENCH(InPlace, ConvertToGray, ConvertToGray(image));
PHOTERRA_BENCH(InPlace, Negative, Negative(image));
PHOTERRA_BENCH(InPlace, AdjustHSL, AdjustHSL(image, 10, 20, 0));
PHOTERRA_BENCH(InPlace, AutoEqualize, AutoEqualize(image));
PHOTERRA_BENCH(InPlace, FlipHorizontal, Flip(image, TFlipDir::fdHorizontal));
PHOTERRA_BENCH(InPlace, FlipVertical, Flip(image, TFlipDir::fdVertical));
PHOTERRA_BENCH(OnCopy, Crop, Crop(image, 500, 400, 5499, 3599));
PHOTERRA_BENCH(OnCopy, ResampleLanczos3Half, Resample(image, 3000, 2000, TResampleFilter::rfLanczos3));
// The window's view size: a strong shrink, many taps per destination pixel.
PHOTERRA_BENCH(OnCopy, ResampleLanczos3ToView, Resample(image, 1920, 1280, TResampleFilter::rfLanczos3));
PHOTERRA_BENCH(OnCopy, ResampleLanczos3Up, Resample(image, 9000, 6000, TResampleFilter::rfLanczos3));
PHOTERRA_BENCH(OnCopy, ResampleMitchellHalf, Resample(image, 3000, 2000, TResampleFilter::rfMitchell));
PHOTERRA_BENCH(OnCopy, ResampleTriangleHalf, Resample(image, 3000, 2000, TResampleFilter::rfTriangle));
PHOTERRA_BENCH(OnCopy, ResampleFastLinearHalf, Resample(image, 3000, 2000, TResampleFilter::rfFastLinear));
PHOTERRA_BENCH(OnCopy, ResampleNoneHalf, Resample(image, 3000, 2000, TResampleFilter::rfNone));
PHOTERRA_BENCH(OnCopy, Rotate30, Rotate(image, 30, true, TAntialiasMode::amFast, clBlack));
PHOTERRA_BENCH(OnCopy, Rotate90, Rotate(image, 90, true, TAntialiasMode::amFast, clBlack));

// Binary PPM, rows top to bottom in red, green, blue order.
bool WritePpm(const std::string& path) {
    const TImageBuffer& image = TestImage();
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << ' ' << kHeight << "\n255\n";
    std::string row(static_cast<std::size_t>(kWidth) * 3, '\0');
    for (int y = 0; y < kHeight; ++y) {
        const TRGB* in = image.RgbLine(y);
        for (int x = 0; x < kWidth; ++x) {
            row[3 * static_cast<std::size_t>(x)] = static_cast<char>(in[x].r);
            row[3 * static_cast<std::size_t>(x) + 1] = static_cast<char>(in[x].g);
            row[3 * static_cast<std::size_t>(x) + 2] = static_cast<char>(in[x].b);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string writeOption = "--write-ppm=";
    if (argc == 2 && std::strncmp(argv[1], writeOption.c_str(), writeOption.size()) == 0)
        return WritePpm(argv[1] + writeOption.size()) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
