/*
 * Tests several parts of the image library. TImageBuffer's storage rules cover padded row length,
 * refused formats and sizes, the alpha plane and deep copies. The shared routines RGBToGray,
 * ClampByte, ClampInt, Round and ColorToRGB are checked, as is conversion from bilevel to grey and
 * colour. The format gate is tested both as GateTarget and through TImageProc::Prepare, which
 * converts the view's bitmap or refuses.
 */
#include "imageops/image_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "imageops/colour_math.h"
#include "imageops/image_proc.h"
#include "imageops/image_view.h"
#include "imageops/pixel_convert.h"
#include "test_support.h"

using namespace imageops;
using testing_support::Solid;

TEST(ImageBuffer, RowLengthAndFormats) {
    struct Case {
        int width;
        TPixelFormat format;
        int rowLength;
    };
    // Rows are rounded up to 4 bytes. Five RGB pixels take 15 bytes and pad to 16, 33 bilevel
    // pixels take 5 bytes and pad to 8, and one bilevel pixel pads to 4.
    for (const Case& c :
         {Case{1, TPixelFormat::pf24RGB, 4}, Case{5, TPixelFormat::pf24RGB, 16}, Case{1, TPixelFormat::pf1g, 4},
          Case{33, TPixelFormat::pf1g, 8}, Case{3, TPixelFormat::pf8g, 4}, Case{5, TPixelFormat::pf8g, 8}}) {
        TImageBuffer image(c.width, 2, c.format);
        EXPECT_EQ(image.RowLength(), c.rowLength) << c.width;
        EXPECT_EQ(image.ScanLine(1) - image.ScanLine(0), c.rowLength);
    }
    for (TPixelFormat unsupported :
         {TPixelFormat::pf32f, TPixelFormat::pfCMYK, TPixelFormat::pf48RGB, TPixelFormat::pfCIELab}) {
        // The constructor must throw ImageError with the format's name in its message.
        try {
            TImageBuffer image(2, 2, unsupported);
            ADD_FAILURE();
        } catch (const ImageError& error) {
            EXPECT_NE(std::string(error.what()).find(PixelFormatName(unsupported)), std::string::npos);
        }
    }
}

TEST(ImageBuffer, RefusesImpossibleSizesBeforeAllocating) {
    TImageBuffer image;
    EXPECT_THROW(image.Allocate(-1, 5, TPixelFormat::pf24RGB), ImageError);
    // Both sizes are refused by throwing before any memory is taken. A 0 × 0 size is accepted and
    // gives an empty buffer.
    EXPECT_THROW(image.Allocate(100000, 100000, TPixelFormat::pf24RGB), ImageError);
    EXPECT_THROW(image.Allocate(2147483647, 2147483647, TPixelFormat::pf1g), ImageError);
    image.Allocate(0, 0, TPixelFormat::pf24RGB);
    EXPECT_TRUE(image.Empty());
}

TEST(ImageBuffer, AlphaPlaneIsCreatedOpaqueAndCopiedDeeply) {
    TImageBuffer image = Solid(3, 2, {1, 2, 3});
    EXPECT_FALSE(image.HasAlphaChannel());
    TImageBuffer& alpha = image.GetAlphaChannel();
    EXPECT_TRUE(alpha.IsAlpha());
    // Handed out for writing: whoever fills it says whether it stays full.
    EXPECT_FALSE(alpha.Full());
    alpha.SetFull(true);
    EXPECT_TRUE(image.AlphaChannel()->Full());
    // AlphaChannel reads the flag, but each GetAlphaChannel call clears it again, because the
    // caller may write.
    EXPECT_FALSE(image.GetAlphaChannel().Full());
    EXPECT_EQ(alpha.PixelFormat(), TPixelFormat::pf8g);
    // A new alpha plane is pf8g, filled with 255.
    EXPECT_EQ(alpha.ScanLine(1)[2], 255);
    alpha.ScanLine(0)[0] = 7;
    // Changes to the copy's alpha and colour must not reach the original, so both planes are
    // copied deeply.
    TImageBuffer copy(image);
    copy.GetAlphaChannel().ScanLine(0)[0] = 9;
    copy.RgbLine(0)[0] = {9, 9, 9};
    EXPECT_EQ(image.AlphaChannel()->ScanLine(0)[0], 7);
    EXPECT_EQ(image.RgbLine(0)[0], (TRGB{1, 2, 3}));
    image.RemoveAlphaChannel();
    EXPECT_FALSE(image.HasAlphaChannel());
}

TEST(ImageBuffer, LargeCopyIsExactWithPaddedRows) {
    // Big enough to be copied in bands by several threads; 2001 pixels make padded rows.
    const TImageBuffer image = testing_support::Noise(2001, 1500, 3);
    const TImageBuffer copy(image);
    ASSERT_EQ(copy.RowLength(), image.RowLength());
    // memcmp spans RowLength × 1500 bytes, so the padding bytes must match too.
    EXPECT_EQ(std::memcmp(copy.ScanLine(0), image.ScanLine(0), static_cast<std::size_t>(image.RowLength()) * 1500), 0);
}

