/*
 * Tests ImageDifference. It returns an empty string when two images agree within a tolerance.
 * Otherwise it returns a sentence with the count of differing values, the largest difference, its
 * first position, channel and plane, and both values. A size or format mismatch is reported in
 * place of values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "test_support.h"

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using testing_support::ImageDifference;
using testing_support::Solid;

namespace {

// The comparison every image test relies on: it must see each plane, and say where.
TEST(ImageDifference, SaysWhereInWords) {
    struct Case {
        const char* name;
        std::function<void(TImageBuffer&)> change;
        int tolerance;
        std::string want;
    };
    // Each case changes the expected copy of a 4 × 3 solid (10, 10, 10) image and compares it with
    // the unchanged actual.
    const Case cases[] = {
        {"same", [](TImageBuffer&) {}, 0, ""},
        {"within the tolerance", [](TImageBuffer& b) { b.RgbLine(1)[2].g = 12; }, 2, ""},
        {"one colour value", [](TImageBuffer& b) { b.RgbLine(1)[2].r = 40; }, 0,
         "1 value differs by more than 0; the largest difference, 30, first at x 2, y 1, red of the colour plane: "
         "10, expected 40"},
        {"the first of the largest",
         [](TImageBuffer& b) {
             // The differences are 5, 10 and 10. Of the tied largest, (0, 2) comes before (1, 2),
             // so the search runs row by row from the left.
             b.RgbLine(0)[3].b = 15;
             b.RgbLine(2)[0].g = 0;
             b.RgbLine(2)[1].b = 0;
         },
         4,
         "3 values differ by more than 4; the largest difference, 10, first at x 0, y 2, green of the colour plane: "
         "10, expected 0"},
        {"an alpha value", [](TImageBuffer& b) { b.GetAlphaChannel().ScanLine(2)[1] = 0; }, 0,
         "1 value differs by more than 0; the largest difference, 255, first at x 1, y 2, alpha plane: 255, expected "
         "0"},
        {"an opaque alpha plane", [](TImageBuffer& b) { b.GetAlphaChannel(); }, 0, ""},
        {"size",
         [](TImageBuffer& b) {
             // Sizes are reported actual first, then expected.
             b = Solid(4, 2, {10, 10, 10});
         },
         0, "size 4 x 3, expected 4 x 2"},
        {"format", [](TImageBuffer& b) { b = TImageBuffer(4, 3, TPixelFormat::pf8g); }, 0,
         "format pf24RGB, expected pf8g"},
    };
    for (const Case& c : cases) {
        const TImageBuffer actual = Solid(4, 3, {10, 10, 10});
        TImageBuffer expected = actual;
        c.change(expected);
        EXPECT_EQ(ImageDifference(actual, expected, c.tolerance), c.want) << c.name;
    }
}

// Bilevel pictures compare pixel by pixel, not byte by byte.
TEST(ImageDifference, BilevelPixels) {
    // With 10 pixels one byte holds pixels 8..15, so the bits past the width must not be compared.
    const TImageBuffer blank(10, 1, TPixelFormat::pf1g);
    TImageBuffer one = blank;
    one.ScanLine(0)[1] = 0x40;  // pixel 9
    EXPECT_EQ(ImageDifference(blank, one),
              "1 value differs by more than 0; the largest difference, 1, first at x 9, y 0, bit of the colour "
              "plane: 0, expected 1");
}

}  // namespace
