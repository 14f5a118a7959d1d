/*
 * Exercises the pool behind TakePixelBlock and ReturnPixelBlock. A large block handed back is
 * served again to the next request of the same size, and is zeroed when the request asks for it. A
 * kept block is not handed to a larger request. The last test checks the same zeroing through
 * TImageBuffer: a new picture starts black even after a large white one is released. Each test
 * returns what it takes, so the pool is left holding only blocks the other tests can tell apart by
 * size.
 */
#include "imageops/pixel_block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "imageops/image_buffer.h"

using namespace imageops;

namespace {

// Over the size from which blocks are kept, and odd, so no other test's block fits it exactly.
constexpr std::size_t kLarge = (std::size_t{9} << 20) + 123;

// Used to check zeroing. The caller passes the number of bytes it asked for, not the block's
// capacity.
bool AllZero(const std::uint8_t* data, std::size_t bytes) {
    return std::all_of(data, data + bytes, [](std::uint8_t v) { return v == 0; });
}

}  // namespace

TEST(PixelBlockPool, LargeBlockIsReusedAndZeroedWhenAsked) {
    const PixelBlock first = TakePixelBlock(kLarge, false);
    ASSERT_NE(first.data, nullptr);
    std::memset(first.data, 0x5a, kLarge);
    // The block goes back with its full capacity, not just the requested size.
    ReturnPixelBlock(first.data, first.capacity);

    // The same address coming back shows the block was reused, so the 0x5a bytes would still be
    // there if the true flag did not clear them.
    const PixelBlock again = TakePixelBlock(kLarge, true);
    EXPECT_EQ(again.data, first.data);
    EXPECT_TRUE(AllZero(again.data, kLarge));
    ReturnPixelBlock(again.data, again.capacity);
}

TEST(PixelBlockPool, KeptBlockNeverServesALargerRequest) {
    const PixelBlock small = TakePixelBlock(kLarge, false);
    ReturnPixelBlock(small.data, small.capacity);
    // Writing every byte shows, under AddressSanitizer, that the block really holds them.
    const PixelBlock large = TakePixelBlock(2 * kLarge, true);
    // The request is for twice the returned block, so the old block must not be served.
    ASSERT_GE(large.capacity, 2 * kLarge);
    EXPECT_TRUE(AllZero(large.data, 2 * kLarge));
    std::memset(large.data, 1, 2 * kLarge);
    ReturnPixelBlock(large.data, large.capacity);
}

TEST(PixelBlockPool, PictureInAReusedBlockStartsBlack) {
    {
        // 2000 × 2000 × 3 = 12,000,000 bytes, which is more than kLarge. The white picture's
        // memory is released at the closing brace, before the fresh picture of the same size is
        // made.
        TImageBuffer dirty(2000, 2000, TPixelFormat::pf24RGB);
        dirty.Fill(0xffffff);
    }
    const TImageBuffer fresh(2000, 2000, TPixelFormat::pf24RGB);
    EXPECT_TRUE(AllZero(fresh.ScanLine(0), static_cast<std::size_t>(fresh.RowLength()) * 2000));
}
