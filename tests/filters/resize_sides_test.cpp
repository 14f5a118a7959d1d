#include "filters/resize_sides.h"

#include <gtest/gtest.h>

#include "filters/chain_applier.h"
#include "filters/preset_files.h"
#include "imageops/geometry.h"
#include "test_support.h"
#include "watermark_test_support.h"

using namespace filters;
using imageops::TImageBuffer;
using testing_support::Noise;
using testing_support::SameImage;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TImageBuffer ApplyResize(const TImageBuffer& image, const FilterParams& params) {
    watermark_testing::BlockRaster raster{6, 3};
    WatermarkSettings watermark{raster.Families()};
    FilterList list;
    list.Append("Resize*", true);
    imageops::TImageView view;
    view.Bitmap() = image;
    ApplyChain(view, {list, params, watermark, raster});
    return view.Bitmap();
}

}  // namespace

// Portrait, landscape, square and pictures smaller than the side, with and without "Do not
// enlarge": the chain's result must be exactly Resample to the expected size, or the picture
// untouched.
TEST(ResizeBySide, TargetSizeOnlyTheResamplingIsUnchanged) {
    struct Case {
        int mode, side;
        bool noEnlarge;
        int width, height;
        int wantWidth, wantHeight;  // 0: left as it is
    };
    const int L = kResizeLongestSide, S = kResizeShortestSide, WH = kResizeWidthHeight;
    const Case cases[] = {
        {L, 60, false, 90, 45, 60, 30}, {L, 60, false, 45, 90, 30, 60}, {L, 60, false, 75, 75, 60, 60},
        {L, 60, false, 40, 25, 60, 37}, {L, 60, true, 40, 25, 0, 0},    {L, 60, true, 90, 45, 60, 30},
        {L, 60, true, 60, 20, 0, 0},    {S, 30, false, 90, 45, 60, 30}, {S, 30, false, 45, 91, 30, 60},
        {S, 30, false, 75, 75, 30, 30}, {S, 30, false, 20, 10, 60, 30}, {S, 30, true, 20, 10, 0, 0},
        {S, 30, true, 45, 91, 30, 60},  {L, 0, false, 90, 45, 0, 0},    {WH, 0, true, 90, 45, 0, 0},
    };
    for (const Case& c : cases) {
        FilterParams params;
        params.resample = 5;
        params.resizeMode = c.mode;
        params.resizeSide = c.side;
        params.resizeNoEnlarge = c.noEnlarge;
        const TImageBuffer image = Noise(c.width, c.height, static_cast<unsigned>(c.width * 7 + c.height));
        const TImageBuffer result = ApplyResize(image, params);
        const std::string name = std::to_string(c.mode) + " " + std::to_string(c.side) + (c.noEnlarge ? " no" : "") +
                                 " on " + std::to_string(c.width) + "x" + std::to_string(c.height);
        if (c.wantWidth == 0) {
            EXPECT_TRUE(SameImage(result, image)) << name;
            continue;
        }
        TImageBuffer want = image;
        imageops::Resample(want, c.wantWidth, c.wantHeight, imageops::TResampleFilter::rfLanczos3);
        EXPECT_TRUE(SameImage(result, want)) << name;
    }
}

// Width and height as before, "Do not enlarge" only keeping pictures the target would not
// shrink in either direction.
TEST(ResizeBySide, NoEnlargeWithWidthAndHeight) {
    FilterParams params;
    params.resizeWidth = 40;
    params.resizeHeight = -1;
    params.resizeNoEnlarge = true;
    EXPECT_EQ(ResizeSides(params, 80, 60), (ResampleSides{40, -1}));
    EXPECT_EQ(ResizeSides(params, 40, 60), std::nullopt);
    EXPECT_EQ(ResizeSides(params, 30, 90), std::nullopt);
    params.resizeHeight = 50;  // narrower but taller: still resized, as the sides ask
    EXPECT_EQ(ResizeSides(params, 60, 30), (ResampleSides{40, 50}));
    params.resizeNoEnlarge = false;
    EXPECT_EQ(ResizeSides(params, 30, 20), (ResampleSides{40, 50}));
}

// A preset saved before the side and enlarge keys existed resizes exactly as it always did.
TEST(ResizeBySide, PresetWithoutTheNewKeysGivesTheOldResult) {
    TempDir dir;
    WriteFile(dir / "old.Config",
              "[Config]\nFilterCount=1\nFilterName0=Resize*\nFilter0=1\ncropNumber1=0\ncropNumber2=0\n"
              "cropNumber3=0\ncropNumber4=0\ncropPixels=0\nresizeWidth=-1\nresizeHeight=70\nresample=2\n"
              "brightness=0\ncontrast=0\nblur=0\nrotate=0\nHue1=0\nHue2=0\nHue3=0\nColor1=0\nColor2=0\n"
              "Color3=0\nGamma=10\nGamma1=1\nGamma2=1\nGamma3=1\nSharpen1=0\nSharpen2=0\n");
    const ChainSettings chain = ReadChainSection(dir / "old.Config");
    EXPECT_EQ(chain.params.resizeMode, kResizeWidthHeight);
    EXPECT_FALSE(chain.params.resizeNoEnlarge);
    const TImageBuffer image = Noise(50, 35, 11);  // smaller than the target: enlarged, as before
    TImageBuffer want = image;
    imageops::Resample(want, -1, 70, imageops::TResampleFilter::rfHermite);
    EXPECT_EQ(want.Width(), 100);
    EXPECT_TRUE(SameImage(ApplyResize(image, chain.params), want));
}
