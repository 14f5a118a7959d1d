/*
 * Tests the per-pixel colour operations on RGB, grey and bilevel images by comparing whole images
 * against per-channel formulas. AllValues sends every value from 0 to 255 through each channel at
 * once, with the three channels holding different values, and ExpectChannels checks each channel
 * against its own formula. ColourSample covers a grid of colours for the HSL checks. The last test
 * checks that every operation keeps the size and the alpha plane.
 */
#include "imageops/colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "imageops/colour_math.h"
#include "test_support.h"

using namespace imageops;
using testing_support::Noise;
using testing_support::SameImage;
using testing_support::Solid;

namespace {

// TRGB is built blue first, so this helper lets the cases be written in red, green, blue order.
TRGB Rgb(int r, int g, int b) {
    return {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r)};
}

// Clamps to 0..255 and otherwise rounds to nearest, ties to even under the default rounding mode,
// so 127.5 gives 128.
int Clamp(double v) { return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(std::nearbyint(v)); }

// One row with every channel value: red v, green 255 - v, blue (v * 7) mod 256, so a table
// applied to the wrong channel shows.
TImageBuffer AllValues() {
    TImageBuffer image(256, 1, TPixelFormat::pf24RGB);
    // Because 7 is odd, (v × 7) mod 256 visits every value once, just as red and green do.
    for (int v = 0; v < 256; ++v) image.RgbLine(0)[v] = Rgb(v, 255 - v, (v * 7) % 256);
    return image;
}

// Checks every pixel of AllValues() after an operation against per-channel formulas.
void ExpectChannels(const TImageBuffer& image, const std::function<int(int)>& red, const std::function<int(int)>& green,
                    const std::function<int(int)>& blue) {
    for (int v = 0; v < 256; ++v) {
        const TRGB p = image.RgbLine(0)[v];
        ASSERT_EQ(p.r, red(v)) << "red " << v;
        // Green and blue carry other inputs than v, so each formula is given the value that
        // actually entered its channel.
        ASSERT_EQ(p.g, green(255 - v)) << "green " << 255 - v;
        ASSERT_EQ(p.b, blue((v * 7) % 256)) << "blue " << (v * 7) % 256;
    }
}

// Every 7th value of each channel, and 255.
TImageBuffer ColourSample() {
    std::vector<int> values;
    // Values 0, 7, …, 252, plus 255, make 38 levels, so the image is 1444 × 38.
    for (int v = 0; v < 256; v += 7) values.push_back(v);
    values.push_back(255);
    const int n = static_cast<int>(values.size());
    TImageBuffer image(n * n, n, TPixelFormat::pf24RGB);
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b)
                image.RgbLine(b)[r * n + g] =
                    Rgb(values[static_cast<std::size_t>(r)], values[static_cast<std::size_t>(g)],
                        values[static_cast<std::size_t>(b)]);
    return image;
}

}  // namespace

TEST(AdjustRGB, WorkedValues) {
    struct Case {
        TRGB in;
        int r, g, b;
        TRGB want;
    };
    // Offsets add and then clamp: 200 + 100 gives 255, 10 − 11 gives 0, and an offset of INT_MAX
    // on blue 0 clamps to 255 rather than overflowing.
    for (const Case& c :
         {Case{Rgb(200, 10, 0), 100, 100, 100, Rgb(255, 110, 100)}, Case{Rgb(200, 10, 0), -100, 0, 0, Rgb(100, 10, 0)},
          Case{Rgb(200, 10, 0), 0, -11, 2147483647, Rgb(200, 0, 255)}}) {
        TImageBuffer image = Solid(1, 1, c.in);
        AdjustRGB(image, c.r, c.g, c.b);
        EXPECT_EQ(image.RgbLine(0)[0], c.want) << c.r << ',' << c.g << ',' << c.b;
    }
}

TEST(AdjustRGB, EveryValueThroughItsOwnChannel) {
    TImageBuffer image = AllValues();
    AdjustRGB(image, 37, -90, 255);
    const auto offset = [](int d) { return [d](int v) { return std::clamp(v + d, 0, 255); }; };
    ExpectChannels(image, offset(37), offset(-90), offset(255));
}

