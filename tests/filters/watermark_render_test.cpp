/*
 * Tests watermark building, placement and rendering against two text rasters: BlockRaster, which
 * paints a fixed block whose pixel at (x, y) is BlockPixel(x, y) and records its last layout
 * request in Last(), and QtTextRaster, which draws real text. Expected images are built by hand
 * with Flatten, which blends a mark pixel over a base pixel at a 0–255 alpha. For tiling, they are
 * built by LayeredTiles, which stacks one layer per tile and flattens them, so RenderWatermark's
 * direct drawing must match the layer path pixel for pixel. The fixture makes sure a GUI
 * application exists once per suite before any test renders.
 */
#include "filters/watermark_render.h"

#include <gtest/gtest.h>

#include "base/text_convert.h"
#include "filters/qt_text_raster.h"
#include "imageops/geometry.h"
#include "test_support.h"
#include "watermark_test_support.h"

using namespace filters;
using imageops::TImageBuffer;
using imageops::TLayer;
using imageops::TRGB;
using testing_support::Noise;
using testing_support::SameImage;
using testing_support::Solid;
using watermark_testing::BlockRaster;
using watermark_testing::Flatten;

namespace {

// Settings take their font list from this; fontName indexes into it, so fontName 1 resolves to the
// family "beta".
const std::vector<std::string> kFonts{"Alpha", "beta", "Gamma"};
// Where the result grows beyond the source, the uncovered area is filled with this colour, as the
// widening tests expect.
const TRGB kBtnFace = imageops::ColorToRGB(imageops::clBtnFace);

// Fresh settings are single placement at steps "15", "15" in position 0, so a text-only mark lands
// with its corner at (15, 15).
WatermarkSettings TextOnly() {
    WatermarkSettings s(kFonts);
    s.textEnabled = true;
    s.text = "mark";
    s.fontColor = imageops::RGBToColor(0, 0, 99);
    return s;
}

// Settings whose watermark picture is the given one.
WatermarkSettings WithPicture(const TImageBuffer& picture) {
    // The reader ignores the path and always returns the given picture, so LoadPicture succeeds
    // with any name.
    WatermarkSettings s(kFonts, [picture](const std::filesystem::path&) { return std::optional(picture); });
    s.LoadPicture("picture");
    s.imageEnabled = true;
    s.fontColor = imageops::RGBToColor(0, 0, 99);
    return s;
}

// Copies the green channel of a second seeded noise into the alpha plane, so the picture has
// varied alpha values rather than one level.
TImageBuffer WithAlpha(TImageBuffer image, unsigned seed) {
    const TImageBuffer noise = Noise(image.Width(), image.Height(), seed);
    TImageBuffer& alpha = image.GetAlphaChannel();
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) alpha.ScanLine(y)[x] = noise.RgbLine(y)[x].g;
    return image;
}

// The block raster's pixel at (x, y) of the block.
TRGB BlockPixel(int x, int y) { return {99, static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x)}; }

// Renders into a fresh, empty destination and returns it.
TImageBuffer Render(WatermarkSettings& s, const TImageBuffer& source, const TextRaster& raster) {
    TImageBuffer result;
    RenderWatermark(s, source, result, raster);
    return result;
}

