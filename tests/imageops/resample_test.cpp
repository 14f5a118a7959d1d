/*
 * Checks Resample against a plain reference written with double-precision kernels and a raster of
 * ints. Kernel and Support restate each filter's kernel and radius. KernelSample and
 * FastLinearSample compute one output sample from a one-dimensional line. ReferenceResample runs
 * these over every row into an intermediate raster, then over every column, one channel at a time.
 * The tests cover size rules, refused calls, exactness at the same size, alpha handling, extreme
 * shrinks, other pixel formats, TruncatingDivider and wide sums.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "coordinate_image.h"
#include "imageops/colour_math.h"
#include "imageops/geometry.h"
#include "imageops/resample_plan.h"
#include "test_support.h"

using namespace imageops;
using testing_support::Noise;
using testing_support::SameImage;
using testing_support::Solid;

namespace {

using F = TResampleFilter;

// The x == 0 branch gives the limit 1 and avoids 0 / 0.
double Sinc(double x) { return x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x); }

// The kernel table, written out again.
double Kernel(F filter, double x) {
    // rfNearest uses signed x on the half-open range (-0.5, 0.5]. When two taps are equally near,
    // x = 0.5 selects the lower-indexed one.
    const double a = std::fabs(x);
    // Non-kernel filters fall through to weight 0. KernelSample is only reached for kernel
    // filters, because rfFastLinear goes to FastLinearSample.
    switch (filter) {
        case F::rfTriangle:
        case F::rfLinear:
            return a < 1 ? 1 - a : 0;
        case F::rfHermite:
            return a < 1 ? (2 * a - 3) * a * a + 1 : 0;
        case F::rfBell:
            return a < 0.5 ? 0.75 - a * a : a < 1.5 ? 0.5 * (a - 1.5) * (a - 1.5) : 0;
        case F::rfBSpline:
            return a < 1 ? a * a * a / 2 - a * a + 2.0 / 3 : a < 2 ? std::pow(2 - a, 3) / 6 : 0;
        case F::rfLanczos3:
            return a < 3 ? Sinc(x) * Sinc(x / 3) : 0;
        case F::rfMitchell:
            return a < 1   ? (7 * a * a * a - 12 * a * a + 16.0 / 3) / 6
                   : a < 2 ? (-7.0 / 3 * a * a * a + 12 * a * a - 20 * a + 32.0 / 3) / 6
                           : 0;
        case F::rfNearest:
            return x > -0.5 && x <= 0.5 ? 1 : 0;
        case F::rfNone:
        case F::rfFastLinear:
        case F::rfBilinear:
        case F::rfBicubic:
        case F::rfProjectBW:
        case F::rfProjectWB:
            break;
    }
    return 0;
}

// The radius, in source samples when not shrinking, beyond which Kernel returns 0. Filters not
// listed use 1.
double Support(F filter) {
    switch (filter) {
        case F::rfBell:
            return 1.5;
        case F::rfBSpline:
        case F::rfMitchell:
            return 2;
        case F::rfLanczos3:
            return 3;
        case F::rfNone:
        case F::rfTriangle:
        case F::rfHermite:
        case F::rfNearest:
        case F::rfLinear:
        case F::rfFastLinear:
        case F::rfBilinear:
        case F::rfBicubic:
        case F::rfProjectBW:
        case F::rfProjectWB:
            break;
    }
    return 1;
}

// A plain raster of int channels.
struct Raster {
    int w, h, channels;
    std::vector<int> v;
    // Channels are interleaved within a pixel, and pixels run row by row.
    int& At(int x, int y, int c) { return v[static_cast<std::size_t>((y * w + x) * channels + c)]; }
};

Raster FromImage(const TImageBuffer& image) {
    // Any format other than pf8g is read as 3 bytes per pixel. The alpha plane is not read here.
    const int channels = image.PixelFormat() == TPixelFormat::pf8g ? 1 : 3;
    Raster r{image.Width(), image.Height(), channels,
             std::vector<int>(static_cast<std::size_t>(image.Width() * image.Height() * channels))};
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            for (int c = 0; c < channels; ++c) r.At(x, y, c) = image.ScanLine(y)[x * channels + c];
    return r;
}

TImageBuffer ToImage(Raster r) {
    TImageBuffer image(r.w, r.h, r.channels == 1 ? TPixelFormat::pf8g : TPixelFormat::pf24RGB);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            for (int c = 0; c < r.channels; ++c)
                image.ScanLine(y)[x * r.channels + c] = static_cast<std::uint8_t>(r.At(x, y, c));
    return image;
}

int Clamp(long long v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); }

// One output sample from a source line of n samples, kernel filters.
int KernelSample(F filter, const std::vector<int>& line, int destinationSize, int i) {
    // Scale (dest - 1) / (n - 1) maps the first and last samples onto each other. For example, 7
    // samples to 29 gives 28 / 6 ≈ 4.67, so output 28 lands on c = 6. When either size is 1, the
    // plain ratio is used instead, which avoids dividing by zero.
    const int n = static_cast<int>(line.size());
    const double scale =
        destinationSize == 1 || n == 1 ? double(destinationSize) / n : double(destinationSize - 1) / (n - 1);
    const double c = i / scale;
    // When shrinking, the support widens by 1 / scale. For example, triangle at scale 0.5 reaches
    // 2 source samples each side.
    const double support = scale >= 1 ? Support(filter) : Support(filter) / scale;
    int sum = 0, weights = 0;
    bool any = false;
    // The tap range runs from floor(c - support) to ceil(c + support), so a tap the kernel weighs
    // at exactly 0 is still visited, then skipped.
    for (long long j = static_cast<long long>(std::floor(c - support));
         static_cast<double>(j) <= std::ceil(c + support); ++j) {
        const auto at = static_cast<double>(j);
        const double weight =
            scale >= 1 ? Kernel(filter, c - at) * 256 : Kernel(filter, (c - at) * scale) * scale * 256;
        const int w = static_cast<int>(std::nearbyint(weight));
        if (w == 0) continue;
        // Out-of-range taps are mirrored. With n = 5, j = -2 reads sample 2, j = 5 reads 4 and j =
        // 6 reads 3. The clamp covers taps more than n past an edge, for example j = -7 with n = 3
        // becomes 7 and then 2.
        long long k = j < 0 ? -j : j >= n ? 2LL * n - 1 - j : j;
        k = std::clamp<long long>(k, 0, n - 1);
        sum += w * line[static_cast<std::size_t>(k)];
        weights += w;
        any = true;
    }
    // No tap kept a non-zero weight, so the nearest source sample is returned. Going from 2000 to
    // 2 samples gives c = 0 and 1999, so the outputs are samples 0 and 1999.
    if (!any) return line[static_cast<std::size_t>(std::clamp<long long>(std::llround(std::nearbyint(c)), 0, n - 1))];
    // Non-zero weights can only total 0 when a kernel has negative lobes. The sum is then shifted
    // as a 32-bit unsigned value, as though the weights totalled 256.
    if (weights == 0) return Clamp(static_cast<int>(static_cast<std::uint32_t>(sum) >> 8));
    // The division truncates toward zero. The clamp handles the overshoot that negative lobes can
    // cause.
    return Clamp(sum / weights);
}

int FastLinearSample(const std::vector<int>& line, int destinationSize, int i, bool horizontal) {
    const int n = static_cast<int>(line.size());
    // FastLinear uses the plain size ratio, without the end alignment of KernelSample.
    const double scale = double(destinationSize) / n;
    // When enlarging, it interpolates with a 17-bit fraction. For example, 4 samples to 10 at i =
    // 3 gives p = 1.2, i0 = 1 and f = 26214, which is 0.2 × 131072 truncated.
    if (scale > 1) {
        const double p = i / scale;
        const int i0 = static_cast<int>(p);
        const int f = static_cast<int>((p - i0) * 131072);
        // At the last sample, i1 equals i0, so the right edge repeats.
        const int i1 = std::min(i0 + 1, n - 1);
        return line[static_cast<std::size_t>(i0)] +
               (line[static_cast<std::size_t>(i1)] - line[static_cast<std::size_t>(i0)]) * f / 131072;
    }
    // When shrinking, it takes a box average from this output's start to the next output's start,
    // with both ends included. For example, 10 samples to 4 gives scale 0.4, so i = 0 averages
    // samples 0 to 2, while the last output, i = 3, averages only sample 7.
    const int i0 = static_cast<int>(i / scale);
    // The horizontal pass adds 1e-10 before truncating, so a quotient that lands just under a
    // whole number still counts that sample. The vertical pass does not.
    const int i1 = static_cast<int>(std::min(i + 1, destinationSize - 1) / scale + (horizontal ? 1e-10 : 0));
    int sum = 0;
    for (int j = i0; j <= i1; ++j) sum += line[static_cast<std::size_t>(j)];
    // The average is a truncating integer division.
    return sum / (i1 - i0 + 1);
}

int Sample(F filter, const std::vector<int>& line, int destinationSize, int i, bool horizontal) {
    return filter == F::rfFastLinear ? FastLinearSample(line, destinationSize, i, horizontal)
                                     : KernelSample(filter, line, destinationSize, i);
}

// Horizontal pass into a dw × sh raster, then vertical.
Raster ReferenceResample(const Raster& source, int dw, int dh, F filter) {
    // mid is dw × source.h. Each channel is done separately: all of its rows are resampled into
    // mid, then all of mid's columns into out.
    Raster mid{dw, source.h, source.channels,
               std::vector<int>(static_cast<std::size_t>(dw * source.h * source.channels))};
    Raster out{dw, dh, source.channels, std::vector<int>(static_cast<std::size_t>(dw * dh * source.channels))};
    // A copy is needed because Raster::At is not const.
    Raster src = source;
    for (int c = 0; c < source.channels; ++c) {
        for (int y = 0; y < source.h; ++y) {
            std::vector<int> line;
            for (int x = 0; x < source.w; ++x) line.push_back(src.At(x, y, c));
            for (int i = 0; i < dw; ++i) mid.At(i, y, c) = Sample(filter, line, dw, i, true);
        }
        for (int x = 0; x < dw; ++x) {
            std::vector<int> line;
            for (int y = 0; y < source.h; ++y) line.push_back(mid.At(x, y, c));
            for (int j = 0; j < dh; ++j) out.At(x, j, c) = Sample(filter, line, dh, j, false);
        }
    }
    return out;
}

// The seed makes the noise repeatable. Each pixel takes the low 8 bits of one mt19937 draw.
TImageBuffer GreyNoise(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    TImageBuffer plane(w, h, TPixelFormat::pf8g);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) plane.ScanLine(y)[x] = static_cast<std::uint8_t>(random());
    return plane;
}

// These filters go through KernelSample. rfFastLinear is added to the list separately where it is
// needed.
constexpr F kKernelFilters[] = {F::rfTriangle, F::rfHermite,  F::rfBell,    F::rfBSpline,
                                F::rfLanczos3, F::rfMitchell, F::rfNearest, F::rfLinear};

}  // namespace

TEST(Resample, TargetSizes) {
    struct Case {
        int w, h, wantW, wantH;
    };
    // -1 next to a positive side keeps the aspect ratio: -1 by 300 gives 800 × 300 / 600 = 400,
    // 300 by -1 gives 225, and -1 by 1 gives 1.33, truncated to 1. With no positive side, the
    // image stays 800 × 600. 0 next to a positive side keeps the old width, and -8 next to 6 gives
    // 8.
    for (const Case& c :
         {Case{-1, 300, 400, 300}, Case{0, 300, 800, 300}, Case{-1, -1, 800, 600}, Case{300, -1, 300, 225},
          Case{-1, 0, 800, 600}, Case{-8, 6, 8, 6}, Case{-3, -9, 800, 600}, Case{-1, 1, 1, 1}, Case{0, 0, 800, 600}}) {
        TImageBuffer image(800, 600, TPixelFormat::pf24RGB);
        Resample(image, c.w, c.h, F::rfNone);
        EXPECT_EQ(image.Width(), c.wantW) << c.w << ',' << c.h;
        EXPECT_EQ(image.Height(), c.wantH) << c.w << ',' << c.h;
    }
}

TEST(Resample, SizeBeyondThePixelLimitOrUnknownFilterIsRefused) {
    // The first two calls ask for 10¹⁰ pixels and for about 8 × 2·10⁹ / 6 × 2·10⁹. rfBicubic and
    // the value 77 are not accepted as resample filters. The final check shows a refused call
    // leaves the image untouched.
    TImageBuffer image = Coordinates(8, 6);
    EXPECT_THROW(Resample(image, 100000, 100000, F::rfLanczos3), ImageError);
    EXPECT_THROW(Resample(image, -1, 2000000000, F::rfNone), ImageError);
    EXPECT_THROW(Resample(image, 4, 4, F::rfBicubic), ImageError);
    EXPECT_THROW(Resample(image, 4, 4, static_cast<F>(77)), ImageError);
    EXPECT_TRUE(SameImage(image, Coordinates(8, 6)));
}

TEST(Resample, SameSizeIsExactForKernelsZeroAtWholeSteps) {
    const TImageBuffer noise = Noise(31, 17, 3);
    // These filters have a kernel that is 1 at 0 and 0 at every other whole step, so a same-size
    // pass copies each sample. Bell, BSpline and Mitchell still weigh neighbours at distance 1,
    // for example Bell gives 0.125 there, so they blur.
    for (F filter : {F::rfTriangle, F::rfHermite, F::rfLanczos3, F::rfFastLinear, F::rfNone, F::rfNearest}) {
        TImageBuffer image = noise;
        Resample(image, 31, 17, filter);
        EXPECT_TRUE(SameImage(image, noise)) << static_cast<int>(filter);
    }
    for (F filter : {F::rfBell, F::rfBSpline, F::rfMitchell}) {
        TImageBuffer image = noise;
        Resample(image, 31, 17, filter);
        EXPECT_FALSE(SameImage(image, noise)) << static_cast<int>(filter);
    }
}

TEST(Resample, PointSamplingNamesItsSource) {
    TImageBuffer image = Coordinates(10, 7, true);
    Resample(image, 4, 15, F::rfNone);
    for (int j = 0; j < 15; ++j)
        for (int i = 0; i < 4; ++i) {
            // rfNone reads source floor(size ratio × index) on each axis and carries alpha the
            // same way. For example, i = 3 gives 7.5, which becomes 7, and j = 14 gives 6.53,
            // which becomes 6.
            const int sx = static_cast<int>(10.0 / 4 * i), sy = static_cast<int>(7.0 / 15 * j);
            ASSERT_EQ(image.RgbLine(j)[i], CoordinatePixel(sx, sy));
            ASSERT_EQ(image.AlphaChannel()->ScanLine(j)[i], CoordinateAlpha(sx, sy));
        }
}

TEST(Resample, EveryFilterMatchesPlainReference) {
    // The wide source gives most destinations of a shrink a long run of taps away from the
    // edges, as a photo being scaled down does.
    const std::pair<int, int> sources[] = {{1, 1}, {1, 5}, {7, 1}, {13, 9}, {37, 21}, {301, 3}};
    const std::pair<int, int> targets[] = {{1, 1}, {3, 11}, {29, 2}, {61, 43}, {5, 4}, {80, 2}};
    std::vector<F> filters(std::begin(kKernelFilters), std::end(kKernelFilters));
    filters.push_back(F::rfFastLinear);
    unsigned seed = 1;
    for (F filter : filters)
        for (const auto& [sw, sh] : sources)
            for (const auto& [dw, dh] : targets) {
                // The seed advances for every combination, so each combination gets different
                // noise.
                const TImageBuffer source = Noise(sw, sh, ++seed);
                TImageBuffer image = source;
                Resample(image, dw, dh, filter);
                const TImageBuffer want = ToImage(ReferenceResample(FromImage(source), dw, dh, filter));
                ASSERT_TRUE(SameImage(image, want))
                    << "filter " << static_cast<int>(filter) << ": " << sw << 'x' << sh << " to " << dw << 'x' << dh;
            }
}

TEST(Resample, AlphaPlaneIsResampledAsOneChannelAfterTransparentPixelsTurnGrey) {
    for (F filter : {F::rfLanczos3, F::rfFastLinear, F::rfMitchell}) {
        TImageBuffer image = Noise(23, 19, 5);
        TImageBuffer alpha = GreyNoise(23, 19, 6);
        for (int x = 0; x < 23; ++x) alpha.ScanLine(4)[x] = 0;  // a transparent row
        image.SetAlphaChannel(alpha);
        // Before resampling colour, the expectation sets every pixel with alpha 0 to grey 128.
        // Alpha is then resampled as its own one-channel plane.
        TImageBuffer greyed = image;
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 23; ++x)
                if (alpha.ScanLine(y)[x] == 0) greyed.RgbLine(y)[x] = {128, 128, 128};

        Resample(image, 41, 11, filter);
        ASSERT_TRUE(image.HasAlphaChannel());
        TImageBuffer want = ToImage(ReferenceResample(FromImage(greyed), 41, 11, filter));
        want.SetAlphaChannel(ToImage(ReferenceResample(FromImage(alpha), 41, 11, filter)));
        EXPECT_TRUE(SameImage(image, want)) << static_cast<int>(filter);
    }
    // At the same size triangle copies exactly, so the one transparent pixel comes back grey and
    // its neighbours come back unchanged.
    TImageBuffer same = Solid(3, 3, {1, 2, 3});
    same.GetAlphaChannel().ScanLine(1)[1] = 0;
    Resample(same, 3, 3, F::rfTriangle);
    EXPECT_EQ(same.RgbLine(1)[1], (TRGB{128, 128, 128}));
    EXPECT_EQ(same.RgbLine(1)[0], (TRGB{1, 2, 3}));
    EXPECT_EQ(same.AlphaChannel()->ScanLine(1)[1], 0);
}

TEST(Resample, ShrinkSoStrongThatEveryWeightRoundsToZeroTakesTheNearestValue) {
    // 2000 to 2 columns: every kernel weight is below 1/2 and would round to 0 (black).
    TImageBuffer image = Solid(2000, 3, {50, 100, 200});
    image.RgbLine(0)[1999] = {9, 9, 9};
    // Each triangle weight is at most 256 / 1999 ≈ 0.13, which rounds to 0. Outputs 0 and 1
    // therefore read source columns 0 and 1999, the latter holding 9 in row 0.
    Resample(image, 2, 3, F::rfTriangle);
    EXPECT_EQ(image.RgbLine(1)[0], (TRGB{50, 100, 200}));
    EXPECT_EQ(image.RgbLine(1)[1], (TRGB{50, 100, 200}));
    EXPECT_EQ(image.RgbLine(0)[1], (TRGB{9, 9, 9}));
}

TEST(Resample, FormatsOtherThanColourAndGrey) {
    TImageBuffer bilevel(21, 5, TPixelFormat::pf1g);
    bilevel.Fill(clWhite);
    TImageBuffer kept = bilevel;
    Resample(kept, 10, 3, F::rfNone);
    EXPECT_EQ(kept.PixelFormat(), TPixelFormat::pf1g);
    // 0xC0 is the top two bits of byte 1, which are pixels 8 and 9 of the 1-bit row. They stay set
    // after the white fill.
    EXPECT_EQ(kept.ScanLine(2)[1] & 0xC0, 0xC0);
    // With a kernel filter, a 1-bit image comes back as pf24RGB. Grey stays pf8g.
    Resample(bilevel, 10, 3, F::rfTriangle);
    EXPECT_EQ(bilevel.PixelFormat(), TPixelFormat::pf24RGB);
    EXPECT_TRUE(SameImage(bilevel, Solid(10, 3, {255, 255, 255})));

    const TImageBuffer grey = GreyNoise(15, 8, 3);
    TImageBuffer image = grey;
    Resample(image, 7, 19, F::rfBSpline);
    EXPECT_EQ(image.PixelFormat(), TPixelFormat::pf8g);
    EXPECT_TRUE(SameImage(image, ToImage(ReferenceResample(FromImage(grey), 7, 19, F::rfBSpline))));
}

// The resampler divides by multiplying with a precomputed inverse; an off-by-one in it would
// show only for some sums.
TEST(Resample, DivisionByMultiplicationTruncatesExactly) {
    std::mt19937 random(11);
    // The divisors include ±1, powers of two and their neighbours, and the int extremes. INT_MIN
    // is left out of both lists, so n / divisor never overflows.
    for (int divisor : {1, 2, 3, 7, 100, 255, 256, 257, 300, 511, 4095, 65537, 2147483647, -1, -3, -256, -2147483647}) {
        const TruncatingDivider divider(divisor);
        std::vector<int> numerators = {0, 1, -1, divisor, -divisor, 2147483647, -2147483647, 65535, -65536};
        // The shrinking denominators spread the numerators over many magnitudes.
        for (int i = 0; i < 2000; ++i) numerators.push_back(static_cast<int>(random()) / (1 + i % 7));
        for (int n : numerators) ASSERT_EQ(divider.Divide(n), n / divisor) << n << " / " << divisor;
    }
}

// Averaging nine million bright samples overflows a 32-bit sum.
TEST(Resample, AveragingMillionsOfSamplesDoesNotOverflow) {
    // 9,000,000 × 255 = 2,295,000,000, which is more than 2,147,483,647. Shrinking to 1 × 1 with
    // rfFastLinear averages the whole row in one sum.
    TImageBuffer row(9000000, 1, TPixelFormat::pf8g);
    row.Fill(255);
    Resample(row, 1, 1, F::rfFastLinear);
    EXPECT_EQ(row.ScanLine(0)[0], 255);
}