TEST(Contrast, EveryValueAgainstTheFormula) {
    // Row 0..255: every channel mean is 32640 div 256 = 127.
    for (double amount : {0.0, 50.0, 100.0, -37.0, -100.0}) {
        TImageBuffer image(256, 1, TPixelFormat::pf24RGB);
        for (int v = 0; v < 256; ++v) image.RgbLine(0)[v] = Rgb(v, v, v);
        Contrast(image, amount);
        // The gain on the distance from the mean is amount/10 + 1 for positive amounts and 1 −
        // √(−amount)/10 for negative ones. So 50 gives 6, turning 137 into 187, and −100 gives 0,
        // flattening to the mean.
        const double k = amount >= 0 ? amount / 10 + 1 : 1 - std::sqrt(-amount) / 10;
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(image.RgbLine(0)[v].g, Clamp((v - 127) * k + 127)) << amount << ' ' << v;
    }
}

TEST(Contrast, MinusHundredGivesTheMeanOfTruncatedRowMeans) {
    // Red row means 2.5 and 3.5 truncate to 2 and 3, so the red mean is 2 (not 3); green
    // and blue are flat.
    TImageBuffer image(2, 2, TPixelFormat::pf24RGB);
    image.RgbLine(0)[0] = Rgb(2, 10, 200);
    image.RgbLine(0)[1] = Rgb(3, 10, 200);
    image.RgbLine(1)[0] = Rgb(3, 10, 200);
    image.RgbLine(1)[1] = Rgb(4, 10, 200);
    Contrast(image, -100);
    EXPECT_TRUE(SameImage(image, Solid(2, 2, Rgb(2, 10, 200))));

    TImageBuffer noise = Noise(31, 17, 4);
    const TImageBuffer before = noise;
    // Amount 0 gives a gain of 1, and noise comes back unchanged.
    Contrast(noise, 0);
    EXPECT_TRUE(SameImage(noise, before));
}

TEST(ColourTables, AgreeWithPlainLoopsAtEveryRowWidth) {
    // Widths around the 64-byte blocks of the vector loops: tails of every length, blocks
    // starting on each channel.
    for (int width : {1, 2, 21, 22, 23, 43, 64, 65, 100, 257}) {
        const TImageBuffer noise = Noise(width, 5, static_cast<unsigned>(width));

        TImageBuffer adjusted = noise;
        AdjustRGB(adjusted, 37, -90, 11);
        // Contrast -100 gives every pixel the channel's mean of truncated row means.
        TImageBuffer flat = noise;
        Contrast(flat, -100);
        std::int64_t means[3] = {0, 0, 0};
        for (int y = 0; y < 5; ++y) {
            std::int64_t sums[3] = {0, 0, 0};
            for (int x = 0; x < width; ++x) {
                const TRGB p = noise.RgbLine(y)[x];
                sums[0] += p.r, sums[1] += p.g, sums[2] += p.b;
            }
            // Each row's mean is truncated before the rows are averaged, and the final average
            // over the 5 rows is truncated too.
            for (int c = 0; c < 3; ++c) means[c] += sums[c] / width;
        }
        const TRGB mean =
            Rgb(static_cast<int>(means[0] / 5), static_cast<int>(means[1] / 5), static_cast<int>(means[2] / 5));

        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < width; ++x) {
                const TRGB p = noise.RgbLine(y)[x];
                ASSERT_EQ(adjusted.RgbLine(y)[x],
                          Rgb(std::clamp(p.r + 37, 0, 255), std::clamp(p.g - 90, 0, 255), std::clamp(p.b + 11, 0, 255)))
                    << width << ' ' << x;
                ASSERT_EQ(flat.RgbLine(y)[x], mean) << width << ' ' << x;
            }
    }
}