TEST(SharedRoutines, GreyValuesClampingAndRounding) {
    EXPECT_EQ(RGBToGray(255, 255, 255), 255);
    EXPECT_EQ(RGBToGray(1, 1, 1), 1);
    // Weights of 21, 71 and 8 percent, truncated, with red first: 255 × 8 / 100 = 20.4 → 20, and
    // 255 × 21 / 100 = 53.55 → 53.
    EXPECT_EQ(RGBToGray(0, 0, 255), 20);
    EXPECT_EQ(RGBToGray(255, 0, 0), 53);
    EXPECT_EQ(ClampByte(-3), 0);
    EXPECT_EQ(ClampByte(300), 255);
    EXPECT_EQ(ClampInt(5, 10, 2), 10) << "low wins";
    // Halves round to even: 2.5 → 2, 3.5 → 4, -2.5 → -2.
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(3.5), 4);
    EXPECT_EQ(Round(-2.5), -2);
    EXPECT_EQ(Round(2.4999), 2);
}

TEST(SharedRoutines, ColorToRGBResolvesSystemColoursFromAFixedTable) {
    // In TColor the low byte is red and the high byte blue: 0x123456 gives blue 0x12 and red 0x56
    // in the {b, g, r} TRGB.
    EXPECT_EQ(ColorToRGB(0x0000FF), (TRGB{0, 0, 255})) << "low byte is red";
    EXPECT_EQ(ColorToRGB(0x123456), (TRGB{0x12, 0x34, 0x56}));
    EXPECT_EQ(ColorToRGB(clBtnFace), (TRGB{240, 240, 240}));
    // A high byte of 0xFF selects an entry of a fixed table: index 5 gives white, and an unknown
    // index gives black.
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF000005)), (TRGB{255, 255, 255})) << "window";
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF0000FE)), (TRGB{0, 0, 0})) << "unknown index";
}

TEST(PixelConvert, BilevelAndGreyBecomeColour) {
    TImageBuffer bilevel(10, 1, TPixelFormat::pf1g);
    // Bits run most significant first: byte 0 sets pixels 0 and 2, and 0x40 in byte 1 sets pixel
    // 9. A set bit becomes 255 and a clear bit 0.
    bilevel.ScanLine(0)[0] = 0b1010'0000;
    bilevel.ScanLine(0)[1] = 0b0100'0000;
    ASSERT_TRUE(ConvertPixelFormat(bilevel, TPixelFormat::pf8g));
    EXPECT_EQ(bilevel.ScanLine(0)[0], 255);
    EXPECT_EQ(bilevel.ScanLine(0)[1], 0);
    EXPECT_EQ(bilevel.ScanLine(0)[2], 255);
    EXPECT_EQ(bilevel.ScanLine(0)[9], 255);
    ASSERT_TRUE(ConvertPixelFormat(bilevel, TPixelFormat::pf24RGB));
    EXPECT_EQ(bilevel.RgbLine(0)[9], (TRGB{255, 255, 255}));
    EXPECT_EQ(bilevel.RgbLine(0)[8], (TRGB{0, 0, 0}));
}

TEST(PixelFormatGate, PreferenceListsAndFallback) {
    using F = TPixelFormat;
    // A bilevel source takes grey when it is offered and colour otherwise; a format already in the
    // set is kept.
    EXPECT_EQ(GateTarget(F::pf1g, {F::pf8g, F::pf24RGB}), F::pf8g);
    EXPECT_EQ(GateTarget(F::pf1g, {F::pf24RGB}), F::pf24RGB);
    EXPECT_EQ(GateTarget(F::pf8g, {F::pf24RGB}), F::pf24RGB);
    EXPECT_EQ(GateTarget(F::pf24RGB, {F::pf24RGB}), F::pf24RGB);
    EXPECT_EQ(GateTarget(F::pf24RGB, {F::pf1g, F::pf32RGB}), F::pf32RGB) << "none preferred: highest value";
    EXPECT_EQ(GateTarget(F::pf24RGB, {}), F::pf24RGB) << "empty set accepts any";

    TImageView view;
    view.Bitmap().Allocate(4, 4, F::pf1g);
    // Prepare converts the view's own bitmap in place and returns it.
    TImageBuffer* image = view.Proc().Prepare({F::pf24RGB});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->PixelFormat(), F::pf24RGB);
    view.Bitmap().Allocate(4, 4, F::pf1g);
    view.Proc().AutoConvertFormat = false;
    // With conversion off, an unlisted format makes Prepare return nullptr and leave the bitmap as
    // it was.
    EXPECT_EQ(view.Proc().Prepare({F::pf24RGB}), nullptr);
    EXPECT_EQ(view.Bitmap().PixelFormat(), F::pf1g);
    view.Proc().AutoConvertFormat = true;
    EXPECT_EQ(view.Proc().Prepare({F::pfCMYK}), nullptr) << "no conversion possible: the operation does nothing";
}
