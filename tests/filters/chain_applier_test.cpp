/*
 * Tests ApplyChain, which runs the ticked captions of a FilterList over layer 0 of a TImageView
 * using FilterParams, the processor's effect parameters, watermark settings and a raster. Most
 * tests fill a view through the ChainTest fixture's Apply, run the chain, and compare the result
 * with images made by calling the imageops operations directly. The fixture's parameter members
 * act as defaults, and each test overwrites them before calling Apply. CropCornersFor is also
 * checked on its own, including how its integer arithmetic wraps.
 */
#include "filters/chain_applier.h"

#include <gtest/gtest.h>

#include <functional>

#include "filters/filter_catalogue.h"
#include "filters/watermark_render.h"
#include "imageops/geometry.h"
#include "test_support.h"
#include "watermark_test_support.h"

using namespace filters;
using imageops::TImageBuffer;
using imageops::TImageView;
using imageops::TPixelFormat;
using testing_support::Noise;
using testing_support::SameImage;

namespace {

// Red = x, green = y (both mod 256), so every output pixel names its source.
TImageBuffer Coordinates(int width, int height) {
    TImageBuffer image(width, height, TPixelFormat::pf24RGB);
    // Each pixel stores a constant 7, then y, then x, each cut to 8 bits, so a pixel taken from
    // (10, 20) reads {7, 20, 10} and its position can be checked after a crop or turn.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.RgbLine(y)[x] = {7, static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x)};
    return image;
}

// Appends every caption as ticked, in the given order, with repeats kept.
FilterList Ticked(std::initializer_list<const char*> captions) {
    FilterList list;
    for (const char* caption : captions) list.Append(caption, true);
    return list;
}

// m_raster is declared before m_watermark because members are initialised in declaration order,
// and m_watermark is built from m_raster's families.
class ChainTest : public ::testing::Test {
protected:
    // The chain applied to a view holding image; returns the view's image.
    TImageBuffer Apply(const TImageBuffer& image, const FilterList& list) {
        // A fresh view per call means one Apply never sees another's image, layers or processor
        // state.
        TImageView view;
        view.Bitmap() = image;
        // Effect filters such as BumpMap, Lens, Wave and User Filter take their values from the
        // processor's EffectParams, not from FilterParams, so they must be set here.
        view.Proc().EffectParams = m_effects;
        ApplyChain(view, {list, m_params, m_watermark, m_raster});
        // Returns a copy of the view's bitmap, so the view can be discarded.
        return view.Bitmap();
    }

