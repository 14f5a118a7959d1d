/*
 * Tests ChannelHistograms and BarHeight. ChannelHistograms returns four value-count tables (red,
 * green, blue and grey) for pf24RGB images and all zeros for another format. BarHeight scales a
 * count against the largest count to a bar height, truncating the result.
 */
#include "imageops/histogram.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "test_support.h"

using namespace imageops;

namespace {

TEST(ChannelHistograms, CountsEveryChannelAndGrey) {
    TImageBuffer image(3, 2, TPixelFormat::pf24RGB);
    const TRGB pixels[6] = {{0, 0, 0}, {0, 0, 255}, {0, 0, 255}, {255, 255, 255}, {10, 200, 30}, {10, 200, 30}};
    // Pixel i goes to row i / 3 and column i % 3, filling the 3 × 2 image in reading order.
    for (int i = 0; i < 6; ++i) image.RgbLine(i / 3)[i % 3] = pixels[i];
    const std::array<ValueCounts, 4> counts = ChannelHistograms(image);
    // TRGB is {b, g, r}: {10, 200, 30} is red 30, green 200, blue 10, grey (30·21 + 200·71 + 10·8) / 100.
    EXPECT_EQ(counts[0][255], 3);  // red
    EXPECT_EQ(counts[0][30], 2);
    EXPECT_EQ(counts[1][200], 2);  // green
    EXPECT_EQ(counts[1][0], 3);
    EXPECT_EQ(counts[2][10], 2);  // blue
    EXPECT_EQ(counts[2][255], 1);
    EXPECT_EQ(counts[3][0], 1);   // grey
    EXPECT_EQ(counts[3][53], 2);  // 255·21 / 100
    EXPECT_EQ(counts[3][149], 2);
    EXPECT_EQ(counts[3][255], 1);
    // Every table, grey included, must account for all 6 pixels exactly once.
    for (const ValueCounts& channel : counts) {
        std::int64_t total = 0;
        for (std::int64_t n : channel) total += n;
        EXPECT_EQ(total, 6);
    }
}

TEST(ChannelHistograms, EmptyForOtherFormats) {
    for (const ValueCounts& channel : ChannelHistograms(TImageBuffer(4, 4, TPixelFormat::pf8g)))
        for (std::int64_t n : channel) EXPECT_EQ(n, 0);
}

TEST(BarHeight, ScalesToTheLargestTruncating) {
    struct Case {
        std::int64_t count, largest;
        int height, want;
    };
    // The last case uses counts beyond 32-bit range: 3·10⁹ / 4·10⁹ × 60 = 45. The others show
    // truncation (1/3 × 10 → 3) and that 0 of 0 gives 0.
    for (const Case& c : {Case{0, 0, 60, 0}, Case{10, 10, 60, 60}, Case{5, 10, 60, 30}, Case{1, 3, 10, 3},
                          Case{3'000'000'000, 4'000'000'000, 60, 45}})
        EXPECT_EQ(BarHeight(c.count, c.largest, c.height), c.want) << c.count << '/' << c.largest;
}

}  // namespace
