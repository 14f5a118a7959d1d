#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/atomic_write.h"
#include "batch_fixture.h"
#include "output/codecs/codec_registry.h"
#include "test_support.h"

using namespace batch_test;
using testing_support::FileNames;
using testing_support::PermissionsOf;
using testing_support::ReadFile;
using testing_support::SameImage;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Whatever the policy, a file that takes the output's name after the run found it free (a
// second run writing into the same folder) is kept, and the row says the file exists.
TEST_F(BatchTest, AFileThatAppearsWhileTheSourceIsWorkedOnIsKept) {
    m_job.sources = {Source("a.png", 1), Source("b.png", 2)};
    for (const auto policy :
         {app::ExistingFilePolicy::Skip, app::ExistingFilePolicy::Prompt, app::ExistingFilePolicy::Overwrite}) {
        SCOPED_TRACE(static_cast<int>(policy));
        fs::remove_all(m_out);
        fs::create_directories(m_out);
        m_job.options.existingFilePolicy = policy;
        bool planted = false;
        m_progress = [&](int) {
            if (!std::exchange(planted, true)) WriteFile(m_out / "a.png", "another run's a.png");
        };
        Recorded record;
        const BatchSummary summary = Run(record, true);
        EXPECT_EQ(Statuses(record), (Texts{"a.png File Exists, Skip", "b.png Save"}));
        EXPECT_EQ(summary.skipped, 1);
        EXPECT_EQ(ReadFile(m_out / "a.png"), "another run's a.png");
        EXPECT_TRUE(record.questions.empty());
        EXPECT_EQ(FileNames(m_out), (Texts{"a.png", "b.png"}));
    }
}

// An output never replaces a file that a later entry of the run is still to read: that entry
// gets an error row naming the file, and the source is read as it was.
TEST_F(BatchTest, AnOutputNeverReplacesASourceNotReadYet) {
    const fs::path in = m_dir / "in";
    struct Case {
        const char* name;
        std::function<void(BatchJob&)> prepare;
        Texts rows;        // the clash's row is checked apart
        int clash;         // its index
        const char* kept;  // the source that must still be read as it was, and its seed
        unsigned seed;
        const char* result;  // where the later entry's picture goes
    };
    const Case cases[] = {
        {"in place with a change of format",
         [&](BatchJob& job) {
             job.sources = {Source("photo.bmp", 1), Source("photo.png", 2)};
             job.formatRow = 3;  // PNG
         },
         {"photo.png Overwrite"},
         0,
         "photo.png",
         2,
         "photo.png"},
        {"a rename series onto a later source's name",
         [&](BatchJob& job) {
             job.sources = {Source("x.png", 3), Source("s2.png", 4)};
             job.options.renameSeries = true;
             job.options.renameText = "s";
             job.options.startNumber = 2;
             job.formatRow = 3;
         },
         {"s3.png Save"},
         0,
         "s2.png",
         4,
         "s3.png"},
        {"the later source under another name (a hard link)",
         [&](BatchJob& job) {
             const std::string target = Source("photo.png", 5);
             fs::create_directories(m_dir / "alias");
             fs::create_hard_link(target, m_dir / "alias" / "photo.png");
             job.sources = {Source("photo.bmp", 6), (m_dir / "alias" / "photo.png").string()};
             job.formatRow = 3;
         },
         {"photo.png Overwrite"},
         0,
         "photo.png",
         5,
         "photo.png"},
    };
    for (const Case& c : cases)
        for (const int workers : {1, 2}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << workers << " workers");
            fs::remove_all(in);
            fs::remove_all(m_dir / "alias");
            m_job = BatchJob();
            m_job.chain.list.Append("Negative", true);
            m_job.options.existingFilePolicy = app::ExistingFilePolicy::Overwrite;
            m_job.outputFolder = in;
            m_job.workers = workers;
            c.prepare(m_job);

            Recorded record;
            const BatchSummary summary = Run(record);
            ASSERT_EQ(record.rows.size(), 2u);
            const LogRow& clash = record.rows[static_cast<std::size_t>(c.clash)];
            EXPECT_EQ(clash.StatusText(), "Error: The output would replace \"" + (in / c.kept).string() +
                                              "\", a source this run has not read yet; that file is kept");
            Texts others = Statuses(record);
            others.erase(others.begin() + c.clash);
            EXPECT_EQ(others, c.rows);
            EXPECT_EQ(summary.failed, 1);
            // The later entry read the source as it was before the run.
            EXPECT_TRUE(SameImage(ReadImage(in / c.result), Negated(Noise(13, 7, c.seed))));
        }
}

