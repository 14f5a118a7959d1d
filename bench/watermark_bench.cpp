// Watermark on a 6000 × 4000 picture with a 40 × 20 picture mark: time per render, and the
// peak memory of one tiled render in place (the filter chain's case) against the picture's
// own size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>

#include "filters/qt_text_raster.h"
#include "filters/watermark_render.h"

namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

TImageBuffer Picture() {
    TImageBuffer picture(kWidth, kHeight, TPixelFormat::pf24RGB);
    picture.Fill(imageops::RGBToColor(66, 127, 237));
    return picture;
}

// A 40 × 20 mark with a soft alpha edge, so every tile pixel is blended.
filters::WatermarkSettings MarkSettings(bool single) {
    TImageBuffer mark(40, 20, TPixelFormat::pf24RGB);
    mark.Fill(imageops::RGBToColor(250, 250, 250));
    TImageBuffer& alpha = mark.GetAlphaChannel();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) alpha.ScanLine(y)[x] = static_cast<std::uint8_t>(6 * x);
    filters::WatermarkSettings settings({}, [mark](const std::filesystem::path&) { return std::optional(mark); });
    settings.LoadPicture("mark");
    settings.imageEnabled = true;
    settings.imageOpacity = 50;
    settings.single = single;
    return settings;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Render(benchmark::State& state, bool single) {
    const filters::QtTextRaster raster;  // unused by a picture mark
    filters::WatermarkSettings settings = MarkSettings(single);
    const TImageBuffer source = Picture();
    TImageBuffer result;
    for (auto _ : state) {
        filters::RenderWatermark(settings, source, result, raster);
        benchmark::DoNotOptimize(result.ScanLine(0));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_WatermarkTiled(benchmark::State& state) { Render(state, false); }
void BM_WatermarkSingle(benchmark::State& state) { Render(state, true); }
BENCHMARK(BM_WatermarkTiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatermarkSingle)->Unit(benchmark::kMillisecond);

// Peak growth of one render in place, measured first, before the benchmarks grow the heap.
void ReportPeak(bool single) {
    const filters::QtTextRaster raster;
    filters::WatermarkSettings settings = MarkSettings(single);
    TImageBuffer picture = Picture();
    const double pictureMb = static_cast<double>(picture.RowLength()) * kHeight / (1 << 20);
    const long before = PeakKilobytes();
    filters::RenderWatermark(settings, picture, picture, raster);
    const double extraMb = (PeakKilobytes() - before) / 1024.0;
    std::printf("%s in place: picture %.1f MB, peak %.1f MB above it: %.2f x the picture\n",
                single ? "single" : "tiled", pictureMb, extraMb, (pictureMb + extraMb) / pictureMb);
}

}  // namespace

int main(int argc, char** argv) {
    ReportPeak(argc > 1 && std::string_view(argv[1]) == "--peak-single");
    if (argc > 1 && std::string_view(argv[1]).starts_with("--peak")) return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
