/*
 * Tests the Gaussian blur against a plain reference, checks its weight table, works through a
 * single dot, and lists the radii that leave an image alone. ReferenceBlur rebuilds the 16.16
 * fixed-point kernel from the Gaussian formula and trims it. It then filters each channel along
 * rows, then along columns, repeating the edge pixels. Blur must match the reference byte for byte
 * on random RGB and grey images over many shapes and radii. The last test drives a bilevel bitmap
 * through the image view's processor.
 */
#include "imageops/blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "imageops/image_proc.h"
#include "imageops/image_view.h"
#include "test_support.h"

using namespace imageops;
using testing_support::Noise;
using testing_support::SameImage;
using testing_support::Solid;

namespace {

// Straight from the definition: 16.16 weights, 32768 + Σ weight × clamped tap, shifted by 16;
// rows first, written back, then columns.
TImageBuffer ReferenceBlur(const TImageBuffer& image, double radius) {
    // Samples the Gaussian at offsets -100 to 100, so however large the radius, the kernel is
    // capped at 100 taps on each side.
    double g[201], sum = 0;
    for (int i = 0; i < 201; ++i) {
        g[i] = std::exp(-std::pow((i - 100) / radius, 2) / 2);
        sum += g[i];
    }
    std::int64_t k[201];
    // Scales the weights so they sum to about 65536, then rounds each one; for radius 1 the centre
    // weight comes out as 26145.
    for (int i = 0; i < 201; ++i) k[i] = static_cast<std::int64_t>(std::nearbyint(g[i] * 65536 / sum));
    int n = 100;
    while (n > 1 && k[100 + n] == 0 && k[100 - n] == 0) --n;

    const int channels = image.PixelFormat() == TPixelFormat::pf24RGB ? 3 : 1;
    const int w = image.Width(), h = image.Height();
    TImageBuffer out = image;
    const auto at = [&](int x, int y, int c) -> std::uint8_t& { return out.ScanLine(y)[x * channels + c]; };
    std::vector<std::uint8_t> line;
    for (int y = 0; y < h; ++y)
        for (int c = 0; c < channels; ++c) {
            line.assign(static_cast<std::size_t>(w), 0);
            // Copies the line first so every tap reads unfiltered values, not ones already written
            // back.
            for (int x = 0; x < w; ++x) line[static_cast<std::size_t>(x)] = at(x, y, c);
            for (int x = 0; x < w; ++x) {
                // 32768 is half of 65536, so the shift by 16 rounds to the nearest value instead
                // of truncating.
                std::uint32_t acc = 32768;
                for (int d = -n; d <= n; ++d)
                    acc += static_cast<std::uint32_t>(k[100 + d] *
                                                      line[static_cast<std::size_t>(std::clamp(x + d, 0, w - 1))]);
                at(x, y, c) = static_cast<std::uint8_t>(acc >> 16);
            }
        }
    // The column pass reads out, which the row pass has already filtered, so the two passes
    // compose.
    for (int x = 0; x < w; ++x)
        for (int c = 0; c < channels; ++c) {
            line.assign(static_cast<std::size_t>(h), 0);
            for (int y = 0; y < h; ++y) line[static_cast<std::size_t>(y)] = at(x, y, c);
            for (int y = 0; y < h; ++y) {
                std::uint32_t acc = 32768;
                for (int d = -n; d <= n; ++d)
                    acc += static_cast<std::uint32_t>(k[100 + d] *
                                                      line[static_cast<std::size_t>(std::clamp(y + d, 0, h - 1))]);
                at(x, y, c) = static_cast<std::uint8_t>(acc >> 16);
            }
        }
    return out;
}

// Fills an 8-bit grey image with seeded random bytes so the grey path is checked as well as RGB.
TImageBuffer GreyNoise(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    TImageBuffer image(w, h, TPixelFormat::pf8g);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.ScanLine(y)[x] = static_cast<std::uint8_t>(random());
    return image;
}

}  // namespace

