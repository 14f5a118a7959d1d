/*
 * Checks how TImageBuffer::MergeWithAlpha blends one image over another, and how TImageView keeps
 * its layer stack and flattens it. Mix computes the expected 0.2/0.8 blend, and WithAlpha gives a
 * solid image a uniform alpha plane. The layer tests follow one TImageView through a scripted
 * series of calls. Each step depends on the layer count and current index left by the one before,
 * so the steps cannot be reordered. The merge tests place layers at offsets, including negative
 * ones, and check the size, position, alpha and pixel values of the flattened result.
 */
#include <gtest/gtest.h>

#include "imageops/image_view.h"
#include "test_support.h"

using namespace imageops;
using testing_support::SameImage;
using testing_support::Solid;

namespace {

// 0.2 × source + 0.8 × destination, rounded half to even.
std::uint8_t Mix(int source, int destination) {
    // Worked values for the transparency-51 case below: Mix(250, 10) = 50 + 8 = 58, Mix(0, 200) =
    // 160, and Mix(101, 33) = 20.2 + 26.4 = 46.6, which rounds to 47.
    return static_cast<std::uint8_t>(Round(0.2 * source + 0.8 * destination));
}

// The image is taken by value so a temporary from Solid can be passed in. Filling the plane
// returned by GetAlphaChannel gives every pixel the same alpha.
TImageBuffer WithAlpha(TImageBuffer image, int alpha) {
    image.GetAlphaChannel().Fill(alpha);
    return image;
}

}  // namespace

// Each case gives the destination colour and alpha, the source colour and alpha, and the
// transparency passed as MergeWithAlpha's last argument, followed by the expected colour and
// alpha. The images are 3 × 3 solids, and only the centre pixel (1, 1) is inspected.
TEST(MergeWithAlpha, WorkedValues) {
    struct Case {
        TRGB d;
        int dAlpha;
        TRGB s;
        int sAlpha, transparency;
        TRGB want;
        int wantAlpha;
    };
    const TRGB d{10, 200, 33}, s{250, 0, 101};
    for (const Case& c : {
             // Transparency 51 is 0.2 of 255, which is where the 0.2 / 0.8 weights of Mix come
             // from.
             Case{d, 255, s, 255, 255, s, 255},  // opaque source copies exactly
             Case{d, 0, s, 255, 255, s, 255},
             Case{d, 40, s, 255, 0, d, 40},    // transparency 0 keeps destination
             Case{d, 0, s, 255, 0, s, 0},      // both transparent: source colour, alpha 0
             Case{d, 0, s, 128, 255, s, 128},  // destination alpha 0: exactly the source
             Case{d, 255, s, 255, 51, {Mix(250, 10), Mix(0, 200), Mix(101, 33)}, 255},
         }) {
        TImageBuffer dst = WithAlpha(Solid(3, 3, c.d), c.dAlpha);
        dst.MergeWithAlpha(WithAlpha(Solid(3, 3, c.s), c.sAlpha), 0, 0, -1, -1, c.transparency);
        // The streamed alphas and transparency identify which case failed.
        EXPECT_EQ(dst.RgbLine(1)[1], c.want) << c.dAlpha << ' ' << c.sAlpha << ' ' << c.transparency;
        EXPECT_EQ(dst.AlphaChannel()->ScanLine(1)[1], c.wantAlpha);
    }
}

TEST(MergeWithAlpha, BlendRoundsHalvesToEven) {
    // 0.2 * s + 0.8 * d lands on n + 0.5 for no byte pair exactly, so check the formula over all
    // pairs on one row: any truncation or half-up rounding would differ somewhere.
    TImageBuffer dst(256, 256, TPixelFormat::pf24RGB), src(256, 256, TPixelFormat::pf24RGB);
    // Destination row y is grey level y, and source column x is grey level x, so output pixel (x,
    // y) blends source value x over destination value y for every byte pair.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            dst.RgbLine(y)[x] = {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y),
                                 static_cast<std::uint8_t>(y)};
            src.RgbLine(y)[x] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x),
                                 static_cast<std::uint8_t>(x)};
        }
    dst.MergeWithAlpha(src, 0, 0, -1, -1, 51);
    // The destination is opaque, so e = 0.8 and a = 1.0, and the expected value is nearbyint(0.2x
    // + 0.8y) under the default round-to-nearest-even mode. For example, x = 3 and y = 1 give 0.6
    // + 0.8 = 1.4, which becomes 1.
    const double as = 51 / 255.0, e = (1 - as) * 1.0, a = as + e;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(dst.RgbLine(y)[x].r, ClampByte(static_cast<int>(std::nearbyint((x * as + y * e) / a))))
                << x << ',' << y;
}

