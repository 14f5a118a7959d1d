/*
 * Tests the distortion effects BumpMapping, Lens and Wave on small synthetic images. Wave is
 * compared with ReferenceWave, a direct double-precision restatement of the ripple. The cases
 * cover one-pixel-wide and one-pixel-high images and int extremes. BumpMapping and Lens are
 * checked by exact spot values, by inputs that must leave the image untouched, and by where
 * changed pixels may lie. Each test builds its image with Solid or Noise and keeps a copy when it
 * needs to compare with the original. It then runs the effect in place and compares with SameImage
 * or with exact pixel values.
 */
#include "imageops/effects_distort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "imageops/image_proc.h"
#include "imageops/image_view.h"
#include "test_support.h"

using namespace imageops;
using testing_support::Noise;
using testing_support::SameImage;
using testing_support::Solid;

namespace {

// The int limits feed the Wave cases as amplitude, wavelength and phase, so the reference does all
// arithmetic in double.
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// The ripple straight from its definition: rows counted from the bottom, bilinear blend of the
// four pixels at the truncated source position, clamped so the blend stays in the image (an
// image one pixel wide or high blends its edge pixel with itself).
TImageBuffer ReferenceWave(const TImageBuffer& image, int amplitude, int wavelength, int phase, bool reflective) {
    const int w = image.Width(), h = image.Height();
    const double pi = std::acos(-1.0);
    // Pixel-centre of the image: a 5-wide image has cx = 2, a 4-wide one cx = 1.5.
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    // The shorter axis is stretched so distances are measured as on a square. For 33 × 21, ys =
    // 16.5 / 10.5 ≈ 1.571 and xs stays 1.
    double xs = 1, ys = 1;
    if (w >= h)
        ys = (w / 2.0) / (h / 2.0);
    else
        xs = (h / 2.0) / (w / 2.0);
    // Reads channel c at byte 3x + c of the scanline counted from the bottom. yFromBottom 0 is
    // scanline h - 1, so this assumes three bytes per pixel.
    const auto pixel = [&](int x, int yFromBottom, int c) {
        return static_cast<double>(image.ScanLine(h - 1 - yFromBottom)[3 * x + c]);
    };
    // Starting from a copy keeps size and format; every pixel is then overwritten.
    TImageBuffer out = image;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - cx) * xs, dy = (y - cy) * ys;
            // Distance over twice the wavelength gives turns, times 2π gives radians, and the
            // phase in degrees is converted too. At the centre d = 0, so phase 90 gives s = 1.
            const double s = std::sin(std::sqrt(dx * dx + dy * dy) / (2.0 * wavelength) * (2 * pi) + phase * pi / 180);
            double sx, sy;
            // Reflective scales the stretched offset from the centre by |s|·amplitude. The other
            // mode adds s·amplitude to both offsets. Both divide by the stretch to return to pixel
            // units.
            if (reflective) {
                sx = cx + dx * (std::fabs(s) * amplitude) / xs;
                sy = cy + dy * (std::fabs(s) * amplitude) / ys;
            } else {
                sx = (s * amplitude + dx) / xs + cx;
                sy = (s * amplitude + dy) / ys + cy;
            }
            // trunc rounds toward zero, so -0.3 becomes 0, not -1.
            const double tx = std::trunc(sx), ty = std::trunc(sy);
            // The clamp happens in double before the int cast, so huge positions from kMax
            // amplitudes cannot overflow the cast. The upper bound w - 2 leaves room for ix + 1;
            // for w = 1 it is 0.
            const int ix = static_cast<int>(std::clamp(tx, 0.0, std::max(w - 2, 0) * 1.0));
            const int iy = static_cast<int>(std::clamp(ty, 0.0, std::max(h - 2, 0) * 1.0));
            // On a one-pixel-wide or one-pixel-high image the neighbour is the same pixel, so the
            // blend returns it unchanged.
            const int ix1 = std::min(ix + 1, w - 1), iy1 = std::min(iy + 1, h - 1);
            // Makes the fraction non-negative: sx = -0.3 gives tx = 0 and fx = 0.7. Past the
            // clamp, the fraction still blends the two clamped pixels.
            const double fx = sx - tx < 0 ? sx - tx + 1 : sx - tx;
            const double fy = sy - ty < 0 ? sy - ty + 1 : sy - ty;
            for (int c = 0; c < 3; ++c) {
                const double v = (1 - fy) * ((1 - fx) * pixel(ix, iy, c) + fx * pixel(ix1, iy, c)) +
                                 fy * ((1 - fx) * pixel(ix, iy1, c) + fx * pixel(ix1, iy1, c));
                // v is a convex blend of bytes, so it stays in 0..255 and truncation cannot
                // overflow the byte.
                out.ScanLine(h - 1 - y)[3 * x + c] = static_cast<std::uint8_t>(std::trunc(v));
            }
        }
    return out;
}

}  // namespace

