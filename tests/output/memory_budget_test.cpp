#include "output/memory_budget.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <thread>
#include <vector>

#include "batch_fixture.h"
#include "imageops/image_buffer.h"
#include "output/codecs/codec_registry.h"
#include "test_support.h"

using namespace batch_test;
using output::FileMemory;
using output::MemoryBudget;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Shares held at once never pass the capacity, however many threads ask; a stop ends a wait.
TEST(MemoryBudget, SharesNeverPassTheCapacity) {
    MemoryBudget budget(100);
    const std::atomic<bool> running{false};
    std::atomic<int> held{0}, most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const int bytes = 30 + 10 * ((t + i) % 4);  // 30..60
                ASSERT_TRUE(budget.Acquire(static_cast<std::uint64_t>(bytes), running));
                const int now = held += bytes;
                for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                std::this_thread::yield();
                held -= bytes;
                budget.Release(static_cast<std::uint64_t>(bytes));
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_LE(most.load(), 100);
    EXPECT_GT(most.load(), 60);  // two at a time did fit

    std::atomic<bool> stop{false};
    budget.Acquire(80, stop);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    EXPECT_FALSE(budget.Acquire(30, stop));
    stopper.join();
    budget.Release(80);
    EXPECT_TRUE(budget.Acquire(100, stop));  // nothing else held: the stop does not matter
}

// A file's share follows the largest picture approved for it; one that cannot fit even alone
// is refused with the sizes in words.
TEST(MemoryBudget, FileShareGrowsAndRefusesWhatCannotFit) {
    MemoryBudget budget(10'000'000);
    const std::atomic<bool> stop{false};
    {
        FileMemory file(budget, 1000, stop);
        file.SetMayWait(true);
        file.Approve(100, 100);
        file.Approve(10, 10);
        file.Approve(1000, 1000);  // 9 MB with the file's bytes
        try {
            file.Approve(2000, 1000);
            ADD_FAILURE() << "not refused";
        } catch (const imageops::ImageError& error) {
            EXPECT_STREQ(error.what(),
                         "Not enough memory for a 2000 × 1000 picture (it needs about 18 MB, 10 MB are free)");
        }
        // What it holds is held: another file of the same size must wait.
        std::atomic<bool> stopOther{false};
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stopOther = true;
        });
        EXPECT_FALSE(budget.Acquire(output::PictureMemory(1000, 1000), stopOther));
        stopper.join();
    }
    EXPECT_TRUE(budget.Acquire(10'000'000, stop));  // all given back
    EXPECT_GT(output::AvailableMemory(), 0u);
}

// A run never takes more memory than it was given: a file whose header asks for more than all
// of it is an error row before anything is decoded (even a file that holds no pixel data), and
// files that fit one at a time but not together are all written, by any number of workers.
TEST_F(BatchTest, FilesAreBudgetedByTheSizeTheirHeadersGive) {
    fs::create_directories(m_dir / "in");
    WriteImage(m_dir / "in" / "a.png", Noise(400, 300, 1));  // about 1.4 MB of the budget with its file
    WriteImage(m_dir / "in" / "b.bmp", Noise(500, 300, 2));  // 1.8 MB
    WriteImage(m_dir / "in" / "big.png", Noise(1200, 1000, 3));
    // A PNG header claiming 20000 × 20000 pixels, cut off where its pixel data would begin.
    imageops::TImageView small;
    small.Bitmap() = Noise(1, 1, 4);
    const output::codecs::Bytes png =
        output::codecs::FindFormat("x.png")->writer(small.Bitmap(), output::TIOParams(), {});
    std::string header(png.begin(), png.end());
    for (const std::size_t at : {16u, 20u}) header.replace(at, 4, std::string("\0\0\x4e\x20", 4));
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(header.data() + 12), 17);
    for (int i = 0; i < 4; ++i) header[29 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (24 - 8 * i));
    header.resize(header.find("IDAT") + 4);
    WriteFile(m_dir / "in" / "empty.png", header);
    const std::string in = (m_dir / "in").string();
    m_job.sources = {in + "/a.png", in + "/big.png", in + "/b.bmp", in + "/empty.png", in + "/a.png"};
    m_job.options.renameSeries = true;
    m_job.options.renameText = "f";
    m_job.formatRow = 3;
    m_job.memoryLimit = 2'000'000;

    for (const int workers : {1, 3}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        fs::remove_all(m_out);
        fs::create_directories(m_out);
        m_job.workers = workers;
        Recorded record;
        const BatchSummary summary = Run(record);
        ASSERT_EQ(record.rows.size(), 5u);
        for (const auto& [i, size] : {std::pair{1, "1200 × 1000"}, {3, "20000 × 20000"}}) {
            const std::string text = record.rows[static_cast<std::size_t>(i)].StatusText();
            EXPECT_EQ(
                text.rfind("Error: Not enough memory for a " + std::string(size) + " picture (it needs about ", 0), 0u)
                << text;
            EXPECT_TRUE(text.ends_with(" MB, 2 MB are free)")) << text;
        }
        for (const int i : {0, 2, 4}) EXPECT_EQ(record.rows[static_cast<std::size_t>(i)].StatusText(), "Save") << i;
        EXPECT_EQ(summary.written, 3);
        EXPECT_EQ(summary.failed, 2);
    }
}

}  // namespace
