#include "imageops/red_eye.h"

#include <gtest/gtest.h>

#include "test_support.h"

using namespace imageops;
using testing_support::Solid;

TEST(RemoveRedEyes, WorkedValues) {
    struct Case {
        TRGB in, want;  // b, g, r
    };
    for (const Case& c : {
             Case{{128, 128, 128}, {128, 128, 128}},  // neutral grey: rr = 0.5
             Case{{0, 0, 255}, {0, 0, 0}},            // pure red: w = 0.5, rr = 127.5, l = 0
             Case{{50, 50, 200}, {25, 38, 0}},        // rr = 2, l = 0.025
             Case{{40, 60, 120}, {32, 54, 75}},       // rr = 0.98, l = 0.790
             Case{{100, 60, 90}, {98, 59, 86}},       // rr = 0.726: just above the limit
             Case{{100, 60, 80}, {100, 60, 80}},      // rr = 0.645: below it
             Case{{0, 255, 255}, {0, 255, 255}},      // yellow: red over green + blue is 1 × 0.5
         }) {
        TImageBuffer image = Solid(2, 1, c.in);
        RemoveRedEyes(image);
        EXPECT_EQ(image.RgbLine(0)[1], c.want) << int(c.in.r) << ',' << int(c.in.g) << ',' << int(c.in.b);
    }
}
