#include "output/batch_engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "batch_fixture.h"
#include "exif_fixtures.h"
#include "filters/chain_applier.h"
#include "imageops/pixel_convert.h"
#include "imageops/row_bands.h"
#include "output/image_io.h"
#include "test_support.h"
#include "unprivileged.h"

using namespace output;
using namespace batch_test;
using imageops::TImageBuffer;
using testing_support::Noise;
using testing_support::ReadFile;
using testing_support::SameImage;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using Texts = std::vector<std::string>;

// With one worker the rows and statuses alternate; several workers give the same rows,
// numbers, statuses and files.
TEST_F(BatchTest, RunningNumbersGoOnOverASkippedFile) {
    for (int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        std::filesystem::remove_all(m_out);
        std::filesystem::create_directories(m_out);
        m_job.sources = {Source("a.png", 1), Source("b.bmp", 2), Source("c.png", 3)};
        m_job.options = {.existingFilePolicy = app::ExistingFilePolicy::Skip,
                         .renameSeries = true,
                         .renameText = "Trip",
                         .numberWidthIndex = 1,
                         .startNumber = 1};
        m_job.formatRow = 3;  // PNG
        m_job.workers = workers;
        WriteFile(m_out / "Trip02.png", "there before");

        Recorded record;
        const BatchSummary summary = Run(record);
        EXPECT_EQ(Statuses(record), (Texts{"Trip01.png Save", "Trip02.png File Exists, Skip", "Trip03.png Save"}));
        EXPECT_EQ(summary.written, 2);
        EXPECT_EQ(summary.skipped, 1);
        EXPECT_EQ(ReadFile(m_out / "Trip02.png"), "there before");
        EXPECT_TRUE(SameImage(ReadImage(m_out / "Trip03.png"), Negated(Noise(13, 7, 3))));
        if (workers == 1) {
            EXPECT_EQ(record.events, (Texts{"add 0", "status 0 Save", "add 1", "status 1 File Exists, Skip", "add 2",
                                            "status 2 Save"}));
        }
    }
}

// Two sources of one name in different folders map to one output: the second meets the
// policy against the first one's output, also when both are in progress at once.
TEST_F(BatchTest, SameOutputNameFromTwoFolders) {
    const std::string first = Source("x/p.png", 4), second = Source("y/p.png", 5);
    struct Case {
        app::ExistingFilePolicy policy;
        bool answer;
        std::string secondStatus;
        unsigned kept;  // the seed whose image the output holds
    };
    for (int workers : {1, 2})
        for (const Case& c : {Case{app::ExistingFilePolicy::Skip, false, "File Exists, Skip", 4},
                              Case{app::ExistingFilePolicy::Overwrite, false, "Overwrite", 5},
                              Case{app::ExistingFilePolicy::Prompt, false, "Skip", 4},
                              Case{app::ExistingFilePolicy::Prompt, true, "Overwrite", 5}}) {
            SCOPED_TRACE(testing::Message() << workers << " workers, policy " << static_cast<int>(c.policy));
            std::filesystem::remove(m_out / "p.png");
            m_job.sources = {first, second};
            m_job.options.existingFilePolicy = c.policy;
            m_job.workers = workers;
            Recorded record;
            Run(record, c.answer);
            EXPECT_EQ(Statuses(record), (Texts{"p.png Save", "p.png " + c.secondStatus}));
            EXPECT_TRUE(SameImage(ReadImage(m_out / "p.png"), Negated(Noise(13, 7, c.kept))));
            const Texts asked =
                c.policy == app::ExistingFilePolicy::Prompt ? Texts{(m_out / "p.png").string()} : Texts{};
            EXPECT_EQ(record.questions, asked);
        }
}

TEST_F(BatchTest, CancelDuringTheThirdOfTenCompletesItAndStops) {
    for (int i = 0; i < 10; ++i) m_job.sources.push_back(Source("f" + std::to_string(i) + ".png", 10 + i));
    int added = 0;
    m_cancel = [&] { return added == 3; };
    Recorded record;
    BatchCallbacks callbacks;
    callbacks.rowAdded = [&](int, const LogRow&) { ++added; };
    callbacks.rowStatus = [&](int, const LogRow& row) { record.rows.push_back(row); };
    callbacks.cancelRequested = m_cancel;
    const BatchSummary summary = RunBatch(m_job, callbacks);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(Statuses(record), (Texts{"f0.png Save", "f1.png Save", "f2.png Save"}));
    EXPECT_EQ(summary.notStarted, 7);
    EXPECT_TRUE(std::filesystem::exists(m_out / "f2.png"));
    EXPECT_FALSE(std::filesystem::exists(m_out / "f3.png"));
}

