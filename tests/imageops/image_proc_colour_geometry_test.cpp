/*
 * Tests TImageProc as reached through TImageView, then the free colour and geometry functions. The
 * processor side covers its format gate, which converts a bilevel bitmap to colour or skips the
 * call when AutoConvertFormat is off. It also covers the -1 background of Rotate and progress
 * reporting through OnProgress. The free functions must give identical results on one and two
 * worker threads.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "imageops/colour.h"
#include "imageops/geometry.h"
#include "imageops/image_view.h"
#include "test_support.h"

using namespace imageops;
using testing_support::Noise;
using testing_support::SameImage;
using testing_support::Solid;

namespace {

TImageBuffer WhiteBilevel(int w, int h) {
    TImageBuffer image(w, h, TPixelFormat::pf1g);
    image.Fill(clWhite);
    return image;
}

}  // namespace

TEST(TImageProcColourGeometry, FormatGateConvertsOrSkips) {
    TImageView view;
    view.Bitmap() = WhiteBilevel(5, 3);
    view.Proc().AdjustRGB(-10, 0, 0);
    ASSERT_EQ(view.Bitmap().PixelFormat(), TPixelFormat::pf24RGB);
    // Red drops from 255 to 245 after the bitmap became 24-bit; the {b, g, r} order puts it last.
    EXPECT_EQ(view.Bitmap().RgbLine(2)[4], (TRGB{255, 255, 245}));

    view.Bitmap() = WhiteBilevel(5, 3);
    view.Proc().AutoConvertFormat = false;
    // With conversion off, Contrast skips the bilevel bitmap, so it stays pf1g.
    view.Proc().Contrast(50);
    EXPECT_EQ(view.Bitmap().PixelFormat(), TPixelFormat::pf1g);

    // Grey, negative and the geometry operations take the buffer as it is.
    view.Proc().ConvertToGray();
    view.Proc().Negative();
    view.Proc().Flip(TFlipDir::fdVertical);
    view.Proc().Crop(1, 0, 3, 2);
    EXPECT_EQ(view.Bitmap().PixelFormat(), TPixelFormat::pf1g);
    EXPECT_EQ(view.Bitmap().Width(), 3);
    // Negative turned the white bits to 0. The mask 0xE0 covers exactly the three pixels left
    // after the crop.
    EXPECT_EQ(view.Bitmap().ScanLine(0)[0] & 0xE0, 0);
}

TEST(TImageProcColourGeometry, RotateBackgroundMinusOneIsTheViewBackground) {
    TImageView view;
    view.Background = 0x0000FF;
    view.Bitmap() = Solid(20, 10, {0, 0, 0});
    // The corner falls outside the rotated picture, so it takes the view's red background, chosen
    // by -1.
    view.Proc().Rotate(30, true, TAntialiasMode::amFast, -1);
    EXPECT_EQ(view.Bitmap().RgbLine(0)[0], (TRGB{0, 0, 255}));
    view.Proc().Rotate(-30, true, TAntialiasMode::amFast, 0x00FF00);
    EXPECT_EQ(view.Bitmap().RgbLine(0)[0], (TRGB{0, 255, 0}));
}

TEST(TImageProcColourGeometry, ReportsProgressUpTo100) {
    TImageView view;
    view.Bitmap() = Noise(64, 300, 1);
    int last = -1;
    bool monotonic = true;
    // Records the last percentage and whether any report ever went down.
    view.Proc().OnProgress = [&](int percent) {
        monotonic = monotonic && percent >= last;
        last = percent;
    };
    const std::vector<std::function<void(TImageProc&)>> calls = {
        [](TImageProc& p) { p.AdjustHSL(10, 0, 0); },
        [](TImageProc& p) { p.AutoEqualize(); },
        [](TImageProc& p) { p.Resample(50, 310, TResampleFilter::rfMitchell); },
        [](TImageProc& p) { p.Rotate(-100, true, TAntialiasMode::amFast, 0); },
    };
    for (const auto& call : calls) {
        // An alpha plane is added before each call so its handling is exercised too, and last is
        // reset.
        view.Bitmap().GetAlphaChannel();
        last = -1;
        call(view.Proc());
        EXPECT_TRUE(monotonic);
        // Every operation must end its reports exactly at 100.
        EXPECT_EQ(last, 100);
    }
}

// Splitting rows over threads must not change a single value.
TEST(TImageProcColourGeometry, OneAndTwoThreadsGiveIdenticalResults) {
    const std::vector<std::function<void(TImageBuffer&)>> operations = {
        [](TImageBuffer& i) { AdjustRGB(i, 10, -20, 30); },
        [](TImageBuffer& i) { Contrast(i, -40); },
        [](TImageBuffer& i) { AdjustHSL(i, 30, 20, -10); },
        [](TImageBuffer& i) { GammaCorrect(i, 0.7, chRed | chBlue); },
        [](TImageBuffer& i) { ConvertToGray(i); },
        [](TImageBuffer& i) { Negative(i); },
        [](TImageBuffer& i) { AutoEqualize(i); },
        [](TImageBuffer& i) { Resample(i, 317, 95, TResampleFilter::rfLanczos3); },
        [](TImageBuffer& i) { Resample(i, 90, 300, TResampleFilter::rfFastLinear); },
        [](TImageBuffer& i) { Resample(i, 150, 150, TResampleFilter::rfNone); },
        [](TImageBuffer& i) { Rotate(i, 33.3, true, TAntialiasMode::amFast, 0x123456); },
        [](TImageBuffer& i) { Rotate(i, -120, true, TAntialiasMode::amFast, 0x123456); },
        [](TImageBuffer& i) { Flip(i, TFlipDir::fdHorizontal); },
        [](TImageBuffer& i) { Flip(i, TFlipDir::fdVertical); },
    };
    TImageBuffer source = Noise(203, 181, 7);
    TImageBuffer alpha = Noise(203, 181, 8);
    TImageBuffer plane(203, 181, TPixelFormat::pf8g);
    for (int y = 0; y < 181; ++y)
        for (int x = 0; x < 203; ++x) plane.ScanLine(y)[x] = alpha.RgbLine(y)[x].g;
    // The alpha plane comes from another noise image's green channel, so it varies per pixel and
    // is split over threads as well.
    source.SetAlphaChannel(plane);

    // The global thread count is saved here and restored after the loop.
    const int threads = WorkerThreads();
    for (std::size_t op = 0; op < operations.size(); ++op) {
        TImageBuffer one = source, two = source;
        SetWorkerThreads(1);
        operations[op](one);
        SetWorkerThreads(2);
        operations[op](two);
        EXPECT_TRUE(SameImage(one, two)) << "operation " << op;
    }
    SetWorkerThreads(threads);
}
