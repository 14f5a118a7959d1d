/*
 * Tests ReducePalette, which turns an RGB image into a palette of at most a given size plus one
 * index per pixel. It also tests the two nearest-colour searches against each other:
 * NearestColour's cell search and NearestPaletteIndex's scan over the whole palette. Expand
 * rebuilds RGB from a PalettedImage, so results can be compared with the source by SameImage,
 * MeanDifference or Psnr.
 */
#include "output/codecs/palette_reduce.h"

#include <cmath>
#include <random>

#include "codec_test_util.h"
#include "output/codecs/palette_remap.h"

using namespace codec_test;
using output::codecs::PalettedImage;
using output::codecs::ReducePalette;

namespace {
TImageBuffer Expand(const PalettedImage& p) {
    TImageBuffer image(p.width, p.height, TPixelFormat::pf24RGB);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) image.RgbLine(y)[x] = p.palette.at(p.Row(y)[x]);
    return image;
}

int SquaredDistance(TRGB a, TRGB b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// A ramp of 600 colours along x: libimagequant's fastest setting would merge its neighbours.
TImageBuffer Ramp(int width, int height) {
    TImageBuffer image(width, height, TPixelFormat::pf24RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.RgbLine(y)[x] =
                TRGB{static_cast<std::uint8_t>(64 + x * 64 / width), static_cast<std::uint8_t>(32 + x * 160 / width),
                     static_cast<std::uint8_t>(x * 255 / width)};
    return image;
}

// Peak signal-to-noise ratio over all three channels: 10 log10 of 255 squared times channels times
// pixels, divided by the summed squared error.
double Psnr(const TImageBuffer& a, const TImageBuffer& b) {
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) sum += SquaredDistance(a.RgbLine(y)[x], b.RgbLine(y)[x]);
    return 10 * std::log10(255.0 * 255.0 * 3 * a.Width() * a.Height() / sum);
}
}  // namespace

TEST(ReducePalette, FewColoursAreKeptExactly) {
    const TImageBuffer source = FewColours(31, 9);
    const PalettedImage p = ReducePalette(source, 16);
    EXPECT_EQ(p.palette.size(), 16u);
    EXPECT_TRUE(SameImage(Expand(p), source));
    EXPECT_EQ(p.palette[0], source.RgbLine(0)[0]);  // order of first appearance
}