TEST(AdjustHSL, ZeroChangeRoundTripsEverySampledColour) {
    TImageBuffer image = ColourSample();
    const TImageBuffer before = image;
    // Zero hue, saturation and lightness changes must bring every sampled colour back exactly
    // through the HSL conversion.
    AdjustHSL(image, 0, 0, 0);
    EXPECT_TRUE(SameImage(image, before));
}

TEST(AdjustHSL, WorkedValues) {
    struct Case {
        TRGB in;
        int h, s, l;
        TRGB want;
    };
    // Hue turns red by the given degrees: 180 gives cyan, 120 gives green and −120 gives blue.
    // Lightness +100 gives white and −100 gives black, whatever the colour.
    for (const Case& c :
         {Case{Rgb(255, 0, 0), 180, 0, 0, Rgb(0, 255, 255)}, Case{Rgb(255, 0, 0), 120, 0, 0, Rgb(0, 255, 0)},
          Case{Rgb(255, 0, 0), -120, 0, 0, Rgb(0, 0, 255)},
          Case{Rgb(0, 0, 0), 0, 0, 50, Rgb(128, 128, 128)},  // 127.5 rounds to even
          Case{Rgb(10, 200, 30), 0, 0, 100, Rgb(255, 255, 255)}, Case{Rgb(10, 200, 30), 0, 0, -100, Rgb(0, 0, 0)}}) {
        TImageBuffer image = Solid(1, 1, c.in);
        AdjustHSL(image, c.h, c.s, c.l);
        EXPECT_EQ(image.RgbLine(0)[0], c.want) << c.h << ',' << c.s << ',' << c.l;
    }
}

TEST(AdjustHSL, NoSaturationGivesTheLightnessNotTheWeightedGrey) {
    TImageBuffer image = ColourSample();
    const TImageBuffer before = image;
    AdjustHSL(image, 0, -100, 0);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const TRGB p = before.RgbLine(y)[x];
            const int mx = std::max({p.r, p.g, p.b}), mn = std::min({p.r, p.g, p.b});
            // Lightness is the mean of the largest and smallest channel: (200, 10, 30) becomes
            // 105, where the weighted grey of ConvertToGray would give 51.
            const int grey = Clamp((mx / 255.0 + mn / 255.0) / 2 * 255);
            ASSERT_EQ(image.RgbLine(y)[x], Rgb(grey, grey, grey)) << x << ',' << y;
        }
}

TEST(GammaCorrect, EveryValueOnTheChosenChannels) {
    struct Case {
        double gamma;
        TChannelSet channels;
    };
    // A channel set of 0 must change nothing, and gamma 1 is the identity on every channel.
    for (const Case& c : {Case{1.0, kAllChannels}, Case{2.0, chRed}, Case{0.1, chGreen | chBlue},
                          Case{10.0, kAllChannels}, Case{2.2, 0}}) {
        TImageBuffer image = AllValues();
        GammaCorrect(image, c.gamma, c.channels);
        const auto curve = [&](TChannel channel) -> std::function<int(int)> {
            if (!(c.channels & channel)) return [](int v) { return v; };
            // Value v becomes 255 × (v/255)^(1/gamma), with 0 kept at 0. Gamma 2 turns 64 into
            // about 127.7, which rounds to 128, as the red64 case checks.
            return [&](int v) { return v == 0 ? 0 : Clamp(255 * std::pow(v / 255.0, 1 / c.gamma)); };
        };
        ExpectChannels(image, curve(chRed), curve(chGreen), curve(chBlue));
    }
    TImageBuffer red64 = Solid(1, 1, Rgb(64, 64, 64));
    GammaCorrect(red64, 2.0, chRed);
    EXPECT_EQ(red64.RgbLine(0)[0], Rgb(128, 64, 64));
}