// Overwriting keeps the replaced file's permissions, and refuses a file that is
// write-protected (for root too) without asking about it.
TEST_F(BatchTest, OverwritingRespectsWriteProtectionAndKeepsPermissions) {
    m_job.sources = {Source("locked.png", 1), Source("private.png", 2), Source("shared.png", 3), Source("new.png", 4)};
    for (const auto policy : {app::ExistingFilePolicy::Overwrite, app::ExistingFilePolicy::Prompt}) {
        SCOPED_TRACE(static_cast<int>(policy));
        fs::remove_all(m_out);
        fs::create_directories(m_out);
        for (const auto& [name, mode] : {std::pair{"locked.png", 0444}, {"private.png", 0600}, {"shared.png", 0664}}) {
            WriteFile(m_out / name, "before the run");
            ASSERT_EQ(::chmod((m_out / name).c_str(), static_cast<mode_t>(mode)), 0);
        }
        m_job.options.existingFilePolicy = policy;
        Recorded record;
        const BatchSummary summary = Run(record, true);
        EXPECT_EQ(Statuses(record), (Texts{"locked.png Error: The file is write-protected", "private.png Overwrite",
                                           "shared.png Overwrite", "new.png Save"}));
        EXPECT_EQ(summary.failed, 1);
        EXPECT_EQ(ReadFile(m_out / "locked.png"), "before the run");
        EXPECT_EQ(PermissionsOf(m_out / "locked.png"), 0444u);
        EXPECT_EQ(PermissionsOf(m_out / "private.png"), 0600u);
        EXPECT_EQ(PermissionsOf(m_out / "shared.png"), 0664u);
        EXPECT_TRUE(SameImage(ReadImage(m_out / "private.png"), Negated(Noise(13, 7, 2))));
        if (policy == app::ExistingFilePolicy::Prompt) {
            EXPECT_EQ(record.questions, (Texts{(m_out / "private.png").string(), (m_out / "shared.png").string()}));
        }
    }
}

// Names up to the file system's 255 bytes are written, new and over an existing file, also
// with a change of format.
TEST_F(BatchTest, OutputNamesOfUpTo255Bytes) {
    std::vector<std::string> sources;
    for (const std::size_t length : {242u, 243u, 255u}) {
        const std::string name = std::string(length - 4, 'p') + ".png";
        sources.push_back(Source("short.png", static_cast<unsigned>(length)));
        fs::rename(sources.back(), m_dir / "in" / name);
        sources.back() = (m_dir / "in" / name).string();
    }
    m_job.sources = sources;
    for (const int formatRow : {0, 0, 2}) {  // its own format twice (Save, then Overwrite), then BMP
        SCOPED_TRACE(formatRow);
        m_job.formatRow = formatRow;
        Recorded record;
        const BatchSummary summary = Run(record);
        ASSERT_EQ(record.rows.size(), 3u);
        for (const LogRow& row : record.rows) {
            EXPECT_TRUE(row.WroteFile()) << row.StatusText();
            EXPECT_TRUE(fs::is_regular_file(row.path)) << row.path.filename().string().size();
        }
        EXPECT_EQ(summary.written, 3);
    }
    EXPECT_TRUE(SameImage(ReadImage(m_out / (std::string(251, 'p') + ".bmp")), Negated(Noise(13, 7, 255))));
    EXPECT_EQ(FileNames(m_out).size(), 6u);  // nothing else left behind
}

}  // namespace