TEST(ReducePalette, TwoColoursThresholdGreyAt128) {
    TImageBuffer source = Solid(3, 1, TRGB{0, 0, 0});
    source.RgbLine(0)[1] = TRGB{127, 127, 127};  // grey 127: black
    source.RgbLine(0)[2] = TRGB{128, 128, 128};
    // Grey 128 and above becomes white, so the three pixels map to indices 0, 0, 1.
    const PalettedImage p = ReducePalette(source, 2);
    ASSERT_EQ(p.palette.size(), 2u);
    EXPECT_EQ(p.palette[1], (TRGB{255, 255, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(p.indices.begin(), p.indices.end()), (std::vector<std::uint8_t>{0, 0, 1}));
    // A bilevel image keeps its pixels at any palette size.
    const TImageBuffer bilevel = Bilevel(13, 4);
    EXPECT_TRUE(SameImage(Expand(ReducePalette(bilevel, 256)), Rgb(bilevel)));
}

TEST(ReducePalette, ManyColoursStayWithinThePaletteAndClose) {
    const TImageBuffer source = Gradient(120, 80);
    // Each palette size has its own ceiling on mean difference: 4 at 256 colours, 16 at 16, and 40
    // at 4.
    for (auto [colours, limit] : {std::pair{256, 4.0}, std::pair{16, 16.0}, std::pair{4, 40.0}}) {
        const PalettedImage p = ReducePalette(source, colours);
        EXPECT_LE(p.palette.size(), static_cast<std::size_t>(colours));
        for (std::uint8_t i : p.indices) ASSERT_LT(i, p.palette.size());
        EXPECT_LT(MeanDifference(Expand(p), source), limit) << colours;
    }
    // Sizes outside 2 to 256 are refused with DecodeError.
    EXPECT_THROW(ReducePalette(source, 1), DecodeError);
    EXPECT_THROW(ReducePalette(source, 257), DecodeError);
}

// The cell search finds an entry as near as the plain search over the whole palette, for
// palettes spread out, crowded into one corner, with repeated entries, and of one entry.
TEST(NearestColour, AsNearAsTheWholePaletteSearch) {
    // The fixed seed makes the random palettes and colours the same on every run.
    std::mt19937 random(7);
    const auto anyColour = [&](int high) {
        std::uniform_int_distribution<int> channel(0, high);
        return TRGB{static_cast<std::uint8_t>(channel(random)), static_cast<std::uint8_t>(channel(random)),
                    static_cast<std::uint8_t>(channel(random))};
    };
    // There are four palettes: 256 colours anywhere, 200 crowded into 0 to 20 per channel, 16
    // colours each repeated three times for 48 entries, and a single entry.
    std::vector<std::vector<TRGB>> palettes(4);
    for (int i = 0; i < 256; ++i) palettes[0].push_back(anyColour(255));
    for (int i = 0; i < 200; ++i) palettes[1].push_back(anyColour(20));
    for (int i = 0; i < 16; ++i) palettes[2].insert(palettes[2].end(), 3, anyColour(255));
    palettes[3].push_back(anyColour(255));
    for (const auto& palette : palettes) {
        output::codecs::NearestColour nearest(palette);
        for (int i = 0; i < 20000; ++i) {
            const TRGB colour = anyColour(255);
            const int found = nearest.Index(colour.r, colour.g, colour.b);
            ASSERT_LT(static_cast<std::size_t>(found), palette.size());
            const int best = output::codecs::NearestPaletteIndex(palette, colour);
            // Distances are compared rather than indices, because repeated or equally near entries
            // can give different indices at the same distance.
            ASSERT_EQ(SquaredDistance(palette[static_cast<std::size_t>(found)], colour),
                      SquaredDistance(palette[static_cast<std::size_t>(best)], colour))
                << palette.size() << " entries";
        }
    }
}

// Reduced pictures stay close to their sources: floors a few tenths of a decibel below what
// the quantiser gives, where full-strength diffusion or a careless palette loses several.
TEST(ReducePalette, LikenessToTheSourceHoldsItsFloor) {
    struct Case {
        const char* name;
        TImageBuffer image;
        double floor;  // dB
    };
    const Case cases[] = {
        {"gradient", Gradient(600, 400), 35.0},
        {"ramp", Ramp(600, 40), 58.0},
        {"noise", testing_support::Noise(400, 300, 3), 25.3},
    };
    for (const Case& c : cases) {
        const double psnr = Psnr(Expand(ReducePalette(c.image, 256)), c.image);
        EXPECT_GE(psnr, c.floor) << c.name;
    }
}

// The writers' background entry: least squared distance, the first of equals.
TEST(NearestPaletteIndex, LeastSquaredDistanceFirstOfEquals) {
    using output::codecs::NearestPaletteIndex;
    // Entry 4 repeats entry 1, so the search must report the first of the two.
    const std::vector<TRGB> palette = {{0, 0, 0}, {200, 0, 0}, {0, 200, 0}, {100, 100, 0}, {200, 0, 0}};
    struct Case {
        TRGB colour;
        int want;
    };
    // For {100, 0, 0}, black and {200, 0, 0} are both 10000 away, and the first, index 0, wins.
    // {60, 60, 0} is 3200 from entry 3 against 7200 from black, while {40, 40, 0} is 3200 from
    // black and 7200 from entry 3.
    for (const Case& c : {Case{{0, 0, 0}, 0}, Case{{190, 10, 0}, 1}, Case{{200, 0, 0}, 1}, Case{{100, 100, 0}, 3},
                          Case{{60, 60, 0}, 3}, Case{{40, 40, 0}, 0}, Case{{0, 255, 255}, 2}, Case{{100, 0, 0}, 0}})
        EXPECT_EQ(NearestPaletteIndex(palette, c.colour), c.want)
            << int(c.colour.r) << ',' << int(c.colour.g) << ',' << int(c.colour.b);
    // An empty palette gives index 0.
    EXPECT_EQ(NearestPaletteIndex({}, TRGB{1, 2, 3}), 0);
}
