#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/atomic_write.h"
#include "output/image_io.h"
#include "run_program.h"
#include "test_support.h"

using testing_support::Noise;
using testing_support::ReadFile;
using testing_support::SameImage;
using testing_support::TempDir;

namespace {

imageops::TImageBuffer Read(const std::filesystem::path& path) {
    imageops::TImageView view;
    output::TImageIO io(view);
    io.LoadFromFile(path);
    EXPECT_FALSE(io.Aborting()) << path << ": " << io.AbortReason();
    return view.Bitmap();
}

class KeepTreeTest : public ::testing::Test {
protected:
    KeepTreeTest() {
        std::filesystem::create_directories(m_dir / "config");
        // The same name in three folders of the tree, and a file given alone.
        unsigned seed = 1;
        for (const char* path : {"in/a.png", "in/2024/a.png", "in/2024/May/a.png", "lone/b.png"}) {
            imageops::TImageView view;
            view.Bitmap() = Noise(12, 9, seed++);
            output::TImageIO io(view);
            std::filesystem::create_directories((m_dir / path).parent_path());
            io.SaveToFile(m_dir / path);
        }
    }

    // The options given, then the lone file and the folder.
    Outcome Run(const std::vector<std::string>& options) {
        std::vector<std::string> args{"--config",    (m_dir / "config").string(), "--format", "bmp", "--policy", "skip",
                                      "--subfolders"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back((m_dir / "lone" / "b.png").string());
        args.push_back((m_dir / "in").string());
        return RunProgram(args, m_dir.Path());
    }

    TempDir m_dir;
};

// Every output at its path below the output folder, none over another, the lines naming that
// path; a file given alone goes to the output folder itself.
TEST_F(KeepTreeTest, OutputsKeepTheirPathsBelowTheFolderInput) {
    const std::filesystem::path out = m_dir / "out";
    const Outcome run = Run({"--keep-tree", "--out", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line :
         {"b.bmp\tb.png\tSave\n", "a.bmp\ta.png\tSave\n", "2024/a.bmp\ta.png\tSave\n", "2024/May/a.bmp\ta.png\tSave\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
    for (const char* path : {"a", "2024/a", "2024/May/a"})
        EXPECT_TRUE(
            SameImage(Read(out / (std::string(path) + ".bmp")), Read(m_dir / "in" / (std::string(path) + ".png"))))
            << path;
    EXPECT_TRUE(SameImage(Read(out / "b.bmp"), Read(m_dir / "lone" / "b.png")));

    // Run again: the policy meets each file at its own path.
    const Outcome again = Run({"--keep-tree", "--out", out.string()});
    EXPECT_NE(again.out.find("2024/May/a.bmp\ta.png\tFile Exists, Skip\n"), std::string::npos) << again.out;

    // The rename series numbers the run as one, each name in its source's folder.
    const Outcome renamed = Run({"--keep-tree", "--rename", "n", "--out", (m_dir / "named").string()});
    ASSERT_EQ(renamed.status, 0) << renamed.err;
    int found = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir / "named"))
        found += entry.is_regular_file() && entry.path().filename().string().starts_with("n");
    EXPECT_EQ(found, 4);
    EXPECT_NE(renamed.out.find("n0.bmp\tb.png\tSave\n"), std::string::npos) << renamed.out;
}

// A file half written by a killed run lies in the subfolder it was written to; the next run
// that writes there removes it, as it does in the output folder itself.
TEST_F(KeepTreeTest, StaleTemporariesGoFromTheSubfoldersWrittenTo) {
    const std::filesystem::path out = m_dir / "out", folder = out / "2024" / "May";
    std::filesystem::create_directories(folder);
    testing_support::WriteFile(folder / "left", "half a file");
    struct stat left {};
    ASSERT_EQ(::stat((folder / "left").c_str(), &left), 0);
    const std::filesystem::path stale = folder / base::TemporaryNameFor(left.st_ino);
    std::filesystem::rename(folder / "left", stale);
    std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    const Outcome run = Run({"--keep-tree", "--out", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(folder / "a.bmp"));
}

TEST_F(KeepTreeTest, OffEveryOutputGoesToTheOutputFolder) {
    const std::filesystem::path out = m_dir / "flat";
    const Outcome run = Run({"--out", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4);
    EXPECT_NE(run.out.find("a.bmp\ta.png\tSave\n"), std::string::npos) << run.out;
    EXPECT_EQ(std::count_if(run.out.begin(), run.out.end(), [](char c) { return c == '/'; }), 0) << run.out;
    EXPECT_NE(run.out.find("a.bmp\ta.png\tFile Exists, Skip\n"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(out / "2024"));
}

}  // namespace
