#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "batch_fixture.h"
#include "test_support.h"

using namespace batch_test;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A cancel does not wait for the files in progress to end: after a short grace they stop
// within a row band of whatever they are doing, write nothing, and their rows say so. The
// files here take many seconds each (a large picture through a slow chain).
TEST_F(BatchTest, CancelStopsTheFilesInProgressWithinAboutASecond) {
    fs::create_directories(m_dir / "in");
    WriteImage(m_dir / "in" / "big.bmp", Noise(3000, 2000, 1));
    m_job.chain.list = {};
    for (const char* caption : {"EdgeDetect", "Blur*", "Sharpen*", "Equalize*"}) m_job.chain.list.Append(caption, true);
    m_job.chain.params.blur = 100;
    m_job.chain.params.Sharpen1 = 50;
    m_job.chain.params.Sharpen2 = 3;
    m_job.sources = {(m_dir / "in" / "big.bmp").string(), (m_dir / "in" / "big.bmp").string()};
    m_job.options.existingFilePolicy = app::ExistingFilePolicy::Overwrite;

    for (const int workers : {1, 2}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        m_job.workers = workers;
        const Clock::time_point began = Clock::now();
        std::optional<Clock::time_point> cancelled;
        // One worker: as soon as the chain reports; several: once the files are under way.
        m_progress = [&](int) {
            if (!cancelled) cancelled = Clock::now();
        };
        m_cancel = [&] {
            if (!cancelled && workers > 1 && Clock::now() - began > std::chrono::seconds(1)) cancelled = Clock::now();
            return cancelled.has_value();
        };
        Recorded record;
        const BatchSummary summary = Run(record);
        const Clock::time_point ended = Clock::now();
        ASSERT_TRUE(cancelled);
        std::cout << "[ stopped  ] " << workers << " workers: " << Seconds(ended - *cancelled)
                  << " s after the cancel\n";
        EXPECT_LT(ended - *cancelled, std::chrono::seconds(3));
        EXPECT_TRUE(summary.cancelled);
        EXPECT_EQ(summary.written, 0);
        EXPECT_EQ(summary.failed, 0);
        EXPECT_EQ(summary.stopped + summary.notStarted, 2);
        EXPECT_GE(summary.stopped, 1);
        for (const LogRow& row : record.rows) EXPECT_EQ(row.StatusText(), "Error: Stopped before the file was written");
        EXPECT_TRUE(fs::is_empty(m_out));
    }
}

}  // namespace
