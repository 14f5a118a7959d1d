// Reading and writing JPEG, PNG and TIFF files of a 24-megapixel picture through the image IO
// object, file to file, as the batch does. bench/codec_throughput.sh runs it beside the
// libraries' own tools on the same files.
//
//   codec_bench FOLDER [benchmark options]   FOLDER receives the input files
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "imageops/image_view.h"
#include "output/image_io.h"

namespace {

namespace fs = std::filesystem;
using imageops::TImageBuffer;

// Set once in main before any benchmark runs; every input and output file is placed here.
fs::path g_folder;
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photograph-like picture: smooth colour ramps and shapes with a little grain, so the
// compressors see realistic data rather than noise or flat colour.
TImageBuffer Picture() {
    TImageBuffer image(kWidth, kHeight, imageops::TPixelFormat::pf24RGB);
    // The fixed seed makes every run produce identical input files, so timings from different runs
    // can be compared.
    std::mt19937 random(7);
    for (int y = 0; y < kHeight; ++y) {
        imageops::TRGB* row = image.RgbLine(y);
        for (int x = 0; x < kWidth; ++x) {
            // Grain lies in -4..4.
            const int grain = static_cast<int>(random() % 9) - 4;
            const double wave = 60 * std::sin(x * 0.004) * std::cos(y * 0.006);
            // Red ramps from 30 to 230 across the width, plus the wave's ±60, clamped to 0..255;
            // e.g. at x 3000 the ramp part is 3000 * 200 / 6000 + 30 = 130.
            row[x].r =
                static_cast<std::uint8_t>(std::clamp(x * 200 / kWidth + 30 + grain + static_cast<int>(wave), 0, 255));
            row[x].g = static_cast<std::uint8_t>(std::clamp(y * 180 / kHeight + 40 + grain, 0, 255));
            row[x].b = static_cast<std::uint8_t>(std::clamp(128 + static_cast<int>(wave) - grain, 0, 255));
        }
    }
    return image;
}

// The batch's defaults, except what the peers are told to match: JPEG quality 80, PNG deflate
// level 5 without filtering, uncompressed TIFF.
output::TIOParams Params() { return output::TIOParams{}; }

// Writes a binary PPM: a short text header, then three bytes per pixel, row by row, giving an
// uncompressed copy of the same picture.
void WritePpm(const TImageBuffer& image, const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fprintf(file, "P6\n%d %d\n255\n", image.Width(), image.Height());
    // One row buffer is reused for every line instead of being allocated per row.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.Width()) * 3);
    for (int y = 0; y < image.Height(); ++y) {
        const imageops::TRGB* in = image.RgbLine(y);
        for (int x = 0; x < image.Width(); ++x) {
            row[3 * x] = in[x].r;
            row[3 * x + 1] = in[x].g;
            row[3 * x + 2] = in[x].b;
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
}

// The inputs are written once before any timing, so Read measures only loading and Write starts
// from an already decoded picture.
void MakeInputs() {
    imageops::TImageView view;
    view.Bitmap() = Picture();
    WritePpm(view.Bitmap(), g_folder / "source.ppm");
    output::TImageIO io(view);
    io.Params = Params();
    // Each format is written from the same in-memory picture with the same parameters.
    for (const char* name : {"source.jpg", "source.png", "source.tif"}) io.SaveToFile(g_folder / name);
}

// The view and IO object are made once; each iteration loads the file into them again, so only the
// load is timed.
void Read(benchmark::State& state, const char* name) {
    imageops::TImageView view;
    output::TImageIO io(view);
    for (auto _ : state) {
        io.LoadFromFile(g_folder / name);
        // An abort marks the benchmark as failed with the IO object's reason instead of reporting
        // a time.
        if (io.Aborting()) state.SkipWithError(io.AbortReason().c_str());
    }
}

void Write(benchmark::State& state, const char* name) {
    imageops::TImageView view;
    output::TImageIO io(view);
    // The PNG is loaded before timing starts, so every iteration saves the same picture.
    io.LoadFromFile(g_folder / "source.png");
    io.Params = Params();
    for (auto _ : state) {
        io.SaveToFile(g_folder / name);
        if (io.Aborting()) state.SkipWithError(io.AbortReason().c_str());
    }
}

// Added as an extra statistic so each report also shows the fastest repetition, the one least
// disturbed by other load.
double Minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

}  // namespace

// One iteration per repetition, because each iteration is a full read or write of the whole
// picture; JPEG repeats 10 times, PNG 3 and TIFF 5, and only the aggregates are reported.
BENCHMARK_CAPTURE(Read, jpg, "source.jpg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("min", Minimum)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(Write, jpg, "out.jpg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("min", Minimum)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(Read, png, "source.png")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", Minimum)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(Write, png, "out.png")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", Minimum)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(Read, tif, "source.tif")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", Minimum)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(Write, tif, "out.tif")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", Minimum)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    // An option in place of FOLDER is refused, so a benchmark flag is never taken as the folder.
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s FOLDER [benchmark options]\n", argv[0]);
        return 2;
    }
    g_folder = argv[1];
    fs::create_directories(g_folder);
    MakeInputs();
    // The benchmark library is handed argv from index 1 on, with the program name copied into that
    // slot, so FOLDER is dropped while the name stays first; count is reduced by one to match.
    argv[1] = argv[0];
    int count = argc - 1;
    benchmark::Initialize(&count, argv + 1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