// The tiling as one layer per tile, flattened, then cut back to the picture.
TImageBuffer LayeredTiles(const TImageBuffer& source, const TLayer& mark, int sx, int sy, int opacity) {
    imageops::TImageView view;
    view.Bitmap() = source;
    // Layer 1 holds the mark only as a template for the tiles; it is removed before merging so
    // that it does not count twice.
    view.LayersAdd();
    view.GetCurrentLayer() = mark;
    // The steps equal the mark's size, so the tiles abut with no gap or overlap.
    const int w = mark.GetWidth(), h = mark.GetHeight();
    // sx and sy come from TileStart and are never above 0, so the first column and row start at or
    // left of the edge. The "== sx" test keeps one column and one row even when the mark is wider
    // than the picture.
    for (int cx = sx; cx == sx || cx < source.Width(); cx += w)
        for (int cy = sy; cy == sy || cy < source.Height(); cy += h) {
            TLayer& tile = view.GetLayer(view.LayersAdd());
            tile.Assign(view.GetLayer(1));
            tile.x = cx;
            tile.y = cy;
            tile.opacity = opacity;
        }
    view.LayersRemove(1);
    view.LayersMergeAll();
    // The merged canvas grows to take in the tiles at negative coordinates, which puts the
    // source's origin at (-sx, -sy). This window, of the source's size, cuts the result back to
    // the picture.
    imageops::Crop(view.Bitmap(), -sx, -sy, source.Width() - 1 - sx, source.Height() - 1 - sy);
    return view.Bitmap();
}

class WatermarkRender : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so that the Qt raster has a GUI application to
    // draw with.
    static void SetUpTestSuite() { watermark_testing::EnsureGuiApplication(); }
    BlockRaster m_block{10, 5};
    QtTextRaster m_qt;
};

}  // namespace

// With the 10 × 5 block at the default steps, pixels in [15, 25) × [15, 20) blend the block at
// full alpha and every other pixel is the source's.
TEST_F(WatermarkRender, SingleTextLiesAtTheStepsAndKeepsTheSize) {
    WatermarkSettings s = TextOnly();
    s.fontSize = "12";
    const TImageBuffer source = Noise(60, 40, 1);
    const TImageBuffer result = Render(s, source, m_block);
    ASSERT_EQ(result.Width(), 60);
    ASSERT_EQ(result.Height(), 40);
    EXPECT_FALSE(result.HasAlphaChannel());
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool inMark = x >= 15 && x < 25 && y >= 15 && y < 20;
            const TRGB want =
                inMark ? Flatten(source.RgbLine(y)[x], BlockPixel(x - 15, y - 15), 255) : source.RgbLine(y)[x];
            ASSERT_EQ(result.RgbLine(y)[x], want) << x << ',' << y;
        }
    // The text is laid out on the whole picture, 12 points at 96 pixels per inch, left-aligned
    // while no alignment button is down, in the fallback face while none is selected.
    EXPECT_EQ(m_block.Last().width, 60);
    EXPECT_EQ(m_block.Last().height, 40);
    // 12 points × 96 / 72 = 16 pixels.
    EXPECT_EQ(m_block.Last().pixelSize, 16);
    EXPECT_EQ(m_block.Last().align, TextAlign::Left);
    EXPECT_EQ(m_block.Last().family, kFallbackFace);
    s.fontName = 1;
    s.fontAlign = 2;
    // "-9" gives 9 × 96 / 72 = 12 pixels, so the sign of the size is dropped. Index 1 selects
    // "beta" in kFonts, and alignment 2 selects centred.
    s.fontSize = "-9";
    Render(s, source, m_block);
    EXPECT_EQ(m_block.Last().family, "beta");
    EXPECT_EQ(m_block.Last().align, TextAlign::Centre);
    EXPECT_EQ(m_block.Last().pixelSize, 12);
}

// The red text differs from the dark red ground, so the first changed pixel marks the ink. That it
// falls exactly at (15, 15) shows the mark was cropped to its ink before placing.
TEST_F(WatermarkRender, RealTextIsCutToItsInkBox) {
    WatermarkSettings s = TextOnly();
    s.text = "Hi there";
    s.fontSize = "14";
    s.fontColor = imageops::RGBToColor(255, 0, 0);
    const TImageBuffer source = Solid(200, 80, {200, 0, 0});
    const TImageBuffer result = Render(s, source, m_qt);
    int left = 1000, top = 1000;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x)
            if (result.RgbLine(y)[x] != source.RgbLine(y)[x]) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    EXPECT_EQ(left, 15);
    EXPECT_EQ(top, 15);
}