TEST(Blur, WeightsOfRadiusOne) {
    const TGaussianKernel k = GaussianKernel(1.0);
    EXPECT_EQ(k.halfWidth, 4);
    // Weights for offsets 0 to 5. Offset 5 is 0, which is why halfWidth is 4, and each weight is
    // checked at -d as well.
    const int want[] = {26145, 15858, 3538, 290, 9, 0};
    for (int d = 0; d <= 5; ++d) {
        EXPECT_EQ(k[d], want[d]) << d;
        EXPECT_EQ(k[-d], want[d]) << -d;
    }
}

TEST(Blur, DotBecomesTheFiveByFivePatch) {
    TImageBuffer image = Solid(9, 9, {0, 0, 0});
    image.RgbLine(4)[4] = {255, 255, 255};
    Blur(image, 1.0);
    // Rows from the centre outwards, columns likewise; beyond two steps everything is 0.
    const int patch[3][3] = {{41, 25, 6}, {25, 15, 3}, {6, 3, 1}};
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const int dy = std::abs(y - 4), dx = std::abs(x - 4);
            const int want = dx <= 2 && dy <= 2 ? patch[dy][dx] : 0;
            EXPECT_EQ(image.RgbLine(y)[x], (TRGB{static_cast<std::uint8_t>(want), static_cast<std::uint8_t>(want),
                                                 static_cast<std::uint8_t>(want)}))
                << x << ',' << y;
        }
}

TEST(Blur, SmallOrInvalidRadiusChangesNothing) {
    // Zero, a tiny radius, a negative radius and NaN must all leave the pixels unchanged.
    for (double r : {0.0, 0.1, -3.0, std::nan("")}) {
        TImageBuffer image = Noise(17, 5, 3);
        const TImageBuffer before = image;
        Blur(image, r);
        EXPECT_TRUE(SameImage(image, before)) << r;
    }
}

TEST(Blur, MatchesReferenceOnRandomImages) {
    struct Size {
        int w, h;
    };
    unsigned seed = 1;
    // Radius 1e9 gives near-equal weights over all 201 offsets. One-pixel sizes make every tap
    // clamp to the same edge pixel.
    for (Size s : {Size{1, 1}, Size{1, 9}, Size{9, 1}, Size{13, 7}, Size{70, 33}, Size{3, 130}, Size{257, 5}})
        for (double r : {0.4, 1.0, 2.5, 10.0, 45.0, 1e9}) {
            for (bool grey : {false, true}) {
                const TImageBuffer source = grey ? GreyNoise(s.w, s.h, seed) : Noise(s.w, s.h, seed);
                // Each image gets its own seed, so no two cases share their noise.
                ++seed;
                TImageBuffer image = source;
                Blur(image, r);
                ASSERT_TRUE(SameImage(image, ReferenceBlur(source, r)))
                    << s.w << 'x' << s.h << " r=" << r << (grey ? " grey" : " rgb");
            }
        }
    // Long enough rows and columns to be filtered in several pieces.
    for (Size s : {Size{4100, 2}, Size{2, 1100}}) {
        const TImageBuffer source = Noise(s.w, s.h, seed++);
        TImageBuffer image = source;
        Blur(image, 40.0);
        ASSERT_TRUE(SameImage(image, ReferenceBlur(source, 40.0))) << s.w << 'x' << s.h;
    }
}

TEST(Blur, ProcessorBlursBilevelAsGrey) {
    TImageView view;
    view.Bitmap().Allocate(8, 8, TPixelFormat::pf1g);
    // 0x10 sets one bit of row 3. The expected 41 at x 3, the dot patch's centre, shows that this
    // bit is pixel 3 counted from the high bit and becomes 255 when made grey.
    view.Bitmap().ScanLine(3)[0] = 0x10;
    view.Proc().Blur(1.0);
    // Blurring a bilevel bitmap through the processor leaves it as 8-bit grey.
    EXPECT_EQ(view.Bitmap().PixelFormat(), TPixelFormat::pf8g);
    EXPECT_EQ(view.Bitmap().ScanLine(3)[3], 41);
}
