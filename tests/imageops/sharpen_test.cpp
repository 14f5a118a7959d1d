/*
 * Checks Sharpen two ways: against hand-worked values on flat grey images, and against
 * ReferenceSharpen on seeded noise. The noise cases cover many sizes, including single rows and
 * columns, and neighbourhoods that are zero, negative or huge.
 */
#include "imageops/sharpen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "test_support.h"

using namespace imageops;
using testing_support::Noise;
using testing_support::SameImage;
using testing_support::Solid;

namespace {

// Per pixel: sum the clipped box outside the pixel's row and column, divide, apply.
TImageBuffer ReferenceSharpen(const TImageBuffer& image, int intensity, int neighbourhood) {
    const int w = image.Width(), h = image.Height();
    // A negative neighbourhood clamps to half 0, as do 0 and 1: the box is then only the pixel
    // itself, which is excluded.
    const int half = std::max(neighbourhood / 2, 0);
    const double f = intensity / 10.0;
    TImageBuffer out = image;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                long long sum = 0, count = 0;
                // The bounds are computed in long long so that y + half cannot overflow when
                // neighbourhood is INT_MAX.
                for (long long by = std::max(0, y - half); by <= std::min<long long>(h - 1, 1LL * y + half); ++by)
                    for (long long bx = std::max(0, x - half); bx <= std::min<long long>(w - 1, 1LL * x + half); ++bx)
                        if (by != y && bx != x) {
                            sum += image.ScanLine(static_cast<int>(by))[3 * bx + c];
                            ++count;
                        }
                const int v = image.ScanLine(y)[3 * x + c];
                // An empty box gives mean 0, so the result is v * (1 + f). For example, 90 at
                // intensity 10 gives 180, at 5 gives 135, and at -10 gives 0.
                const long long mean = count ? sum / count : 0;
                // trunc rounds toward zero before the clamp. For example, 200 doubled is 400,
                // which clamps to 255.
                const double r = std::trunc(static_cast<double>(v - mean) * f + v);
                out.ScanLine(y)[3 * x + c] = static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
            }
    return out;
}

TRGB Grey(int v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)}; }

}  // namespace

TEST(Sharpen, WorkedValues) {
    struct Case {
        int flat, intensity, neighbourhood, want;
    };
    for (const Case& c : {Case{90, 10, 4, 90},    // flat: mean equals the value
                          Case{90, 10, 1, 180},   // no box: every channel doubles
                          Case{200, 10, 0, 255},  // ...clamped
                          Case{90, 0, 4, 90}, Case{90, 5, 1, 135}, Case{90, -10, 1, 0}}) {
        TImageBuffer image = Solid(6, 5, Grey(c.flat));
        Sharpen(image, c.intensity, c.neighbourhood);
        EXPECT_TRUE(SameImage(image, Solid(6, 5, Grey(c.want))))
            << c.flat << ' ' << c.intensity << ' ' << c.neighbourhood;
    }
}

TEST(Sharpen, MatchesReferenceOnRandomImages) {
    struct Size {
        int w, h;
    };
    // The seed advances on every case, so each combination sees a different noise image.
    unsigned seed = 1;
    for (Size s : {Size{1, 1}, Size{1, 8}, Size{8, 1}, Size{2, 3}, Size{23, 19}, Size{40, 6}})
        for (int neighbourhood : {0, 1, 2, 3, 4, 7, 10, 61, -4, std::numeric_limits<int>::max()})
            for (int intensity : {10, 37}) {
                const TImageBuffer source = Noise(s.w, s.h, seed++);
                TImageBuffer image = source;
                Sharpen(image, intensity, neighbourhood);
                ASSERT_TRUE(SameImage(image, ReferenceSharpen(source, intensity, neighbourhood)))
                    << s.w << 'x' << s.h << ' ' << intensity << ' ' << neighbourhood;
            }
}