TEST_F(WatermarkRender, ANegativeStepWidensTheResultWithTheBackgroundOnTheLeft) {
    WatermarkSettings s = TextOnly();
    // The mark's corner lies 20 pixels left of the source. The result widens by 20, the source
    // moves right by 20, and the mark lands at result x 0 to 9, over the background.
    s.xStep = "-20";
    const TImageBuffer source = Noise(60, 40, 2);
    const TImageBuffer result = Render(s, source, m_block);
    ASSERT_EQ(result.Width(), 80);
    ASSERT_EQ(result.Height(), 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            TRGB want = x < 20 ? kBtnFace : source.RgbLine(y)[x - 20];
            if (x < 10 && y >= 15 && y < 20) want = Flatten(kBtnFace, BlockPixel(x, y - 15), 255);
            ASSERT_EQ(result.RgbLine(y)[x], want) << x << ',' << y;
        }
}

// The result takes in both rectangles: width max(8, 2 + 30) = 32 and height max(6, 3 + 12) = 15.
// Pixels covered by neither rectangle get the background colour.
TEST_F(WatermarkRender, ASingleMarkLargerThanThePictureEnlargesIt) {
    WatermarkSettings s = WithPicture(Solid(30, 12, {9, 9, 9}));
    s.xStep = "2";
    s.yStep = "3";
    const TImageBuffer result = Render(s, Solid(8, 6, {1, 2, 3}), m_block);
    ASSERT_EQ(result.Width(), 32);
    ASSERT_EQ(result.Height(), 15);
    EXPECT_EQ(result.RgbLine(0)[0], (TRGB{1, 2, 3}));
    EXPECT_EQ(result.RgbLine(14)[1], kBtnFace);  // covered by neither
    EXPECT_EQ(result.RgbLine(3)[2], Flatten({1, 2, 3}, {9, 9, 9}, 255));
    EXPECT_EQ(result.RgbLine(14)[31], Flatten(kBtnFace, {9, 9, 9}, 255));
}

// Positions 0 to 8 form a 3 × 3 grid. The centre uses (101 − 20) / 2 = 40 and (51 − 10) / 2 = 20,
// and the far edges use 101 − 20 = 81 and 51 − 10 = 41. From the far edge a step counts inward,
// e.g. position 8 with (5, 5) gives 81 − 5 = 76 and 41 − 5 = 36. Position 5 gives x 81 − 0 = 81
// and y 20 − 10 = 10.
TEST_F(WatermarkRender, PlacementOfTheNinePositions) {
    // A 101 × 51 picture and a 20 × 10 mark: the halves truncate.
    struct Case {
        int position, x, y;
        long long wantX, wantY;
    };
    for (const Case& c : {Case{0, 15, 15, 15, 15}, Case{1, 15, 15, 55, 15}, Case{2, 15, 15, 66, 15},
                          Case{3, 0, 10, 0, 30}, Case{4, 30, 0, 70, 20}, Case{5, 0, 10, 81, 10}, Case{6, 5, 5, 5, 36},
                          Case{7, 0, 5, 40, 36}, Case{8, 5, 5, 76, 36}}) {
        const MarkOrigin o = PlaceMark(c.position, 101, 51, 20, 10, c.x, c.y);
        EXPECT_EQ(o.x, c.wantX) << c.position;
        EXPECT_EQ(o.y, c.wantY) << c.position;
    }
    // A mark wider than the picture: (10 - 21) / 2 truncates to -5.
    EXPECT_EQ(PlaceMark(4, 10, 10, 21, 10, 0, 0).x, -5);
}

