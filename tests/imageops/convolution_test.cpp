/*
 * Checks ApplyFilter and ApplyFilterPreset against hand-worked values on flat images, a single
 * bright dot, and a slow per-pixel reference run over random kernels, divisors and image sizes
 * down to 1 × 1. Both the reference and the filter read a copy of the source, so each output pixel
 * depends only on original neighbours. Further cases cover preset indexes outside the table, an
 * alpha plane that must stay untouched, and the processor converting a bilevel bitmap to 24-bit
 * colour before it filters.
 */
#include "imageops/convolution.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>

#include "imageops/image_proc.h"
#include "imageops/image_view.h"
#include "test_support.h"

using namespace imageops;
using testing_support::Noise;
using testing_support::SameImage;
using testing_support::Solid;

namespace {

// Direct weighted sum with 64-bit products, the edge row or column standing in for missing
// neighbours, then ClampByte(abs(sum) div divisor).
TImageBuffer ReferenceFilter(const TImageBuffer& image, const TConvKernel& kernel) {
    const int w = image.Width(), h = image.Height();
    const std::int64_t divisor = kernel.divisor == 0 ? 1 : kernel.divisor;
    // Copying the input keeps its size, format and alpha plane, and the loops overwrite only the
    // three colour bytes of each pixel.
    TImageBuffer out = image;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                std::int64_t sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // A neighbour outside the image is clamped to the nearest row or column,
                        // so on a 1 × 1 image all nine taps read the single pixel.
                        const int sx = std::clamp(x + dx, 0, w - 1), sy = std::clamp(y + dy, 0, h - 1);
                        // Widening each weight to 64 bits stops full-range int32 weights from
                        // wrapping, since 9 × 2^31 × 255 is far below 2^63.
                        sum +=
                            static_cast<std::int64_t>(kernel.values[dy + 1][dx + 1]) * image.ScanLine(sy)[3 * sx + c];
                    }
                // The absolute value is taken before dividing: a sum of -700 with divisor 7 gives
                // 100.
                const std::int64_t q = std::llabs(sum) / divisor;
                out.ScanLine(y)[3 * x + c] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(q, 0, 255));
            }
    return out;
}

TRGB Grey(int v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)}; }

}  // namespace

TEST(ApplyFilter, PresetWorkedValues) {
    struct Case {
        int preset;
        int flat, want;
    };
    // On a flat grey v every tap reads v, so the result is |v × sum of weights| div divisor,
    // clamped. A want of 0 means the preset's weights cancel, and a want equal to flat means the
    // preset leaves a uniform image as it is. Preset 7 turns 200 into 180, the same 9/10 ratio
    // worked in the last test.
    for (const Case& c : {Case{2, 173, 0}, Case{3, 173, 173}, Case{7, 200, 180}, Case{8, 200, 200}, Case{0, 99, 99},
                          Case{1, 99, 99}, Case{4, 77, 77}, Case{5, 77, 77}, Case{6, 77, 77}}) {
        TImageBuffer image = Solid(5, 4, Grey(c.flat));
        ApplyFilterPreset(image, c.preset);
        EXPECT_TRUE(SameImage(image, Solid(5, 4, Grey(c.want)))) << kPresetKernels[c.preset].name;
    }
}

TEST(ApplyFilter, EdgesOfADotLightTheDotAndItsNeighbours) {
    TImageBuffer image = Solid(7, 7, Grey(0));
    image.RgbLine(3)[3] = Grey(255);
    // Under preset 2 only the dot and its eight neighbours reach 255, so the response to one
    // bright pixel spreads exactly one pixel out and saturates.
    ApplyFilterPreset(image, 2);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(image.RgbLine(y)[x], Grey(std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1 ? 255 : 0))
                << x << ',' << y;
}

TEST(ApplyFilter, MatchesReferenceForAnyKernel) {
    std::mt19937_64 random64(5);
    // Draws uniformly from [-range, range]. With range INT32_MAX the modulus 2^32 - 1 still fits
    // in uint64 and the result fits in int32.
    const auto value = [&](std::int64_t range) {
        return static_cast<std::int32_t>(
            static_cast<std::int64_t>(random64() % static_cast<std::uint64_t>(2 * range + 1)) - range);
    };
    struct Size {
        int w, h;
    };
    for (Size s : {Size{1, 1}, Size{1, 6}, Size{6, 1}, Size{2, 2}, Size{31, 17}})
        for (int trial = 0; trial < 12; ++trial) {
            TConvKernel kernel;
            // The first eight trials use small weights. The last four use the full int32 range,
            // which pushes the sums far past 32 bits.
            const int range = trial < 8 ? 20 : std::numeric_limits<std::int32_t>::max();
            for (auto& row : kernel.values)
                for (std::int32_t& v : row) v = value(range);
            // 0 counts as 1; negative divisors give black; large ones go past the quotient table.
            const std::int32_t divisors[] = {0, 1, 7, -3, 4000, 16, std::numeric_limits<std::int32_t>::min(), 1};
            kernel.divisor = divisors[trial % 8];
            const TImageBuffer source = Noise(s.w, s.h, static_cast<unsigned>(trial));
            TImageBuffer image = source;
            ApplyFilter(image, kernel);
            ASSERT_TRUE(SameImage(image, ReferenceFilter(source, kernel))) << s.w << 'x' << s.h << " trial " << trial;
        }
}

TEST(ApplyFilter, OutOfRangePresetAndAlphaAreLeftAlone) {
    TImageBuffer image = Noise(6, 5, 2);
    image.GetAlphaChannel().ScanLine(1)[1] = 7;
    const TImageBuffer before = image;
    // Indexes 9 and -1 lie outside presets 0 to 8, which are used above, and must leave the image
    // as it was.
    ApplyFilterPreset(image, 9);
    ApplyFilterPreset(image, -1);
    EXPECT_TRUE(SameImage(image, before));
    ApplyFilterPreset(image, 2);
    // Filtering writes only colour, so the alpha byte planted at (1,1) survives preset 2.
    EXPECT_TRUE(SameImage(*image.AlphaChannel(), *before.AlphaChannel()));
}

TEST(ApplyFilter, ProcessorConvertsBilevelToColour) {
    TImageView view;
    view.Bitmap().Allocate(4, 4, TPixelFormat::pf1g);
    view.Bitmap().Fill(clWhite);
    // The processor converts the white 1-bit bitmap to 24-bit RGB first and then filters it.
    view.Proc().ApplyFilterPreset(7);
    ASSERT_EQ(view.Bitmap().PixelFormat(), TPixelFormat::pf24RGB);
    EXPECT_EQ(view.Bitmap().RgbLine(2)[2], Grey(229));  // 9 × 255 div 10
}
