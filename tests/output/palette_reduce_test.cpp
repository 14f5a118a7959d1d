#include "output/codecs/palette_reduce.h"

#include "codec_test_util.h"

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
    for (auto [colours, limit] : {std::pair{256, 4.0}, std::pair{16, 16.0}, std::pair{4, 40.0}}) {
        const PalettedImage p = ReducePalette(source, colours);
        EXPECT_LE(p.palette.size(), static_cast<std::size_t>(colours));
        for (std::uint8_t i : p.indices) ASSERT_LT(i, p.palette.size());
        EXPECT_LT(MeanDifference(Expand(p), source), limit) << colours;
    }
    EXPECT_THROW(ReducePalette(source, 1), DecodeError);
    EXPECT_THROW(ReducePalette(source, 257), DecodeError);
}

// The writers' background entry: least squared distance, the first of equals.
TEST(NearestPaletteIndex, LeastSquaredDistanceFirstOfEquals) {
    using output::codecs::NearestPaletteIndex;
    const std::vector<TRGB> palette = {{0, 0, 0}, {200, 0, 0}, {0, 200, 0}, {100, 100, 0}, {200, 0, 0}};
    struct Case {
        TRGB colour;
        int want;
    };
    for (const Case& c : {Case{{0, 0, 0}, 0}, Case{{190, 10, 0}, 1}, Case{{200, 0, 0}, 1}, Case{{100, 100, 0}, 3},
                          Case{{60, 60, 0}, 3}, Case{{40, 40, 0}, 0}, Case{{0, 255, 255}, 2}, Case{{100, 0, 0}, 0}})
        EXPECT_EQ(NearestPaletteIndex(palette, c.colour), c.want)
            << int(c.colour.r) << ',' << int(c.colour.g) << ',' << int(c.colour.b);
    EXPECT_EQ(NearestPaletteIndex({}, TRGB{1, 2, 3}), 0);
}