// Positive origins step back by whole marks into [−size, −1]: 15 gives 15 − 100 = −85, 0 gives
// −100 and 250 gives −50. Origins from −size to −1 are kept. −101, more than one mark left, gives
// 0. The last case is beyond int range: 4000000000 mod 7 = 3, and 3 − 7 = −4.
TEST_F(WatermarkRender, TileGridStartsWithinOneMarkLeftOfTheEdge) {
    struct Case {
        long long origin;
        int size, want;
    };
    for (const Case& c : {Case{15, 100, -85}, Case{0, 100, -100}, Case{-100, 100, -100}, Case{-101, 100, 0},
                          Case{250, 100, -50}, Case{-50, 100, -50}, Case{7, 1, -1}, Case{4000000000LL, 7, -4}})
        EXPECT_EQ(TileStart(c.origin, c.size), c.want) << c.origin << ' ' << c.size;
}

// Each case renders directly and then rebuilds the same tiling with layers from BuildMark,
// PlaceMark at position 4 and TileStart. Opacity converts as percent × 255 / 100, so 60 gives 153,
// 30 gives 76 and 50 gives 127. The cases cover a first column wholly outside, an origin beyond
// one mark left, a mark larger than the picture, alpha pictures and framed marks.
TEST_F(WatermarkRender, TilesGoStraightIntoThePictureAsTheLayersWouldFlattenThem) {
    struct Case {
        const char* name;
        int width, height;
        std::string x, y;
        bool text, picture, frame;
        int imageOpacity;
    };
    const TImageBuffer picture = WithAlpha(Noise(13, 7, 3), 4);
    for (const Case& c : {
             Case{"text, x 15", 37, 23, "15", "15", true, false, false, 100},
             Case{"text, x 0: first column wholly outside", 37, 23, "0", "0", true, false, false, 60},
             Case{"text, below one mark left", 37, 23, "-30", "-3", true, false, false, 100},
             Case{"mark larger than the picture", 5, 4, "3", "1", true, false, false, 100},
             Case{"one pixel picture", 1, 1, "15", "15", true, true, false, 100},
             Case{"picture with alpha", 41, 29, "-4", "9", false, true, false, 30},
             Case{"opaque framed mark: copied", 53, 31, "15", "15", true, true, true, 100},
             Case{"framed mark at 50 %", 53, 31, "7", "-2", true, true, true, 50},
         }) {
        SCOPED_TRACE(c.name);
        WatermarkSettings s = WithPicture(picture);
        s.textEnabled = c.text;
        s.imageEnabled = c.picture;
        s.frameEnabled = c.frame;
        s.frameOpacity = 100;
        s.borderSize = "2";
        s.borderColor = imageops::RGBToColor(255, 0, 0);
        s.imageOpacity = c.imageOpacity;
        // Tiling must be set explicitly, since fresh settings are single.
        s.single = false;
        s.position = 4;
        s.xStep = c.x;
        s.yStep = c.y;
        const TImageBuffer source = Noise(c.width, c.height, 5);
        const TImageBuffer result = Render(s, source, m_block);

        const std::optional<TLayer> mark = BuildMark(s, c.width, c.height, m_block);
        ASSERT_TRUE(mark);
        const MarkOrigin o = PlaceMark(4, c.width, c.height, mark->GetWidth(), mark->GetHeight(), base::StrToInt(c.x),
                                       base::StrToInt(c.y));
        const TImageBuffer want = LayeredTiles(source, *mark, TileStart(o.x, mark->GetWidth()),
                                               TileStart(o.y, mark->GetHeight()), c.imageOpacity * 255 / 100);
        EXPECT_TRUE(SameImage(result, want));
        EXPECT_EQ(result.HasAlphaChannel(), false);
    }
}

// Position 0 with step 0 gives origin 0, and TileStart(0, 10) is −10, so the block repeats at x %
// 10 and y % 5. Tiles blend at the picture opacity, 30 × 255 / 100 = 76, even though textOpacity
// is 100.
TEST_F(WatermarkRender, TilesTakeThePictureOpacityEvenForTextAlone) {
    WatermarkSettings s = TextOnly();
    s.single = false;
    s.textOpacity = 100;
    s.imageOpacity = 30;  // 76 of 255
    s.xStep = "0";
    s.yStep = "0";
    const TImageBuffer source = Noise(20, 10, 6);
    const TImageBuffer result = Render(s, source, m_block);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(result.RgbLine(y)[x], Flatten(source.RgbLine(y)[x], BlockPixel(x % 10, y % 5), 76))
                << x << ',' << y;
}