    FilterParams m_params;
    imageops::TEffectParams m_effects;
    watermark_testing::BlockRaster m_raster{6, 3};
    WatermarkSettings m_watermark{m_raster.Families()};
};

// An empty list, unticked entries, and captions spelled differently from the catalogue
// ("negative", "Crop", "Unknown*") must all leave the image pixel-identical, as must Morph* and
// FFT*. Two Negatives cancel each other out.
TEST_F(ChainTest, ChainsThatChangeNothing) {
    const TImageBuffer image = Noise(31, 17, 1);
    FilterList unticked;
    unticked.Append("Negative", false);
    unticked.Append("Crop*", false);
    FilterList twice = Ticked({"Negative", "Negative"});  // each ticked occurrence runs
    for (const FilterList& list : {FilterList{}, unticked, Ticked({"Morph*"}), Ticked({"FFT*"}),
                                   Ticked({"negative", "Crop", "Unknown*"}), twice})
        EXPECT_TRUE(SameImage(Apply(image, list), image)) << list.Count() << " entries";
    // Three ticked Negatives equal one Negative, because every occurrence runs and an odd count
    // leaves one inversion.
    EXPECT_TRUE(
        SameImage(Apply(image, Ticked({"Negative", "Negative", "Negative"})), Apply(image, Ticked({"Negative"}))));
}

// Each caption against the operation it stands for, called directly with the arguments the
// chain must derive; catches swapped captions, preset indexes and parameter mix-ups.
TEST_F(ChainTest, EveryCaptionRunsItsOperation) {
    // The values are chosen so that each derived argument can be told apart. Gamma 3 becomes 0.3,
    // and Gamma1 and Gamma3 without Gamma2 select the red and blue channels. Blur 15 becomes 1.5,
    // and brightness 30 goes to all three channels. Color1 to Color3 feed AdjustRGB, and Hue1 to
    // Hue3 feed AdjustHSL.
    m_params = {.cropNumber1 = 2,
                .cropNumber2 = 3,
                .cropNumber3 = 4,
                .cropNumber4 = 1,
                .resizeWidth = 20,
                .resizeHeight = 9,
                .resample = 0x105,
                .brightness = 30,
                .contrast = -40,
                .blur = 15,
                .rotate = 30,
                .Hue1 = 20,
                .Hue2 = -30,
                .Hue3 = 10,
                .Color1 = 40,
                .Color2 = -20,
                .Color3 = 5,
                .Gamma = 3,
                .Gamma1 = true,
                .Gamma2 = false,
                .Gamma3 = true,
                .Sharpen1 = 20,
                .Sharpen2 = 2};
    // These go into the processor through Apply, and line by line into the reference views below.
    // The direct calls still pass the same numbers explicitly, so a value the chain ignored would
    // show as a mismatch.
    m_effects.bumpMapLeft = 5, m_effects.bumpMapTop = 4, m_effects.bumpMapWidth = 12, m_effects.bumpMapHeight = 9;
    m_effects.bumpMapSrc = 60, m_effects.bumpMapCol = {10, 200, 90};
    m_effects.lensLeft = 10, m_effects.lensTop = 8, m_effects.lensWidth = 14, m_effects.lensHeight = 10;
    m_effects.lensRef = 1.7;
    m_effects.waveAmplitude = 3, m_effects.wavePhase = 40;
    m_effects.waveWavelength = 7, m_effects.waveReflect = true;
    m_effects.userFilter = {{{{0, -1, 0}, {-1, 6, -1}, {0, -1, 0}}}, 2};
    m_watermark.textEnabled = true;
    m_watermark.text = "mark";
    m_watermark.position = 4;

    using Direct = std::function<void(TImageView&)>;
    // Captions "Edges" through "Low Pass2" map to preset indexes 2 to 8 in list order; a shifted
    // index would fail the comparison.
    const auto preset = [](int index) { return [index](TImageView& v) { v.Proc().ApplyFilterPreset(index); }; };
    // Turn Left uses 90 degrees, Turn Right uses -90, and Rotate* uses params.rotate; all three
    // use the same fixed flags.
    const auto rotate = [](double angle) {
        return [angle](TImageView& v) { v.Proc().Rotate(angle, true, imageops::TAntialiasMode::amFast, -1); };
    };
    struct Case {
        const char* caption;
        Direct direct;
    };
    // For the 31 × 17 image, Crop* keeps left 2, top 3, right 31 - 1 - 4 = 26 and bottom 17 - 1 -
    // 1 = 15. cropNumber3 and cropNumber4 are insets from the right and bottom edges.
    const Case cases[] = {
        {"Watermark*",
         [&](TImageView& v) {
             // The reference renders from a copy of the fixture's settings, with the view's bitmap
             // as both source and target.
             WatermarkSettings copy = m_watermark;
             RenderWatermark(copy, v.Bitmap(), v.Bitmap(), m_raster);
         }},
        {"Mirror", [](TImageView& v) { v.Proc().Flip(imageops::TFlipDir::fdVertical); }},
        {"Flip", [](TImageView& v) { v.Proc().Flip(imageops::TFlipDir::fdHorizontal); }},
        {"Turn Left", rotate(90.0)},
        {"Turn Right", rotate(-90.0)},
        {"Rotate*", rotate(30.0)},
        {"Gray", [](TImageView& v) { v.Proc().ConvertToGray(); }},
        {"Negative", [](TImageView& v) { v.Proc().Negative(); }},
        {"EdgeDetect", [](TImageView& v) { v.Proc().EdgeDetectShenCastan(0.99, 0.9, 7, 0, true); }},
        {"Clear Red Eyes", [](TImageView& v) { v.Proc().RemoveRedEyes(); }},
        {"Crop*", [](TImageView& v) { v.Proc().Crop(2, 3, 31 - 1 - 4, 17 - 1 - 1); }},
        {"Resize*", [](TImageView& v) { v.Proc().Resample(20, 9, imageops::TResampleFilter::rfLanczos3); }},
        {"Brightness*", [](TImageView& v) { v.Proc().AdjustRGB(30, 30, 30); }},
        {"Contrast*", [](TImageView& v) { v.Proc().Contrast(-40.0); }},
        {"Color Balance*", [](TImageView& v) { v.Proc().AdjustRGB(40, -20, 5); }},
        {"Hue/Saturation*", [](TImageView& v) { v.Proc().AdjustHSL(20, -30, 10); }},
        {"Gamma*", [](TImageView& v) { v.Proc().GammaCorrect(0.3, imageops::chRed | imageops::chBlue); }},
        {"Blur*", [](TImageView& v) { v.Proc().Blur(1.5); }},
        {"Sharpen*", [](TImageView& v) { v.Proc().Sharpen(20, 2); }},
        {"Equalize*", [](TImageView& v) { v.Proc().AutoEqualize(); }},
        {"BumpMap*",
         [](TImageView& v) {
             v.Proc().BumpMapping(5, 4, 12, 9, 60, {10, 200, 90});
         }},
        {"Lens*", [](TImageView& v) { v.Proc().Lens(10, 8, 14, 10, 1.7); }},
        {"Wave*", [](TImageView& v) { v.Proc().Wave(3, 7, 40, true); }},
        {"User Filter*",
         [](TImageView& v) {
             v.Proc().ApplyFilter({{{{0, -1, 0}, {-1, 6, -1}, {0, -1, 0}}}, 2});
         }},
        {"Edges", preset(2)},
        {"Emboss", preset(3)},
        {"Hight Pass1", preset(4)},
        {"Hight Pass2", preset(5)},
        {"Hight Pass3", preset(6)},
        {"Low Pass1", preset(7)},
        {"Low Pass2", preset(8)},
    };
    const TImageBuffer image = Noise(31, 17, 5);
    for (const Case& c : cases) {
        TImageView reference;
        reference.Bitmap() = image;
        reference.Proc().EffectParams = m_effects;
        // The reference gets the same image and effect parameters as the chained view, so only the
        // operation can differ.
        c.direct(reference);
        const TImageBuffer chained = Apply(image, Ticked({c.caption}));
        EXPECT_TRUE(SameImage(chained, reference.Bitmap())) << c.caption;
        // Requiring a visible change stops a caption that the chain silently skips from passing,
        // since a skipped caption would match a reference only if the direct call did nothing too.
        EXPECT_FALSE(SameImage(chained, image)) << c.caption << " changed nothing";
    }
}

// Corners are inclusive {left, top, right, bottom}. With cropPixels 1, the numbers are
// percentages: 1000 × 10 / 100 = 100 for left, and 1000 - 1 - 100 = 899 for right. With cropPixels
// 0 or 7, they are pixels: 640 - 1 - 30 = 609.
TEST(ChainCrop, Corners) {
    struct Case {
        FilterParams params;
        int width, height;
        CropCorners want;
    };
    const Case cases[] = {
        {{.cropNumber1 = 10, .cropNumber2 = 20, .cropNumber3 = 30, .cropNumber4 = 40}, 640, 480, {10, 20, 609, 439}},
        {{}, 640, 480, {0, 0, 639, 479}},
        {{.cropNumber1 = 10, .cropNumber2 = 10, .cropNumber3 = 10, .cropNumber4 = 10, .cropPixels = 1},
         1000,
         500,
         {100, 50, 899, 449}},
        {{.cropNumber1 = 33, .cropNumber3 = 33, .cropPixels = 7}, 100, 100, {33, 0, 66, 99}},
        // Products wrap modulo 2^32 before the division: 100000 × 50000 = 5e9 → 705032704.
        {{.cropNumber1 = 50000, .cropPixels = 1}, 100000, 10, {7050327, 0, 99999, 9}},
        // Negative percentages truncate toward zero: 99 × -1 / 100 = 0.
        {{.cropNumber1 = -1, .cropPixels = 1}, 99, 10, {0, 0, 98, 9}},
        // Differences wrap too instead of overflowing: 9 - (-2^31) = -2^31 + 9.
        {{.cropNumber3 = INT32_MIN}, 10, 10, {0, 0, INT32_MIN + 9, 9}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CropCornersFor(c.params, c.width, c.height), c.want) << c.width << " x " << c.height;
}

// Inclusive corners give 609 - 10 + 1 = 600 columns and 439 - 20 + 1 = 420 rows.
TEST_F(ChainTest, CropKeepsTheRectangleBetweenTheCorners) {
    m_params.cropNumber1 = 10, m_params.cropNumber2 = 20, m_params.cropNumber3 = 30, m_params.cropNumber4 = 40;
    const TImageBuffer cropped = Apply(Coordinates(640, 480), Ticked({"Crop*"}));
    ASSERT_EQ(cropped.Width(), 600);
    ASSERT_EQ(cropped.Height(), 420);
    EXPECT_EQ(cropped.RgbLine(0)[0], (imageops::TRGB{7, 20, 10}));
    // The last pixel comes from (609, 439), whose stored coordinates wrap modulo 256.
    EXPECT_EQ(cropped.RgbLine(419)[599], (imageops::TRGB{7, 439 % 256, 609 % 256}));
}

// On a 30-pixel width, left 20 and right 30 - 1 - 20 = 9 leave no columns.
TEST_F(ChainTest, CropThatLeavesNothingStopsTheChain) {
    m_params.cropNumber1 = 20, m_params.cropNumber3 = 20;
    const TImageBuffer image = Noise(30, 10, 2);
    TImageView view;
    view.Bitmap() = image;
    const FilterList list = Ticked({"Crop*", "Negative"});
    // The crop throws ImageError, so Negative never runs.
    EXPECT_THROW(ApplyChain(view, {list, m_params, m_watermark, m_raster}), imageops::ImageError);
    // The view still holds the original image, so a failing step leaves nothing half-applied.
    EXPECT_TRUE(SameImage(view.Bitmap(), image));
}

// With resizeHeight left at its default of -1, 1600 × 1200 scaled to width 800 keeps the aspect
// ratio: 1200 × 800 / 1600 = 600.
TEST_F(ChainTest, ResizeFollowsTheAspectRatioOrDoesNothing) {
    m_params.resample = 5;
    m_params.resizeWidth = 800;
    const TImageBuffer resized = Apply(Noise(1600, 1200, 3), Ticked({"Resize*"}));
    EXPECT_EQ(resized.Width(), 800);
    EXPECT_EQ(resized.Height(), 600);

    // With both sizes at -1 there is no target size, and the image stays identical.
    m_params.resizeWidth = -1;
    const TImageBuffer image = Noise(40, 30, 4);
    EXPECT_TRUE(SameImage(Apply(image, Ticked({"Resize*"})), image));
}

TEST_F(ChainTest, TurnLeftThenRightGivesBackTheImage) {
    // Turning a 7 × 4 image gives a 4 × 7 one.
    const TImageBuffer image = Coordinates(7, 4);
    const TImageBuffer left = Apply(image, Ticked({"Turn Left"}));
    ASSERT_EQ(left.Width(), 4);
    // Counter-clockwise: the top-right corner comes to the top-left.
    EXPECT_EQ(left.RgbLine(0)[0], (imageops::TRGB{7, 0, 6}));
    // A left turn followed by a right turn must restore every pixel, which also checks that the
    // two captions turn in opposite directions.
    EXPECT_TRUE(SameImage(Apply(image, Ticked({"Turn Left", "Turn Right"})), image));
}

// Crop first: 200 × 100 becomes 180 × 80, then width 100 gives 80 × 100 / 180 = 44 rows. Resize
// first: 200 × 100 becomes 100 × 50, then 10 off each side leaves 80 × 30. Both expectations are
// built with the direct calls, which use rfTriangle for resample 1.
TEST_F(ChainTest, CropAboveOrBelowResizeFollowsTheListOrder) {
    m_params.cropNumber1 = m_params.cropNumber2 = m_params.cropNumber3 = m_params.cropNumber4 = 10;
    m_params.resizeWidth = 100;
    m_params.resample = 1;
    const TImageBuffer image = Noise(200, 100, 6);

    TImageBuffer cropFirst = image;
    imageops::Crop(cropFirst, 10, 10, 189, 89);
    imageops::Resample(cropFirst, 100, -1, imageops::TResampleFilter::rfTriangle);
    const TImageBuffer a = Apply(image, Ticked({"Crop*", "Resize*"}));
    EXPECT_EQ(a.Height(), 44);  // 180 x 80 scaled to width 100
    EXPECT_TRUE(SameImage(a, cropFirst));

    TImageBuffer resizeFirst = image;
    imageops::Resample(resizeFirst, 100, -1, imageops::TResampleFilter::rfTriangle);
    imageops::Crop(resizeFirst, 10, 10, 89, 39);
    const TImageBuffer b = Apply(image, Ticked({"Resize*", "Crop*"}));
    EXPECT_EQ(b.Width(), 80);
    EXPECT_EQ(b.Height(), 30);
    EXPECT_TRUE(SameImage(b, resizeFirst));
}

// Every operation works on the image itself even when the view's current layer is another.
TEST_F(ChainTest, WorksOnLayerZero) {
    const TImageBuffer image = Noise(9, 5, 7);
    TImageView view;
    view.Bitmap() = image;
    // After LayersAdd, the view's current bitmap belongs to the new layer, which then gets a
    // different 3 × 3 image.
    view.LayersAdd();
    view.Bitmap() = Noise(3, 3, 8);
    const FilterList list = Ticked({"Negative"});
    ApplyChain(view, {list, m_params, m_watermark, m_raster});
    TImageBuffer negated = image;
    imageops::Negative(negated);
    // Only layer 0 is compared with a directly negated copy of the first image.
    EXPECT_TRUE(SameImage(view.GetLayer(0).bitmap, negated));
}

}  // namespace
