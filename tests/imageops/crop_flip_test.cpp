/*
 * Tests Crop and Flip on coordinate images, where each pixel and alpha byte encodes its own source
 * position, so any moved pixel can be traced back. Crop takes inclusive corners and keeps the
 * requested size even when the rectangle reaches past the image. It fills any part with no source
 * with black and alpha 0, and it throws ImageError on an empty or oversized rectangle without
 * touching the image. Flip is checked on both axes, on one-pixel rows and columns, and on bilevel
 * and 8-bit grey rows.
 */
#include <gtest/gtest.h>

#include "coordinate_image.h"
#include "imageops/geometry.h"
#include "test_support.h"

using namespace imageops;
using testing_support::SameImage;

TEST(Crop, WholeImageIsUntouchedAndARectangleNamesItsSource) {
    TImageBuffer image = Coordinates(200, 120, true);
    // Corners are inclusive, so 0..199 by 0..119 is the full 200 × 120 image and the crop changes
    // nothing.
    Crop(image, 0, 0, 199, 119);
    EXPECT_TRUE(SameImage(image, Coordinates(200, 120, true)));

    // Inclusive corners give 109 - 10 + 1 = 100 columns and 69 - 20 + 1 = 50 rows, and output
    // (0,0) is source (10,20).
    Crop(image, 10, 20, 109, 69);
    ASSERT_EQ(image.Width(), 100);
    ASSERT_EQ(image.Height(), 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(image.RgbLine(y)[x], CoordinatePixel(x + 10, y + 20)) << x << ',' << y;
            ASSERT_EQ(image.AlphaChannel()->ScanLine(y)[x], CoordinateAlpha(x + 10, y + 20));
        }
}

TEST(Crop, RectangleReachingOutsideKeepsItsSizeAndCopiesTheOverlap) {
    TImageBuffer image = Coordinates(20, 10, true);
    // The width is 24 - (-5) + 1 = 30 and the height is 5 - (-3) + 1 = 9; output (5,3) is source
    // (0,0).
    Crop(image, -5, -3, 24, 5);
    ASSERT_EQ(image.Width(), 30);
    ASSERT_EQ(image.Height(), 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 30; ++x) {
            const int sx = x - 5, sy = y - 3;
            // sy runs only up to 8 - 3 = 5, which is below the height of 10, so sy needs no upper
            // check.
            const bool inside = sx >= 0 && sx < 20 && sy >= 0;
            EXPECT_EQ(image.RgbLine(y)[x], (inside ? CoordinatePixel(sx, sy) : TRGB{0, 0, 0})) << x << ',' << y;
            EXPECT_EQ(image.AlphaChannel()->ScanLine(y)[x], inside ? CoordinateAlpha(sx, sy) : 0);
        }

    TImageBuffer single = Coordinates(1, 1, true);
    // A 3 × 3 window around a 1 × 1 image puts the only source pixel in the centre, with black
    // around it.
    Crop(single, -1, -1, 1, 1);
    ASSERT_EQ(single.Width(), 3);
    EXPECT_EQ(single.RgbLine(1)[1], CoordinatePixel(0, 0));
    EXPECT_EQ(single.RgbLine(0)[0], (TRGB{0, 0, 0}));

    TImageBuffer away = Coordinates(5, 5);
    // A rectangle that does not overlap the image at all is still accepted and yields a 3 × 1
    // image.
    Crop(away, 100, 100, 102, 100);
    EXPECT_EQ(away.Width(), 3);
    EXPECT_EQ(away.Height(), 1);
}

TEST(Crop, EmptyOrHugeRectangleIsRefusedAndLeavesTheImage) {
    // The cases are right before left, bottom above top, a width from INT_MIN to INT_MAX that
    // cannot fit in int, and a square 100 000 pixels on a side.
    for (const auto& [x1, y1, x2, y2] :
         {std::tuple{5, 0, 4, 9}, std::tuple{0, 5, 9, 2}, std::tuple{-2147483647 - 1, 0, 2147483647, 0},
          std::tuple{0, 0, 99999, 99999}}) {
        TImageBuffer image = Coordinates(10, 10);
        EXPECT_THROW(Crop(image, x1, y1, x2, y2), ImageError) << x1 << ',' << y1 << ',' << x2 << ',' << y2;
        EXPECT_TRUE(SameImage(image, Coordinates(10, 10)));
    }
}

TEST(Crop, BilevelBits) {
    TImageBuffer image(19, 2, TPixelFormat::pf1g);
    image.ScanLine(1)[0] = 0b10110011;
    image.ScanLine(1)[1] = 0b01000000;
    Crop(image, 3, 1, 10, 1);
    ASSERT_EQ(image.PixelFormat(), TPixelFormat::pf1g);
    ASSERT_EQ(image.Width(), 8);
    // Bits run most significant first. Source pixels 3 to 10 read 1,0,0,1,1 from the first byte
    // and 0,1,0 from the second, which gives 10011010.
    EXPECT_EQ(image.ScanLine(0)[0], 0b10011010);
}

TEST(Flip, EachDirectionMovesTheRightAxis) {
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 6}, std::pair{7, 1}, std::pair{13, 8}}) {
        TImageBuffer horizontal = Coordinates(w, h, true);
        Flip(horizontal, TFlipDir::fdHorizontal);
        TImageBuffer vertical = Coordinates(w, h, true);
        Flip(vertical, TFlipDir::fdVertical);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(horizontal.RgbLine(y)[x], CoordinatePixel(w - 1 - x, y));
                ASSERT_EQ(horizontal.AlphaChannel()->ScanLine(y)[x], CoordinateAlpha(w - 1 - x, y));
                ASSERT_EQ(vertical.RgbLine(y)[x], CoordinatePixel(x, h - 1 - y));
                ASSERT_EQ(vertical.AlphaChannel()->ScanLine(y)[x], CoordinateAlpha(x, h - 1 - y));
            }
        // Flipping twice on the same axis must restore the original exactly, alpha included.
        Flip(horizontal, TFlipDir::fdHorizontal);
        Flip(vertical, TFlipDir::fdVertical);
        EXPECT_TRUE(SameImage(horizontal, Coordinates(w, h, true)));
        EXPECT_TRUE(SameImage(vertical, Coordinates(w, h, true)));
    }
}

TEST(Flip, BilevelAndGreyRows) {
    TImageBuffer bilevel(11, 1, TPixelFormat::pf1g);
    bilevel.ScanLine(0)[0] = 0b11000000;  // pixels 0 and 1
    bilevel.ScanLine(0)[1] = 0b00100000;  // pixel 10
    Flip(bilevel, TFlipDir::fdHorizontal);
    EXPECT_EQ(bilevel.ScanLine(0)[0], 0b10000000);  // pixel 0
    // The five padding bits after pixel 10 must also stay zero.
    EXPECT_EQ(bilevel.ScanLine(0)[1], 0b01100000);  // pixels 9 and 10

    TImageBuffer grey(3, 1, TPixelFormat::pf8g);
    grey.ScanLine(0)[0] = 1;
    grey.ScanLine(0)[2] = 3;
    Flip(grey, TFlipDir::fdHorizontal);
    EXPECT_EQ(grey.ScanLine(0)[0], 3);
    EXPECT_EQ(grey.ScanLine(0)[2], 1);
}
