/*
 * Checks Rotate against ReferenceRotate, a plain integer rendering of the same method. The
 * reference first applies 90-degree turns until the remaining angle is within ±45 degrees. It then
 * applies three shears (rows, then columns, then rows), each drawn by WriteLine into a canvas
 * pre-filled with the background. When blending, WriteLine mixes neighbouring input pixels with a
 * 12-bit fraction. The tests cover exact quarter turns, tile boundaries, angles too small to act
 * on, the canvas sizes, alpha planes, 1-bit and grey images, refused angles, and the turning
 * direction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "coordinate_image.h"
#include "imageops/colour_math.h"
#include "imageops/geometry.h"
#include "test_support.h"

using namespace imageops;
using testing_support::Noise;
using testing_support::SameImage;

namespace {

// A plain raster of int channels for the reference.
struct Raster {
    // Every pixel starts as a copy of fill, so canvas areas no shear writes keep the background.
    int w = 0, h = 0, channels = 3;
    std::vector<int> v;
    Raster(int width, int height, int ch, const std::vector<int>& fill) : w(width), h(height), channels(ch) {
        for (int i = 0; i < w * h; ++i) v.insert(v.end(), fill.begin(), fill.end());
    }
    // Returns a pointer to the pixel's first channel.
    int* At(int x, int y) { return &v[static_cast<std::size_t>((y * w + x) * channels)]; }
};

Raster FromImage(const TImageBuffer& image, int channels) {
    // channels is 3 for colour and 1 for a grey plane or an alpha plane.
    Raster r(image.Width(), image.Height(), channels, std::vector<int>(static_cast<std::size_t>(channels)));
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            for (int c = 0; c < channels; ++c) r.At(x, y)[c] = image.ScanLine(y)[x * channels + c];
    return r;
}

TImageBuffer ToImage(Raster r) {
    TImageBuffer image(r.w, r.h, r.channels == 1 ? TPixelFormat::pf8g : TPixelFormat::pf24RGB);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            for (int c = 0; c < r.channels; ++c)
                image.ScanLine(y)[x * r.channels + c] = static_cast<std::uint8_t>(r.At(x, y)[c]);
    return image;
}

// nearbyint under the default rounding mode rounds halves to even, for example 2.5 becomes 2 and
// 3.5 becomes 4.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }
// f is between -2048 and 2048, because it comes from skew minus its rounding. A negative f weighs
// v above 1 and p below 0, which is why the result is clamped. For example, p = 0, v = 255 and f =
// 1024 give 785408 / 4096 = 191.75, which becomes 192.
int Mix(int p, int v, int f) { return std::clamp(RoundEven((p * f + v * (4096 - f) + 2048) / 4096.0), 0, 255); }

// Reads and writes one pixel of a line: a row (horizontal) or a column of a raster.
struct Line {
    Raster* raster;
    bool horizontal;
    int index;
    // A horizontal line walks the columns of row index. A vertical line walks the rows of column
    // index.
    int* At(int i) { return horizontal ? raster->At(i, index) : raster->At(index, i); }
    int Size() const { return horizontal ? raster->w : raster->h; }
};

// Input pixel i goes to output pos = shift + i. When blending, it is mixed with the previous input
// pixel, and the first one with the background. Pixels outside the output are skipped before p is
// updated, so the first pixel written after a clipped run is mixed with the background. A positive
// f adds one trailing pixel that mixes the last input with the background.
void WriteLine(Line in, Line out, int shift, int f, const std::vector<int>& bg, bool blend) {
    std::vector<int> p = bg;
    for (int i = 0; i < in.Size(); ++i) {
        const int pos = shift + i;
        if (pos < 0 || pos >= out.Size()) continue;
        for (std::size_t c = 0; c < bg.size(); ++c) {
            out.At(pos)[c] = blend ? Mix(p[c], in.At(i)[c], f) : in.At(i)[c];
            p[c] = in.At(i)[c];
        }
    }
    const int pos = shift + in.Size();
    if (blend && f > 0 && pos >= 0 && pos < out.Size())
        for (std::size_t c = 0; c < bg.size(); ++c) out.At(pos)[c] = Mix(p[c], bg[c], f);
}

struct ShearSizes {
    // The canvas sizes of the three shears: the width after the first, the height after the
    // second, and the width after the third.
    int w1 = 0, h2 = 0, w3 = 0;
};

// The rotation written out plainly; sizes receives the shear sizes.
Raster ReferenceRotate(Raster img, double angle, const std::vector<int>& bg, bool blend, ShearSizes* sizes = nullptr) {
    // The angle is truncated to thousandths and reduced modulo 360 degrees. For example, 0.0004
    // becomes 0, and -720.0004 becomes -720000 % 360000 = 0.
    const long long a = static_cast<long long>(angle * 1000) % 360000;
    double c = static_cast<double>(a) / 1000.0;
    // Each turn moves pixel (x, y) to column y, row w - 1 - x, and takes 90 degrees off. For
    // example, 100 becomes 10, and 225.25 becomes 135.25, then 45.25, then -44.75. Exactly ±45 is
    // left to the shears.
    while (c > 45) {
        Raster turned(img.h, img.w, img.channels, bg);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) std::copy_n(img.At(x, y), img.channels, turned.At(y, img.w - 1 - x));
        img = turned;
        c -= 90;
    }
    while (c < -45) {
        Raster turned(img.h, img.w, img.channels, bg);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) std::copy_n(img.At(x, y), img.channels, turned.At(img.h - 1 - y, x));
        img = turned;
        c += 90;
    }
    // Whole quarter turns need no shear.
    if (c == 0) return img;
    // These are the shear factors of the three-shear rotation, with the direction carried by the
    // sign of q.
    const double q = c * M_PI / 180, t = std::fabs(std::tan(q / 2)), s = std::fabs(std::sin(q));
    const int W = img.w, H = img.h;
    // For a 100 × 50 image at 30 degrees, t = tan 15° ≈ 0.268, so 50 × 0.268 + 101 = 114.4, which
    // rounds to 114.
    const int W1 = RoundEven(H * t + W + 1);
    Raster p1(W1, H, img.channels, bg);
    for (int y = 0; y < H; ++y) {
        // For positive angles the skew grows down the rows, for negative angles up them.
        const double skew = (q > 0 ? y : H - y) * t;
        const int shift = RoundEven(skew);
        // This first pass truncates the fraction toward zero. The two later passes round it to
        // even.
        WriteLine({&img, true, y}, {&p1, true, y}, shift, static_cast<int>((skew - shift) * 4096), bg, blend);
    }
    // For the 100 × 50 example, s = 0.5, so H2full = round(57 + 51) = 108, o2 = round(14 × 0.5) =
    // 7, and H2 = 108 - 14 = 94. The o2 rows trimmed at top and bottom are offset from each output
    // position.
    const int H2full = RoundEven(s * W1 + H + 1), o2 = RoundEven((W1 - W) * s), H2 = H2full - 2 * o2;
    Raster p2(W1, H2, img.channels, bg);
    for (int x = 0; x < W1; ++x) {
        const double skew = (q > 0 ? W1 - x : x) * s;
        WriteLine({&p1, false, x}, {&p2, false, x}, RoundEven(skew) - o2, RoundEven((skew - RoundEven(skew)) * 4096),
                  bg, blend);
    }
    // For the example, o3 = round(0.268 × 51) = 14, and W3 = round(25.19 + 115 - 28) = 112, so the
    // result is 112 × 94.
    const int o3 = RoundEven(t * (H2full - H - o2)), W3 = RoundEven(t * H2 + W1 + 1 - 2 * o3);
    Raster p3(W3, H2, img.channels, bg);
    for (int y = 0; y < H2; ++y) {
        const double skew = (q > 0 ? y : H2 - y) * t;
        WriteLine({&p2, true, y}, {&p3, true, y}, RoundEven(skew) - o3, RoundEven((skew - RoundEven(skew)) * 4096), bg,
                  blend);
    }
    if (sizes) *sizes = {W1, H2, W3};
    return p3;
}

TImageBuffer GreyNoise(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    TImageBuffer plane(w, h, TPixelFormat::pf8g);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) plane.ScanLine(y)[x] = static_cast<std::uint8_t>(random());
    return plane;
}

constexpr TColor kBackground = 0x1E140A;  // red 10, green 20, blue 30
// The same background in pixel byte order, as used to fill the reference rasters.
const std::vector<int> kBackgroundBgr = {30, 20, 10};

}  // namespace

TEST(Rotate, QuarterTurnsAreExactAndSwapTheSides) {
    TImageBuffer left = Coordinates(7, 4, true);
    // Positive angles turn counter-clockwise.
    Rotate(left, 90, true, TAntialiasMode::amFast, kBackground);
    ASSERT_EQ(left.Width(), 4);
    ASSERT_EQ(left.Height(), 7);
    TImageBuffer right = Coordinates(7, 4, true);
    Rotate(right, -90, true, TAntialiasMode::amFast, kBackground);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) {
            // Counter-clockwise: column x becomes row 6 - x; clockwise: row x, column 3 - y.
            ASSERT_EQ(left.RgbLine(6 - x)[y], CoordinatePixel(x, y));
            ASSERT_EQ(left.AlphaChannel()->ScanLine(6 - x)[y], CoordinateAlpha(x, y));
            ASSERT_EQ(right.RgbLine(x)[3 - y], CoordinatePixel(x, y));
        }

    TImageBuffer half = Coordinates(7, 4);
    Rotate(half, 180, true, TAntialiasMode::amFast, kBackground);
    TImageBuffer twice = Coordinates(7, 4);
    Rotate(twice, 90, true, TAntialiasMode::amFast, kBackground);
    Rotate(twice, 90, true, TAntialiasMode::amFast, kBackground);
    EXPECT_TRUE(SameImage(half, twice));
    // After a half turn, (0, 0) shows the opposite corner of the 7 × 4 source.
    EXPECT_EQ(half.RgbLine(0)[0], CoordinatePixel(6, 3));

    // 270 reduces to 180, then 90, then 0 after three turns. -450 reduces to -90 and then 0 after
    // one opposite turn. Both are therefore the same rotation as -90.
    for (double same : {270.0, -450.0}) {
        TImageBuffer image = Coordinates(7, 4, true);
        Rotate(image, same, true, TAntialiasMode::amFast, kBackground);
        EXPECT_TRUE(SameImage(image, right)) << same;
    }
}

// Wider and higher than the 32-pixel tiles the turns copy in, so a pixel that lands in the
// wrong place at a tile edge, or spills a byte over a neighbour, shows. Noise, not
// coordinates: every byte of every pixel differs.
TEST(Rotate, QuarterTurnsAcrossTileEdges) {
    constexpr int w = 70, h = 45;
    const TImageBuffer source = Noise(w, h, 9);
    for (double angle : {90.0, -90.0}) {
        TImageBuffer image = source;
        Rotate(image, angle, true, TAntialiasMode::amFast, kBackground);
        ASSERT_EQ(image.Width(), h);
        ASSERT_EQ(image.Height(), w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // For +90, source (x, y) lands at row w - 1 - x, column y. For -90, it lands at
                // row x, column h - 1 - y.
                const TRGB got = angle > 0 ? image.RgbLine(w - 1 - x)[y] : image.RgbLine(x)[h - 1 - y];
                ASSERT_EQ(got, source.RgbLine(y)[x]) << angle << " at " << x << ',' << y;
            }
    }
}

TEST(Rotate, AnglesBelowAThousandthOfADegreeDoNothing) {
    // Each of these angles becomes 0 thousandths after the modulo, so Rotate leaves the image
    // unchanged.
    for (double angle : {0.0, 0.0004, -0.0009, 360.0, -720.0004}) {
        TImageBuffer image = Coordinates(9, 5, true);
        Rotate(image, angle, true, TAntialiasMode::amFast, kBackground);
        EXPECT_TRUE(SameImage(image, Coordinates(9, 5, true))) << angle;
    }
}

TEST(Rotate, ThirtyDegreesOfAHundredByFifty) {
    TImageBuffer image = Coordinates(100, 50);
    ShearSizes sizes;
    const Raster want = ReferenceRotate(FromImage(image, 3), 30, kBackgroundBgr, true, &sizes);
    EXPECT_EQ(sizes.w1, 114);
    Rotate(image, 30, true, TAntialiasMode::amFast, kBackground);
    ASSERT_EQ(image.Width(), sizes.w3);
    ASSERT_EQ(image.Height(), sizes.h2);
    EXPECT_TRUE(SameImage(image, ToImage(want)));
    // Corners lie outside the turned picture.
    const TRGB background{30, 20, 10};
    // Both corners of the 112 × 94 result lie outside the turned picture.
    EXPECT_EQ(image.RgbLine(0)[0], background);
    EXPECT_EQ(image.RgbLine(image.Height() - 1)[image.Width() - 1], background);
    // The centre still shows the middle of the picture, give or take the shears' rounding.
    const TRGB centre = image.RgbLine(image.Height() / 2)[image.Width() / 2];
    EXPECT_NEAR(centre.r, 50, 4);
    EXPECT_NEAR(centre.g, 25, 4);
}

TEST(Rotate, MatchesPlainReferenceWithAndWithoutAlpha) {
    // 97 x 41 spans several of the 32-line blocks the shears store transposed. Without an
    // alpha plane the source is freed as soon as the first shear has read it.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 6}, {5, 1}, {2, 2}, {23, 11}, {12, 31}, {97, 41}};
    // The angles cover ±45 exactly, turns followed by a shear, just under 180 and 45, and 0.001,
    // the smallest angle that still acts.
    const double angles[] = {30, -30, 45, -45, 12.345, -0.5, 100, -135.5, 179.999, 44.9999, 225.25, 0.001};
    unsigned seed = 0;
    for (const auto& [w, h] : sizes)
        for (double angle : angles)
            for (bool antialias : {true, false})
                for (bool withAlpha : {true, false}) {
                    TImageBuffer image = Noise(w, h, ++seed);
                    const TImageBuffer alpha = GreyNoise(w, h, ++seed);
                    if (withAlpha) image.SetAlphaChannel(alpha);
                    const Raster want = ReferenceRotate(FromImage(image, 3), angle, kBackgroundBgr, antialias);
                    // The alpha reference uses background 0, so uncovered areas come out
                    // transparent.
                    const Raster wantAlpha = ReferenceRotate(FromImage(alpha, 1), angle, {0}, antialias);
                    Rotate(image, angle, antialias, TAntialiasMode::amFast, kBackground);
                    TImageBuffer wanted = ToImage(want);
                    if (withAlpha) wanted.SetAlphaChannel(ToImage(wantAlpha));
                    ASSERT_EQ(image.HasAlphaChannel(), withAlpha);
                    ASSERT_TRUE(SameImage(image, wanted))
                        << w << 'x' << h << " by " << angle << ' ' << antialias << ' ' << withAlpha;
                }
}

TEST(Rotate, TinyImagesAtEveryHalfDegree) {
    for (int w = 1; w <= 3; ++w)
        for (int h = 1; h <= 3; ++h)
            for (double angle = -180; angle <= 180; angle += 0.5) {
                TImageBuffer image = Noise(w, h, static_cast<unsigned>(w * 7 + h));
                const Raster want = ReferenceRotate(FromImage(image, 3), angle, kBackgroundBgr, true);
                Rotate(image, angle, true, TAntialiasMode::amFast, kBackground);
                // Even a 1 × 1 source must give at least one pixel at any angle.
                ASSERT_GE(image.Width(), 1);
                ASSERT_GE(image.Height(), 1);
                ASSERT_TRUE(SameImage(image, ToImage(want))) << w << 'x' << h << " by " << angle;
            }
}

TEST(Rotate, BilevelIsNotBlendedAndFillsCornersByTheBackground) {
    // Bit 0x80 of byte 0 is pixel (0, 0). clWhite leaves it set, and 0xFF00FF leaves it clear,
    // while the black centre pixel keeps its bit at 0.
    for (const auto& [background, corner] : {std::pair{clWhite, 0x80}, std::pair{TColor{0xFF00FF}, 0x00}}) {
        TImageBuffer image(9, 9, TPixelFormat::pf1g);
        image.Fill(clBlack);
        Rotate(image, 30, true, TAntialiasMode::amFast, background);
        ASSERT_EQ(image.PixelFormat(), TPixelFormat::pf1g);
        EXPECT_EQ(image.ScanLine(0)[0] & 0x80, corner);
        const int mid = image.Width() / 2;
        EXPECT_EQ(image.ScanLine(image.Height() / 2)[mid >> 3] & (0x80 >> (mid & 7)), 0);
    }
}

TEST(Rotate, GreyImagesAndRefusedAngles) {
    const TImageBuffer grey = GreyNoise(13, 7, 2);
    TImageBuffer image = grey;
    // amBicubic on a grey image is expected to match the blending reference with background 255.
    Rotate(image, -20, true, TAntialiasMode::amBicubic, clWhite);
    EXPECT_EQ(image.PixelFormat(), TPixelFormat::pf8g);
    EXPECT_TRUE(SameImage(image, ToImage(ReferenceRotate(FromImage(grey, 1), -20, {255}, true))));

    // NaN and infinity are refused. A huge finite angle must not throw.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_THROW(Rotate(image, bad, true, TAntialiasMode::amFast, clWhite), ImageError);
    TImageBuffer huge = Coordinates(3, 3);
    EXPECT_NO_THROW(Rotate(huge, 1e300, true, TAntialiasMode::amFast, clWhite));
}

// The quarter turns and the shears must turn the same way: just below and just above 45
// degrees a bright block near the top-left corner lands in the same place.
TEST(Rotate, QuarterTurnsAndShearsAgreeOnTheDirection) {
    // Returns the mean position of the pixels with green above 128, measured from the image
    // centre. At 44.5 the block goes through the shears alone; at 45.5 it goes through one turn
    // followed by a shear of -44.5.
    const auto centroid = [](double angle) {
        TImageBuffer image(41, 41, TPixelFormat::pf24RGB);
        for (int y = 5; y < 10; ++y)
            for (int x = 5; x < 10; ++x) image.RgbLine(y)[x] = {255, 255, 255};
        Rotate(image, angle, true, TAntialiasMode::amFast, clBlack);
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if (image.RgbLine(y)[x].g > 128) sx += x, sy += y, ++n;
        return std::pair{sx / n - image.Width() / 2.0, sy / n - image.Height() / 2.0};
    };
    const auto [x1, y1] = centroid(44.5);
    const auto [x2, y2] = centroid(45.5);
    EXPECT_LT(x1, -15);  // counter-clockwise: the top-left corner goes to the left
    EXPECT_NEAR(y1, 0, 3);
    EXPECT_NEAR(x1, x2, 2);
    EXPECT_NEAR(y1, y2, 2);
}
