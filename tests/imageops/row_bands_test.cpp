#include "imageops/row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace imageops;

TEST(RowBands, CoversEveryRowOnceAndReportsProgressTo100) {
    for (int rows : {1, 2, 15, 16, 17, 1000, 4001}) {
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(rows));
        int last = -1;
        bool monotonic = true;
        ForEachRowBand(
            rows,
            [&](int begin, int end) {
                for (int y = begin; y < end; ++y) seen[static_cast<std::size_t>(y)]++;
            },
            [&](int percent) {
                monotonic = monotonic && percent >= last;
                last = percent;
            });
        for (int y = 0; y < rows; ++y) ASSERT_EQ(seen[static_cast<std::size_t>(y)], 1) << rows << ' ' << y;
        EXPECT_TRUE(monotonic);
        EXPECT_EQ(last, 100);
    }
}

TEST(RowBands, ExceptionsReachTheCaller) {
    EXPECT_THROW(ForEachRowBand(1000, [](int, int) { throw std::runtime_error("x"); }), std::runtime_error);
    EXPECT_THROW(ForEachRowBand(
                     1000, [](int, int) {}, [](int) { throw std::runtime_error("abort"); }),
                 std::runtime_error);
}