// The window's run and the command line's share one rule: each file's operations get the
// cores divided by the files in progress at once, and the count before the run comes back.
TEST_F(BatchTest, OperationsGetTheCoresTheFilesInProgressLeave) {
    for (int i = 0; i < 3; ++i) m_job.sources.push_back(Source("t" + std::to_string(i) + ".png", 30 + i));
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int before = imageops::WorkerThreads();
    for (int workers : {1, 2, 9}) {
        m_job.workers = workers;
        int seen = 0;
        BatchCallbacks callbacks;
        callbacks.rowAdded = [&](int, const LogRow&) { seen = imageops::WorkerThreads(); };
        RunBatch(m_job, callbacks);
        EXPECT_EQ(seen, std::max(1, cores / std::min(workers, 3))) << workers << " workers";
        EXPECT_EQ(imageops::WorkerThreads(), before);
    }
}

// Output folder = source folder, original names and format, overwrite: each source is
// replaced by its processed version, whichever order the workers finish in.
TEST_F(BatchTest, OverwritesItsOwnSources) {
    for (int workers : {1, 2}) {
        SCOPED_TRACE(workers);
        m_job.sources = {Source("a.png", 20), Source("b.png", 21), Source("c.png", 22)};
        m_job.outputFolder = m_dir / "in";
        m_job.workers = workers;
        Recorded record;
        Run(record);
        EXPECT_EQ(Statuses(record), (Texts{"a.png Overwrite", "b.png Overwrite", "c.png Overwrite"}));
        EXPECT_TRUE(SameImage(ReadImage(m_dir / "in" / "b.png"), Negated(Noise(13, 7, 21))));
    }
}

TEST_F(BatchTest, BadSourcesAndTargetsFailTheirRowOnly) {
    const std::string corrupt = (m_dir / "in" / "corrupt.png").string();
    const std::string missing = (m_dir / "in" / "missing.png").string();
    const std::string unknown = (m_dir / "in" / "notes.txt").string();
    m_job.sources = {Source("a.png", 40), corrupt, missing, unknown, Source("blocked.png", 41), Source("d.png", 42)};
    WriteFile(corrupt, "\x89PNG\r\n\x1a\n not really");
    WriteFile(unknown, "text");
    std::filesystem::create_directories(m_out / "blocked.png" / "inside");  // a folder where the file goes
    for (int workers : {1, 2}) {
        SCOPED_TRACE(workers);
        std::filesystem::remove(m_out / "a.png");
        std::filesystem::remove(m_out / "d.png");
        m_job.workers = workers;
        Recorded record;
        const BatchSummary summary = Run(record);
        ASSERT_EQ(record.rows.size(), 6u);
        EXPECT_EQ(record.rows[0].StatusText(), "Save");
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(record.rows[i].status, LogStatus::Error) << i;
            EXPECT_EQ(record.rows[i].StatusText().rfind("Error: ", 0), 0u) << record.rows[i].StatusText();
            EXPECT_FALSE(record.rows[i].WroteFile());
        }
        EXPECT_EQ(record.rows[2].reason, "Cannot open file \"" + missing + "\". No such file or directory");
        EXPECT_NE(record.rows[4].reason.find("Cannot create file"), std::string::npos) << record.rows[4].reason;
        EXPECT_EQ(record.rows[5].StatusText(), "Save");
        EXPECT_EQ(summary.failed, 4);
        EXPECT_EQ(summary.written, 2);
        EXPECT_FALSE(std::filesystem::exists(m_out / "corrupt.png"));
        EXPECT_FALSE(std::filesystem::exists(m_out / "missing.png"));
        EXPECT_TRUE(std::filesystem::is_directory(m_out / "blocked.png" / "inside"));
    }
}

// Root writes into any folder, so as root the run happens in a child process that has become
// the unprivileged user nobody, with the test's folders handed to it.
TEST_F(BatchTest, ReadOnlyOutputFolder) {
    m_job.sources = {Source("a.png", 50)};
    ASSERT_EQ(::chmod(m_out.c_str(), 0555), 0);
    const std::string outcome = testing_support::AsUnprivilegedUser(m_dir.Path(), [&] {
        Recorded record;
        const BatchSummary summary = Run(record);
        const bool errorRow = record.rows.size() == 1 && record.rows[0].status == LogStatus::Error;
        return std::string(errorRow ? "an error row" : "no error row") + ", " + std::to_string(summary.failed) +
               " failed";
    });
    ::chmod(m_out.c_str(), 0755);
    EXPECT_EQ(outcome, "an error row, 1 failed");
}

