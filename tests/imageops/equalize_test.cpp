/*
 * Checks AutoEqualize against ReferenceEqualize, a plain restatement, and shows that flat images
 * stay unchanged. The inputs are noise and narrow-range images of several sizes, including single
 * rows and columns. The reference counts a grey histogram and builds per-level left and right
 * tables of output levels. It then maps each pixel by comparing its grey and the grey of its
 * clamped 3 × 3 mean against those tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "imageops/colour.h"
#include "test_support.h"

using namespace imageops;
using testing_support::Noise;
using testing_support::SameImage;
using testing_support::Solid;

namespace {

// Weights of 21, 71 and 8 percent with integer truncation. The weights sum to 100, so (255, 255,
// 255) gives 255.
int Grey(int r, int g, int b) { return (r * 21 + g * 71 + b * 8) / 100; }

// Equalization written out plainly: histogram, level tables, then per pixel the clamped 3 × 3
// mean and the four-way choice.
TImageBuffer ReferenceEqualize(const TImageBuffer& in) {
    const int w = in.Width(), h = in.Height();
    // Coordinates are clamped, so neighbours past the edge repeat the border pixel.
    const auto at = [&](int x, int y) { return in.RgbLine(std::clamp(y, 0, h - 1))[std::clamp(x, 0, w - 1)]; };
    std::vector<long long> count(256);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ++count[static_cast<std::size_t>(Grey(at(x, y).r, at(x, y).g, at(x, y).b))];
    // Pixels per output level: a 37 × 23 image gives 851 / 256 ≈ 3.32.
    const double target = static_cast<double>(w) * h / 256;
    int level = 0;
    double acc = 0;
    int left[256], right[256];
    // left[v] is the output level before grey v's pixels are added, and right[v] is the level
    // after. A level whose pixels fill several targets gets left < right. Both are capped at 255.
    for (int v = 0; v < 256; ++v) {
        left[v] = std::min(level, 255);
        acc += static_cast<double>(count[static_cast<std::size_t>(v)]);
        while (acc > target) {
            acc -= target;
            ++level;
        }
        right[v] = std::min(level, 255);
    }
    TImageBuffer out(w, h, TPixelFormat::pf24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TRGB p = at(x, y);
            int sr = 0, sg = 0, sb = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    sr += at(x + dx, y + dy).r;
                    sg += at(x + dx, y + dy).g;
                    sb += at(x + dx, y + dy).b;
                }
            const int mr = sr / 9, mg = sg / 9, mb = sb / 9;
            const int g = Grey(p.r, p.g, p.b), gm = Grey(mr, mg, mb);
            int r2, g2, b2;
            // If grey g's range collapses, every channel maps through left. If the mean's grey
            // lies above the range, right is used; below it, left. Inside the range, the pixel
            // takes its plain 3 × 3 mean colour. The tables are indexed by raw channel values, not
            // by grey.
            if (left[g] == right[g])
                r2 = left[p.r], g2 = left[p.g], b2 = left[p.b];
            else if (gm > right[g])
                r2 = right[p.r], g2 = right[p.g], b2 = right[p.b];
            else if (gm < left[g])
                r2 = left[p.r], g2 = left[p.g], b2 = left[p.b];
            else
                r2 = mr, g2 = mg, b2 = mb;
            // Written blue first because TRGB is {b, g, r}.
            out.RgbLine(y)[x] = {static_cast<std::uint8_t>(b2), static_cast<std::uint8_t>(g2),
                                 static_cast<std::uint8_t>(r2)};
        }
    return out;
}

// Values squeezed into lo..lo+span, so few grey levels are used and the level ranges differ.
TImageBuffer Narrow(int w, int h, unsigned seed, int lo, int span) {
    std::mt19937 random(seed);
    TImageBuffer image(w, h, TPixelFormat::pf24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.RgbLine(y)[x] = {static_cast<std::uint8_t>(lo + random() % (span + 1)),
                                   static_cast<std::uint8_t>(lo + random() % (span + 1)),
                                   static_cast<std::uint8_t>(lo + random() % (span + 1))};
    return image;
}

}  // namespace

TEST(AutoEqualize, FlatImageIsUnchanged) {
    for (const TRGB colour : {TRGB{0, 0, 0}, TRGB{30, 140, 220}, TRGB{255, 255, 255}}) {
        TImageBuffer image = Solid(9, 5, colour);
        AutoEqualize(image);
        EXPECT_TRUE(SameImage(image, Solid(9, 5, colour)));
    }
}

// w and h are kept only to label a failing case.
TEST(AutoEqualize, MatchesPlainReference) {
    struct Case {
        int w, h;
        TImageBuffer image;
    };
    const Case cases[] = {{1, 1, Noise(1, 1, 1)},
                          {1, 9, Noise(1, 9, 2)},
                          {9, 1, Noise(9, 1, 3)},
                          {37, 23, Noise(37, 23, 4)},
                          {41, 19, Narrow(41, 19, 5, 90, 20)},
                          {17, 33, Narrow(17, 33, 6, 0, 3)},
                          {2, 2, Narrow(2, 2, 7, 200, 55)}};
    for (const Case& c : cases) {
        TImageBuffer image = c.image;
        AutoEqualize(image);
        EXPECT_TRUE(SameImage(image, ReferenceEqualize(c.image))) << c.w << 'x' << c.h;
    }
}