TEST(ConvertToGray, WeightedGreyOfEveryPixel) {
    TImageBuffer red = Solid(1, 1, Rgb(255, 0, 0));
    ConvertToGray(red);
    // Weights of 21, 71 and 8 percent, truncated: 255 × 21 / 100 is 53.55, which gives 53.
    EXPECT_EQ(red.RgbLine(0)[0], Rgb(53, 53, 53));

    TImageBuffer image = Noise(23, 9, 1);
    const TImageBuffer before = image;
    ConvertToGray(image);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const TRGB p = before.RgbLine(y)[x];
            const int grey = (p.r * 21 + p.g * 71 + p.b * 8) / 100;
            ASSERT_EQ(image.RgbLine(y)[x], Rgb(grey, grey, grey));
        }

    TImageBuffer bilevel(13, 2, TPixelFormat::pf1g);
    bilevel.ScanLine(0)[0] = 0xA5;
    ConvertToGray(bilevel);
    // A bilevel image is left in its format with its bits unchanged.
    EXPECT_EQ(bilevel.PixelFormat(), TPixelFormat::pf1g);
    EXPECT_EQ(bilevel.ScanLine(0)[0], 0xA5);
}

TEST(Negative, InvertsEachFormatAndTwiceRestores) {
    TImageBuffer image = AllValues();
    Negative(image);
    ExpectChannels(
        image, [](int v) { return 255 - v; }, [](int v) { return 255 - v; }, [](int v) { return 255 - v; });
    Negative(image);
    EXPECT_TRUE(SameImage(image, AllValues()));

    // Bilevel: the 13 pixel bits invert, the row padding does not.
    TImageBuffer bilevel(13, 1, TPixelFormat::pf1g);
    bilevel.ScanLine(0)[0] = 0xA5;
    bilevel.ScanLine(0)[1] = 0x10;
    Negative(bilevel);
    // 0xA5 inverts to 0x5A. In the second byte only the top 5 bits are pixels (13 = 8 + 5), so
    // 0x10 becomes 0x10 XOR 0xF8 = 0xE8.
    EXPECT_EQ(bilevel.ScanLine(0)[0], 0x5A);
    EXPECT_EQ(bilevel.ScanLine(0)[1], 0xE8);
    // The third byte is row padding and stays 0.
    EXPECT_EQ(bilevel.ScanLine(0)[2], 0x00);

    TImageBuffer grey(3, 1, TPixelFormat::pf8g);
    grey.ScanLine(0)[1] = 200;
    Negative(grey);
    // Grey bytes invert to 255 − v: 0 becomes 255 and 200 becomes 55.
    EXPECT_EQ(grey.ScanLine(0)[0], 255);
    EXPECT_EQ(grey.ScanLine(0)[1], 55);
}

TEST(ColourOperations, KeepSizeAndAlphaOnEveryShape) {
    const std::vector<std::function<void(TImageBuffer&)>> operations = {
        [](TImageBuffer& i) { AdjustRGB(i, 10, -20, 30); }, [](TImageBuffer& i) { Contrast(i, 40); },
        [](TImageBuffer& i) { AdjustHSL(i, 30, 20, -10); }, [](TImageBuffer& i) { GammaCorrect(i, 2.5, kAllChannels); },
        [](TImageBuffer& i) { ConvertToGray(i); },          [](TImageBuffer& i) { Negative(i); },
        [](TImageBuffer& i) { AutoEqualize(i); },
    };
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 7}, std::pair{7, 1}, std::pair{5, 3}}) {
        for (std::size_t op = 0; op < operations.size(); ++op) {
            TImageBuffer image = Noise(w, h, 9);
            TImageBuffer alpha = Noise(w, h, 10);
            // The alpha plane takes the green of a greyed noise image, so it holds varied values,
            // and any change to it shows.
            ConvertToGray(alpha);
            const TImageBuffer plane = [&] {
                TImageBuffer p(w, h, TPixelFormat::pf8g);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) p.ScanLine(y)[x] = alpha.RgbLine(y)[x].g;
                return p;
            }();
            image.SetAlphaChannel(plane);
            operations[op](image);
            EXPECT_EQ(image.Width(), w);
            EXPECT_EQ(image.Height(), h);
            ASSERT_TRUE(image.HasAlphaChannel());
            // The plane must come out byte for byte unchanged, including on one-pixel rows and
            // columns.
            EXPECT_TRUE(SameImage(*image.AlphaChannel(), plane)) << "operation " << op;
        }
    }
}