TEST_F(BatchTest, MissingOutputFolderStartsNoRun) {
    m_job.sources = {Source("a.png", 60)};
    m_job.outputFolder = m_dir / "nowhere";
    Recorded record;
    EXPECT_THROW(Run(record), std::runtime_error);
    EXPECT_TRUE(record.events.empty());
}

// The working views get the job's effect record and format settings, and the question's
// exception becomes the row's error.
TEST_F(BatchTest, ChainUsesTheJobsEffectRecordAndFormat) {
    m_job.chain.list = {};
    m_job.chain.list.Append("Wave*", true);
    m_job.chain.effects.waveAmplitude = 2;
    m_job.chain.effects.waveWavelength = 5;
    m_job.chain.effects.wavePhase = 30;
    m_job.chain.effects.waveReflect = false;
    m_job.formatRow = 2;  // BMP
    m_job.format.BITSPERSAMPLE = 8;
    m_job.format.SAMPLESPERPIXEL = 1;  // 256 colours: the grey image stays exact
    TImageBuffer grey(13, 7, imageops::TPixelFormat::pf24RGB);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            const auto v = static_cast<std::uint8_t>(x * 19 + y);
            grey.RgbLine(y)[x] = {v, v, v};
        }
    WriteImage(m_dir / "g.png", grey);
    m_job.sources = {(m_dir / "g.png").string()};
    Recorded record;
    Run(record);
    ASSERT_EQ(Statuses(record), (Texts{"g.bmp Save"}));

    imageops::TImageView expected;
    expected.Bitmap() = grey;
    expected.Proc().Wave(2, 5, 30, false);
    const TImageBuffer written = ReadImage(m_out / "g.bmp");
    EXPECT_EQ(ReadFile(m_out / "g.bmp").at(28), 8);  // bits per pixel: the job's settings, not the source's
    EXPECT_TRUE(SameImage(imageops::ToRgb24(written), imageops::ToRgb24(expected.Bitmap())));

    m_job.options.existingFilePolicy = app::ExistingFilePolicy::Prompt;
    BatchCallbacks refusing;
    refusing.askOverwrite = [](const std::filesystem::path&) -> bool { throw std::runtime_error("cannot ask"); };
    LogRow row;
    refusing.rowStatus = [&](int, const LogRow& r) { row = r; };
    EXPECT_EQ(RunBatch(m_job, refusing).failed, 1);
    EXPECT_EQ(row.StatusText(), "Error: cannot ask");
}

// A portrait is turned before the chain, so the negated output is upright; off, it keeps the
// stored order. Keeping dates gives the output its source's time, also when the file replaced
// is the source itself.
TEST_F(BatchTest, PhotoOptionsReachEveryFile) {
    const TImageBuffer stored = Noise(13, 7, 6);
    const std::filesystem::path source = m_dir / "in" / "portrait.png";
    std::filesystem::create_directories(source.parent_path());
    const output::codecs::Bytes portrait = exif_fixtures::PngWith(stored, exif_fixtures::ExifBlock(6));
    WriteFile(source, std::string(portrait.begin(), portrait.end()));
    const auto old = std::filesystem::last_write_time(source) - std::chrono::hours(24 * 400);
    std::filesystem::last_write_time(source, old);
    m_job.sources = {source.string()};
    struct Case {
        bool upright, keepDates;
        std::filesystem::path folder;
    };
    for (const Case& c : {Case{true, false, m_out}, Case{false, true, m_out}, Case{true, true, source.parent_path()}}) {
        SCOPED_TRACE(testing::Message() << "upright " << c.upright << ", dates " << c.keepDates << ", " << c.folder);
        m_job.photo = {.turnUpright = c.upright, .keepFileDates = c.keepDates};
        m_job.outputFolder = c.folder;
        Recorded record;
        Run(record);
        ASSERT_EQ(record.rows.size(), 1u);
        EXPECT_EQ(record.rows[0].reason, "");
        // The row says what was done besides the chain, for a log that shows it.
        EXPECT_EQ(record.rows[0].detail, c.upright ? "turned upright (orientation 6)" : "");
        const TImageBuffer written = ReadImage(c.folder / "portrait.png");
        EXPECT_EQ(written.Width(), c.upright ? 7 : 13);
        if (!c.upright) {
            EXPECT_TRUE(SameImage(written, Negated(stored)));
        }
        EXPECT_EQ(std::filesystem::last_write_time(c.folder / "portrait.png") == old, c.keepDates);
    }
}

}  // namespace