TEST(MergeWithAlpha, ClipsAtTheEdges) {
    TImageBuffer dst = Solid(10, 10, {0, 0, 0});
    TImageBuffer src(8, 8, TPixelFormat::pf24RGB);
    // Source pixel (x, y) holds {x, y, 1}, so each output pixel names the source pixel that landed
    // on it.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) src.RgbLine(y)[x] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 1};
    // With offset (-5, -5), destination (0, 0) receives source (5, 5) and destination (2, 2)
    // receives source (7, 7). Destination (3, 3) would need source (8, 8), which lies outside the
    // 8 × 8 source, so it stays black. With the defaulted trailing arguments, the source pixels
    // arrive unchanged.
    dst.MergeWithAlpha(src, -5, -5);
    EXPECT_EQ(dst.RgbLine(0)[0], (TRGB{5, 5, 1})) << "first 5 rows and columns cut off";
    EXPECT_EQ(dst.RgbLine(2)[2], (TRGB{7, 7, 1}));
    EXPECT_EQ(dst.RgbLine(3)[3], (TRGB{0, 0, 0}));

    TImageBuffer untouched = Solid(10, 10, {4, 4, 4});
    // Offset (10, 3) starts at the right edge, (2, 10) starts at the bottom edge, and (-8, 0) puts
    // the last source column at x = -1, so none of the three merges overlaps the 10 × 10 image.
    untouched.MergeWithAlpha(src, 10, 3);
    untouched.MergeWithAlpha(src, 2, 10);
    untouched.MergeWithAlpha(src, -8, 0);
    EXPECT_TRUE(SameImage(untouched, Solid(10, 10, {4, 4, 4})));
    EXPECT_FALSE(untouched.HasAlphaChannel()) << "nothing covered: no alpha plane added";
}

TEST(Layers, AddRemoveMoveAndCurrentIndex) {
    TImageView view;
    view.Bitmap() = Solid(640, 480, {1, 2, 3});
    view.Background = 0x0000FF;
    // LayersAdd returns the new layer's index and makes it current. The new layer takes layer 0's
    // size, is filled with Background, and has no alpha plane.
    EXPECT_EQ(view.LayersAdd(), 1);
    EXPECT_EQ(view.LayersCurrent(), 1);
    EXPECT_EQ(view.Bitmap().Width(), 640);
    EXPECT_EQ(view.Bitmap().Height(), 480);
    EXPECT_EQ(view.Bitmap().RgbLine(479)[639], (TRGB{0, 0, 255}));
    EXPECT_FALSE(view.Bitmap().HasAlphaChannel());
    view.LayersAdd();
    view.LayersAdd();  // layers 0..3, current 3
    // Only indices below LayersCount are accepted. With four layers, 2 is taken and 9 leaves the
    // current index unchanged.
    view.SetLayersCurrent(2);
    view.SetLayersCurrent(9);  // ignored
    EXPECT_EQ(view.LayersCurrent(), 2);
    // LayersMove keeps the current index on the moved layer. Comparing addresses checks that
    // GetCurrentLayer still returns the same layer object after the move.
    TLayer* current = &view.GetCurrentLayer();
    view.LayersMove(2, 0);
    EXPECT_EQ(view.LayersCurrent(), 0);
    EXPECT_EQ(&view.GetCurrentLayer(), current);
    view.LayersMove(0, 7);  // ignored
    EXPECT_EQ(view.LayersCurrent(), 0);
    view.SetLayersCurrent(2);
    // Removing a layer below the current one shifts the current index down by one, here from 2 to
    // 1.
    view.LayersRemove(0);  // below the current one
    EXPECT_EQ(view.LayersCurrent(), 1);
    view.LayersRemove(2);  // the top; current stays
    EXPECT_EQ(view.LayersCount(), 2);
    // After this removal one layer is left, so min(1, 1 - 1) gives a current index of 0.
    view.LayersRemove(1);  // the current one: min(index, count - 1)
    EXPECT_EQ(view.LayersCurrent(), 0);
    view.LayersRemove(0);  // never the last layer
    EXPECT_EQ(view.LayersCount(), 1);
    // GetLayer checks its index and throws std::out_of_range with the index in the message.
    EXPECT_THROW(view.GetLayer(1), std::out_of_range);
    try {
        view.GetLayer(5);
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (5)");
    }
}

