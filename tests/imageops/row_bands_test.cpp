#include "imageops/row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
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

// A stop request is noticed before the next band, on every thread: the bands not yet begun
// never run, whatever the thread count. The poll runs on the watching thread only, and CheckStop
// does nothing outside a watch.
TEST(RowBands, StopRequestEndsTheOperationAtTheNextBand) {
    const int savedThreads = WorkerThreads();
    for (const int threads : {1, 2, 4}) {
        SetWorkerThreads(threads);
        std::atomic<bool> stop{false};
        std::atomic<int> bands{0}, afterStop{0};
        int polls = 0;
        const std::thread::id caller = std::this_thread::get_id();
        bool pollOnCaller = true;
        {
            const StopWatch watch(stop, [&] {
                ++polls;
                pollOnCaller = pollOnCaller && std::this_thread::get_id() == caller;
            });
            EXPECT_THROW(ForEachRowBand(4000,
                                        [&](int, int) {
                                            if (stop) ++afterStop;
                                            if (++bands == 3) stop = true;
                                        }),
                         StopRequested);
            EXPECT_THROW(CheckStop(), StopRequested);
        }
        EXPECT_NO_THROW(CheckStop());
        // A band already past its check when the flag was set may finish; no other starts.
        EXPECT_LE(afterStop.load(), threads - 1) << threads;
        EXPECT_LT(bands.load(), 3 + threads) << threads;
        EXPECT_GT(polls, 0);
        EXPECT_TRUE(pollOnCaller);
    }
    SetWorkerThreads(savedThreads);
}