// The 41 × 31 solid grey image puts the light exactly at its centre (20, 15), with a reach of 10
// on both axes.
TEST(BumpMapping, LightSpotOnAFlatImage) {
    const int lx = 20, ly = 15, reach = 10;
    TImageBuffer image = Solid(41, 31, {90, 90, 90});
    BumpMapping(image, lx, ly, reach, reach, 0, TRGB{255, 255, 255});
    EXPECT_EQ(image.RgbLine(ly)[lx], (TRGB{253, 253, 253}));  // the centre entry: mean of its diagonals
    // Right and below, the light ends at the reach. Left and above, the normal saturates at 255,
    // one short of the table's edge, whose entry is Trunc(256 / 128) = 2.
    EXPECT_EQ(image.RgbLine(ly)[lx + reach], (TRGB{0, 0, 0}));
    EXPECT_EQ(image.RgbLine(ly + reach)[lx], (TRGB{0, 0, 0}));
    EXPECT_EQ(image.RgbLine(ly)[lx - reach], (TRGB{2, 2, 2}));
    EXPECT_EQ(image.RgbLine(ly - reach)[lx], (TRGB{2, 2, 2}));
    // Between, the light falls off monotonically.
    for (int x = lx; x < lx + reach; ++x) EXPECT_GE(image.RgbLine(ly)[x].g, image.RgbLine(ly)[x + 1].g) << x;
    // Guards against a falloff that is zero everywhere between centre and edge.
    EXPECT_GT(image.RgbLine(ly)[lx + reach / 2].g, 0);
}

TEST(BumpMapping, TintsWithTheLightColour) {
    TImageBuffer image = Solid(5, 5, {90, 90, 90});
    BumpMapping(image, 2, 2, 100, 100, 0, TRGB{0, 255, 51});  // blue 0, green 255, red 51
    EXPECT_EQ(image.RgbLine(2)[2], (TRGB{0, 253, 51}));       // Round(253 × 51 / 255) = 51 (50.6)
}

// Intensity 100 with a reach wider than the image, and a zero width or height of reach, must each
// leave the noise untouched.
TEST(BumpMapping, FullSourceIntensityOrZeroReachChangesNothing) {
    struct Case {
        int w, h, intensity;
    };
    for (const Case& c : {Case{150, 150, 100}, Case{0, 150, 40}, Case{150, 0, 40}}) {
        TImageBuffer image = Noise(23, 17, 1);
        const TImageBuffer before = image;
        BumpMapping(image, 5, 5, c.w, c.h, c.intensity, TRGB{255, 255, 255});
        EXPECT_TRUE(SameImage(image, before)) << c.w << ' ' << c.h << ' ' << c.intensity;
    }
}

// NaN is included because every comparison with NaN is false, so it must fall on the no-change
// side like values of 1 or below.
TEST(Lens, RefractionOneOrBelowChangesNothing) {
    for (double n : {1.0, 0.5, -0.5, 0.0, std::nan("")}) {
        TImageBuffer image = Noise(40, 30, 2);
        const TImageBuffer before = image;
        Lens(image, 20, 15, 30, 24, n);
        EXPECT_TRUE(SameImage(image, before)) << n;
    }
}