// Layer 0 is 200 × 200 at (0, 0), layer 1 is 100 × 50 at (10, 10), and layer 2 is 20 × 20 at (-5,
// 0). Merging 1 and 2 spans x from -5 to 110 and y from 0 to 60, which gives the 115 × 60 bitmap
// at (-5, 0). The merged layer takes index 1 and stays current.
TEST(Layers, MergeTwoLayersWithOffsets) {
    TImageView view;
    view.Bitmap() = Solid(200, 200, {0, 0, 0});
    view.Background = 0x00FF00;
    view.LayersAdd();
    view.Bitmap() = Solid(100, 50, {10, 10, 10});
    view.GetLayer(1).x = 10;
    view.GetLayer(1).y = 10;
    view.LayersAdd();
    view.Bitmap() = WithAlpha(Solid(20, 20, {200, 100, 50}), 255);
    view.GetLayer(2).x = -5;
    view.GetLayer(2).y = 0;
    view.LayersMerge(1, 2);

    ASSERT_EQ(view.LayersCount(), 2);
    EXPECT_EQ(view.LayersCurrent(), 1);
    const TLayer& merged = view.GetLayer(1);
    EXPECT_EQ(merged.bitmap.Width(), 115);
    EXPECT_EQ(merged.bitmap.Height(), 60);
    EXPECT_EQ(merged.x, -5);
    EXPECT_EQ(merged.y, 0);
    ASSERT_TRUE(merged.bitmap.HasAlphaChannel());
    // Upper-left corner: only the upper layer; lower-left: neither (background, alpha 0).
    EXPECT_EQ(merged.bitmap.RgbLine(0)[0], (TRGB{200, 100, 50}));
    // Merged (0, 55) is picture point (-5, 55), which neither layer covers, so it holds Background
    // with alpha 0.
    EXPECT_EQ(merged.bitmap.AlphaChannel()->ScanLine(0)[0], 255);
    EXPECT_EQ(merged.bitmap.RgbLine(55)[0], (TRGB{0, 255, 0}));
    EXPECT_EQ(merged.bitmap.AlphaChannel()->ScanLine(55)[0], 0);
    // Merged (17, 15) is picture point (12, 15), which both layers cover. Merged (60, 40) is point
    // (55, 40), which only layer 1 covers.
    EXPECT_EQ(merged.bitmap.RgbLine(15)[17], (TRGB{200, 100, 50})) << "overlap, opaque upper";
    EXPECT_EQ(merged.bitmap.RgbLine(40)[60], (TRGB{10, 10, 10}));
}

// The layers span x from -2 to 11 and y from -3 to 11, so the flattened image is 13 × 14. Output
// (0, 0) is picture point (-2, -3), where layer 1 lies over the black Background.
TEST(Layers, MergeAllWithNegativePositionsAndShiftRounding) {
    TImageView view;
    view.Bitmap() = Solid(10, 10, {0, 0, 0});
    view.Background = 0x000000;
    view.LayersAdd();
    view.Bitmap() = Solid(4, 4, {255, 100, 7});
    view.GetLayer(1).x = -2;
    view.GetLayer(1).y = -3;
    view.GetLayer(1).opacity = 255;
    view.Bitmap().GetAlphaChannel();  // an alpha plane forces the weighted path even at 255
    view.LayersAdd();
    view.Bitmap() = Solid(2, 2, {200, 200, 200});
    view.GetLayer(2).x = 9;
    view.GetLayer(2).y = 9;
    view.GetLayer(2).opacity = 128;
    view.LayersMergeAll();

    ASSERT_EQ(view.LayersCount(), 1);
    const TImageBuffer& out = view.Bitmap();
    // The result grows past layer 0 by the negative offsets, 2 columns and 3 rows.
    EXPECT_EQ(out.Width(), 11 + 2);
    EXPECT_EQ(out.Height(), 11 + 3);
    // The result has no alpha plane even though layer 1 had one.
    EXPECT_FALSE(out.HasAlphaChannel());
    // d + ((255 * (s - d)) >> 8): 255 stops one short of a brighter source.
    EXPECT_EQ(out.RgbLine(0)[0], (TRGB{254, 99, 6}));
    // Output (5, 5) is picture point (3, 2), which only the black base covers.
    EXPECT_EQ(out.RgbLine(5)[5], (TRGB{0, 0, 0}));
    // 128 * (200 - 0) >> 8 = 100
    EXPECT_EQ(out.RgbLine(12)[11], (TRGB{100, 100, 100}));
    // Darker source: the shift rounds toward minus infinity.
    TImageView dark;
    // With opacity 1 over a value of 100, 1 × (0 - 100) = -100, and -100 >> 8 = -1 with an
    // arithmetic shift, so 100 becomes 99.
    dark.Bitmap() = Solid(1, 1, {100, 100, 100});
    dark.LayersAdd();
    dark.Bitmap() = Solid(1, 1, {0, 0, 0});
    dark.GetLayer(1).opacity = 1;
    dark.LayersMergeAll();
    EXPECT_EQ(dark.Bitmap().RgbLine(0)[0], (TRGB{99, 99, 99}));
}

TEST(Layers, BlankAndTinyImages) {
    // Blank makes a 1 × 1 image filled with Background. Merging two 1 × 1 layers, and then merging
    // all layers, still leaves a single layer 1 pixel wide.
    TImageView view;
    view.Background = 0x010203;
    view.Blank();
    EXPECT_EQ(view.Bitmap().Width(), 1);
    EXPECT_EQ(view.Bitmap().RgbLine(0)[0], (TRGB{1, 2, 3})) << "blue in the third byte of a TColor";
    view.LayersAdd();
    view.LayersMerge(0, 1);
    EXPECT_EQ(view.LayersCount(), 1);
    view.LayersMergeAll();
    EXPECT_EQ(view.Bitmap().Width(), 1);
}