// Rendering rewrites the settings' empty text to a single space. That space builds a 1 × 1 mark
// that is fully clear, so single and tiled placement both leave the source unchanged.
TEST_F(WatermarkRender, AnEmptyTextBecomesASpaceAndDrawsNothing) {
    const TImageBuffer source = Noise(50, 30, 7);
    for (const bool single : {true, false}) {
        WatermarkSettings s = TextOnly();
        s.text = "";
        s.single = single;
        EXPECT_TRUE(SameImage(Render(s, source, m_qt), source));
        EXPECT_EQ(s.text, " ");
        const std::optional<TLayer> mark = BuildMark(s, 50, 30, m_qt);
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->GetWidth(), 1);
        EXPECT_EQ(mark->GetHeight(), 1);
        EXPECT_EQ(mark->bitmap.AlphaChannel()->ScanLine(0)[0], 0);
    }
}

// The mark is the two blocks side by side or stacked, e.g. side 0 gives 30 + 50 = 80 wide and
// max(20, 40) = 40 high. The shorter block is centred across, so the text sits at y (40 − 20) / 2
// = 10. Side 0 puts the text left of the picture, 1 above it, 2 right of it and 3 below it.
TEST_F(WatermarkRender, TheTextSitsOnTheChosenSideOfThePicture) {
    // A 30 × 20 text block and a 50 × 40 picture, centres level or aligned: beside the text
    // the picture reaches 10 pixels above and below it.
    struct Case {
        int side, width, height, textX, textY, pictureX, pictureY;
    };
    for (const Case& c : {Case{0, 80, 40, 0, 10, 30, 0}, Case{1, 50, 60, 10, 0, 0, 20}, Case{2, 80, 40, 50, 10, 0, 0},
                          Case{3, 50, 60, 10, 40, 0, 0}}) {
        WatermarkSettings s = WithPicture(Solid(50, 40, {7, 8, 9}));
        s.textEnabled = true;
        s.text = "T";
        s.imagePosition = c.side;
        BlockRaster text(30, 20);
        const std::optional<TLayer> mark = BuildMark(s, 200, 200, text);
        ASSERT_TRUE(mark);
        ASSERT_EQ(mark->GetWidth(), c.width) << c.side;
        ASSERT_EQ(mark->GetHeight(), c.height) << c.side;
        EXPECT_EQ(mark->x, 0);
        EXPECT_EQ(mark->bitmap.RgbLine(c.textY)[c.textX], BlockPixel(0, 0)) << c.side;
        EXPECT_EQ(mark->bitmap.RgbLine(c.textY + 19)[c.textX + 29], BlockPixel(29, 19)) << c.side;
        EXPECT_EQ(mark->bitmap.RgbLine(c.pictureY)[c.pictureX], (TRGB{7, 8, 9})) << c.side;
        ASSERT_TRUE(mark->bitmap.HasAlphaChannel());
        EXPECT_EQ(mark->bitmap.AlphaChannel()->ScanLine(c.textY)[c.textX], 255);
    }
}