TEST(Lens, BendsOnlyInsideTheEllipse) {
    for (double n : {1.7, -2.5}) {
        TImageBuffer image = Noise(40, 30, 3);
        const TImageBuffer before = image;
        Lens(image, 20, 15, 20, 16, n);  // rectangle 10..30 × 7..23, radii 10 and 8
        int changed = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                if (image.RgbLine(y)[x] == before.RgbLine(y)[x]) continue;
                ++changed;
                // Pixel centres (+0.5) are measured from the ellipse centre (20, 15) and divided
                // by the radii 10 and 8. Only pixels strictly inside may change: pixel (20, 15)
                // gives ex = 0.05, ey = 0.0625.
                const double ex = (x - 10 - 10 + 0.5) / 10, ey = (y - 7 - 8 + 0.5) / 8;
                EXPECT_LT(ex * ex + ey * ey, 1.0) << x << ',' << y;
            }
        // The ellipse covers about π·10·8 ≈ 251 pixels, so more than 100 changes shows the lens
        // really bent the inside.
        EXPECT_GT(changed, 100) << n;
    }
}

// A zero amplitude or a zero wavelength must be an exact no-op. The reference would divide by zero
// for wavelength 0, so it is not used here.
TEST(Wave, ZeroAmplitudeOrWavelengthChangesNothing) {
    for (auto [amplitude, wavelength] : {std::pair{0, 10}, std::pair{10, 0}}) {
        TImageBuffer image = Noise(21, 13, 4);
        const TImageBuffer before = image;
        Wave(image, amplitude, wavelength, 30, false);
        EXPECT_TRUE(SameImage(image, before));
    }
}

// The cases cover 1 × 1, single rows and columns, 2 × 2, a negative amplitude, phases past 180 and
// int extremes. Each gets fresh noise from an incremented seed.
TEST(Wave, MatchesReferenceOnRandomImages) {
    struct Case {
        int w, h, amplitude, wavelength, phase;
        bool reflective;
    };
    unsigned seed = 1;
    for (const Case& c :
         {Case{1, 1, 10, 10, 0, false}, Case{1, 7, 3, 2, 90, false}, Case{7, 1, 3, 2, 45, true},
          Case{2, 2, 1, 1, 0, true}, Case{33, 21, 10, 10, 0, false}, Case{21, 33, 5, 3, 200, true},
          Case{40, 40, -7, 4, 359, false}, Case{25, 19, kMax, 7, 0, false}, Case{19, 25, kMin, kMax, kMin, true}}) {
        const TImageBuffer source = Noise(c.w, c.h, seed++);
        TImageBuffer image = source;
        Wave(image, c.amplitude, c.wavelength, c.phase, c.reflective);
        ASSERT_TRUE(SameImage(image, ReferenceWave(source, c.amplitude, c.wavelength, c.phase, c.reflective)))
            << c.w << 'x' << c.h << ' ' << c.amplitude << ' ' << c.wavelength << ' ' << c.reflective;
    }
}

TEST(Wave, RowsCountFromTheBottom) {
    // At the centre of a 5 × 5 image d = 0, so with phase 90 the shift is sin(90°) × 1 = 1 on
    // both axes: the centre takes the pixel one column right and one row up.
    TImageBuffer image(5, 5, TPixelFormat::pf24RGB);
    // Each pixel stores its column in blue and its row in green, since TRGB is {b, g, r}, so the
    // output names its source position.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            image.RgbLine(y)[x] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0};
    Wave(image, 1, 10, 90, false);
    // Blue 3 means column 3. Green 1 means scanline 1, above scanline 2, so "up" in bottom-counted
    // rows is a smaller scanline index.
    EXPECT_EQ(image.RgbLine(2)[2], (TRGB{3, 1, 0}));
}
