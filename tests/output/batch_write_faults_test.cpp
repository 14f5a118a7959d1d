#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "output/batch_engine.h"
#include "output/image_io.h"
#include "test_support.h"

using namespace output;
using testing_support::Noise;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;

// A file-size limit for one scope, with the signal that would end the process ignored, so
// writes beyond it fail with EFBIG as a full disk fails them. Works for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit small = m_saved;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int);
};

// A write that fails (disk full, the name taken by a folder, a folder without write
// permission) gives its file an error row, keeps the earlier file of that name whole, leaves
// no temporary behind, and the run goes on with the next file.
TEST(BatchWriteFaults, FailedWriteKeepsTheEarlierFileAndTheRunGoesOn) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& out)> prepare;
        std::function<void(const std::function<BatchSummary()>&)> around;
        const char* reason;  // part of the error row's reason
        bool needsNonRoot = false;
    };
    const auto plain = [](const auto& run) { run(); };
    const Case cases[] = {
        {"full disk", [](const fs::path&) {},
         [](const auto& run) {
             const FileSizeLimit limit(32 * 1024);
             run();
         },
         "File too large"},
        {"name taken by a folder", [](const fs::path& out) { fs::create_directory(out / "big.png"); }, plain,
         "Cannot create file"},
        {"read-only folder", [](const fs::path& out) { ::chmod(out.c_str(), 0555); }, plain, "Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && ::geteuid() == 0) continue;  // root writes into read-only folders
        TempDir dir;
        const fs::path out = dir / "out";
        fs::create_directories(dir / "in");
        fs::create_directories(out);
        BatchJob job;
        job.outputFolder = out;
        job.options.existingFilePolicy = app::ExistingFilePolicy::Overwrite;
        for (const auto& [name, size] : {std::pair{"big.png", 300}, {"small.png", 8}}) {
            imageops::TImageView view;
            view.Bitmap() = Noise(size, size, 3);
            TImageIO io(view);
            io.SaveToFile(dir / "in" / name);
            job.sources.push_back((dir / "in" / name).string());
        }
        c.prepare(out);
        if (!fs::exists(out / "big.png")) WriteFile(out / "big.png", "the earlier big.png");

        std::vector<LogRow> rows;
        BatchCallbacks callbacks;
        callbacks.rowStatus = [&](int, const LogRow& row) { rows.push_back(row); };
        BatchSummary summary;
        c.around([&] { return summary = RunBatch(job, callbacks); });
        ::chmod(out.c_str(), 0755);

        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].status, LogStatus::Error);
        EXPECT_NE(rows[0].StatusText().find(c.reason), std::string::npos) << rows[0].StatusText();
        EXPECT_EQ(summary.failed, 1);
        if (fs::is_regular_file(out / "big.png")) {
            EXPECT_EQ(ReadFile(out / "big.png"), "the earlier big.png");
        }
        const bool smallWritten = fs::exists(out / "small.png");
        EXPECT_EQ(rows[1].status, smallWritten ? LogStatus::Save : LogStatus::Error);
        EXPECT_EQ(smallWritten, !c.needsNonRoot);
        for (const auto& entry : fs::directory_iterator(out))
            EXPECT_TRUE(entry.path().filename() == "big.png" || entry.path().filename() == "small.png") << entry.path();
    }
}

}  // namespace