// The mark grows by 5 pixels of padding plus the border on each side, e.g. border "4" gives 10 + 8
// + 10 = 28 wide with the block at 4 + 5 = 9. "0" and "-3" both give no border. The border colour
// shows only in a band `inside` pixels wide, and the rest of the frame is the background. TRGB
// lists blue first, so {0, 0, 255} is the red border and {0, 255, 0} is the green background. A
// frame at full opacity leaves no alpha channel.
TEST_F(WatermarkRender, TheFrameLiesFivePixelsAndTheBorderAroundTheMark) {
    struct Case {
        const char* border;
        int size, inside;
    };
    for (const Case& c : {Case{"0", 0, 1}, Case{"-3", 0, 1}, Case{"1", 1, 1}, Case{"4", 4, 2}, Case{"5", 5, 3}}) {
        WatermarkSettings s = TextOnly();
        s.frameEnabled = true;
        s.frameOpacity = 100;
        s.borderSize = c.border;
        s.borderColor = imageops::RGBToColor(255, 0, 0);
        s.frameBackground = imageops::RGBToColor(0, 255, 0);
        const std::optional<TLayer> mark = BuildMark(s, 100, 100, m_block);
        ASSERT_TRUE(mark);
        const int w = 10 + 2 * c.size + 10, h = 5 + 2 * c.size + 10, at = c.size + 5;
        ASSERT_EQ(mark->GetWidth(), w) << c.border;
        ASSERT_EQ(mark->GetHeight(), h) << c.border;
        EXPECT_FALSE(mark->bitmap.HasAlphaChannel());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                TRGB want{0, 255, 0};
                if (x < c.inside || y < c.inside || x >= w - c.inside || y >= h - c.inside) want = {0, 0, 255};
                if (x >= at && x < at + 10 && y >= at && y < at + 5) want = BlockPixel(x - at, y - at);
                ASSERT_EQ(mark->bitmap.RgbLine(y)[x], want) << c.border << ": " << x << ',' << y;
            }
    }
}

// The built-in 200 × 40 picture scales by the percentage of its width and keeps its aspect, e.g.
// 300 % gives 600 × 120.
TEST_F(WatermarkRender, PictureSizeIsAPercentageOfItsWidth) {
    WatermarkSettings s(kFonts);
    s.imageEnabled = true;
    for (const auto& [percent, width, height] :
         {std::tuple{10, 20, 4}, std::tuple{100, 200, 40}, std::tuple{300, 600, 120}}) {
        s.imageSize = percent;
        const std::optional<TLayer> mark = BuildMark(s, 50, 50, m_block);
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->GetWidth(), width) << percent;
        EXPECT_EQ(mark->GetHeight(), height) << percent;
    }
}

// The solid 1 × 1 tile steps one pixel at a time, so it covers every pixel of the source.
TEST_F(WatermarkRender, ATinyPictureTilesAsOnePixel) {
    // 10 % of 9 pixels is 0: the mark stays one pixel instead of its full size, and tiling ends.
    WatermarkSettings s = WithPicture(Solid(9, 9, {40, 50, 60}));
    s.imageSize = 10;
    s.single = false;
    const std::optional<TLayer> mark = BuildMark(s, 30, 20, m_block);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->GetWidth(), 1);
    EXPECT_EQ(mark->GetHeight(), 1);
    const TImageBuffer source = Noise(30, 20, 8);
    const TImageBuffer result = Render(s, source, m_block);
    ASSERT_EQ(result.Width(), 30);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(result.RgbLine(y)[x], Flatten(source.RgbLine(y)[x], {40, 50, 60}, 255));
}

TEST_F(WatermarkRender, WithoutTextOrPictureTheSourceComesBackUnchanged) {
    WatermarkSettings s(kFonts);
    // A border size that is not a number does not throw here, since nothing is built.
    s.frameEnabled = true;  // a frame alone is never drawn
    s.borderSize = "not a number";
    TImageBuffer source = Noise(17, 9, 9);
    source.GetAlphaChannel().Fill(3);
    const TImageBuffer result = Render(s, source, m_block);
    EXPECT_TRUE(SameImage(result, source));
    EXPECT_TRUE(result.HasAlphaChannel());
    // The source and destination may be the same buffer.
    TImageBuffer same = source;
    RenderWatermark(s, same, same, m_block);
    EXPECT_TRUE(SameImage(same, source));
}

// Each bad number raises ConvertError with the text quoted, and the destination keeps its 3 × 3
// size.
TEST_F(WatermarkRender, NumbersThatDoNotConvertFailAndKeepTheDestination) {
    struct Case {
        const char* name;
        std::function<void(WatermarkSettings&)> spoil;
        const char* message;
    };
    for (const Case& c : {
             Case{"x step", [](auto& s) { s.xStep = "abc"; }, "'abc' is not a valid integer value"},
             Case{"y step", [](auto& s) { s.yStep = ""; }, "'' is not a valid integer value"},
             Case{"font size", [](auto& s) { s.fontSize = "1.5"; }, "'1.5' is not a valid integer value"},
             Case{"border size",
                  [](auto& s) {
                      s.frameEnabled = true;
                      s.borderSize = "4px";
                  },
                  "'4px' is not a valid integer value"},
         }) {
        WatermarkSettings s = TextOnly();
        c.spoil(s);
        TImageBuffer destination = Solid(3, 3, {1, 1, 1});
        try {
            RenderWatermark(s, Noise(20, 20, 10), destination, m_block);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const base::ConvertError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
        EXPECT_EQ(destination.Width(), 3) << c.name;
    }
    // The font size is only read for a text, the border size only for a frame.
    WatermarkSettings s = WithPicture(Solid(4, 4, {0, 0, 0}));
    // A picture-only mark with a font size that is not a number must still render.
    s.fontSize = "big";
    EXPECT_NO_THROW(Render(s, Noise(20, 20, 11), m_block));
}

TEST_F(WatermarkRender, TheResultIsColourWithoutAlphaWhateverTheSource) {
    WatermarkSettings s = TextOnly();
    s.xStep = "0";
    s.yStep = "0";
    const TImageBuffer opaque = Noise(40, 30, 12);
    TImageBuffer clear = opaque;
    // A fully clear alpha plane must not change the result, since only the colours are used as the
    // base.
    clear.GetAlphaChannel().Fill(0);  // the base takes the colours only
    for (const bool single : {true, false}) {
        s.single = single;
        const TImageBuffer result = Render(s, clear, m_block);
        EXPECT_FALSE(result.HasAlphaChannel());
        EXPECT_TRUE(SameImage(result, Render(s, opaque, m_block))) << single;
    }
    s.single = true;
    // A one-bit grey picture comes back as 24-bit RGB. At step 0 the block covers only (0, 0) to
    // (9, 4), so (15, 7) stays white.
    TImageBuffer bilevel(16, 8, imageops::TPixelFormat::pf1g);
    bilevel.Fill(imageops::clWhite);
    const TImageBuffer result = Render(s, bilevel, m_block);
    EXPECT_EQ(result.PixelFormat(), imageops::TPixelFormat::pf24RGB);
    EXPECT_EQ(result.RgbLine(7)[15], (TRGB{255, 255, 255}));
    EXPECT_EQ(result.RgbLine(0)[0], Flatten({255, 255, 255}, BlockPixel(0, 0), 255));
}

TEST_F(WatermarkRender, ExtremeSettingsFailCleanlyOrDrawNothing) {
    const TImageBuffer source = Noise(30, 20, 13);
    WatermarkSettings s = TextOnly();
    // In single placement the result would widen to two billion pixels and fail with ImageError.
    // When tiling, the result keeps the picture's width even for the most negative int step.
    s.xStep = "2000000000";
    EXPECT_THROW(Render(s, source, m_block), imageops::ImageError);  // single: far too wide
    s.single = false;
    EXPECT_EQ(Render(s, source, m_block).Width(), 30);
    s.xStep = "-2147483648";
    EXPECT_EQ(Render(s, source, m_block).Width(), 30);
    // A font taller than the picture draws no line.
    WatermarkSettings big = TextOnly();
    big.fontSize = "100000";
    EXPECT_TRUE(SameImage(Render(big, source, m_qt), source));
    WatermarkSettings frame = TextOnly();
    frame.frameEnabled = true;
    frame.borderSize = "2147483647";
    EXPECT_THROW(Render(frame, source, m_block), imageops::ImageError);
}
