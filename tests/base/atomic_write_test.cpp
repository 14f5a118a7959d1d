#include "base/atomic_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "test_support.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// While the bytes are written the folder shows the old file alone, under its own name; a
// write that is dropped leaves it so.
TEST(AtomicFile, OldFileStaysUntilCommitAndNothingIsLeftWithout) {
    TempDir dir;
    WriteFile(dir / "a.jpg", "old");
    {
        base::AtomicFile file(dir / "a.jpg");
        std::fputs("half", file.Stream());
        std::fflush(file.Stream());
        for (const std::string& name : Names(dir.Path()))
            EXPECT_TRUE(name == "a.jpg" || base::IsTemporaryName(name)) << name;
        EXPECT_EQ(ReadFile(dir / "a.jpg"), "old");
    }
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.jpg"});
    {
        base::AtomicFile file(dir / "a.jpg");
        std::fputs("new", file.Stream());
        EXPECT_TRUE(file.Commit());
    }
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(ReadFile(dir / "a.jpg"), "new");
    EXPECT_THROW(base::AtomicFile(dir / "missing" / "a.jpg"), std::system_error);
}

TEST(AtomicFile, TemporaryNames) {
    for (const char* name : {".a.jpg.Ab12Cd.part", ".x.AAAAAA.part"}) EXPECT_TRUE(base::IsTemporaryName(name)) << name;
    for (const char* name : {"a.jpg.Ab12Cd.part", ".a.jpg.part", ".a.jpg.Ab1-Cd.part", ".a.jpgAb12Cd.part",
                             ".AAAAAA.part", "a.jpg", ".a.jpg.Ab12Cd.jpg"})
        EXPECT_FALSE(base::IsTemporaryName(name)) << name;
}

// Only what a dead writer left is deleted: old enough, named as a temporary, a file, and not
// locked by a writer still at work.
TEST(AtomicFile, RemovesOnlyStaleTemporaries) {
    TempDir dir;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {".a.jpg.Ab12Cd.part", ".b.png.Xy34Zw.part", "c.png.Ab12Cd.part", ".d.png.part",
                             ".e.tif.Ff00Gg.part", "f.jpg"}) {
        WriteFile(dir / name, "bytes");
        fs::last_write_time(dir / name, old);
    }
    WriteFile(dir / ".fresh.jpg.Qq11Rr.part", "a writer just began");
    fs::create_directory(dir / ".g.png.Hh22Ii.part");
    const int held = ::open((dir / ".e.tif.Ff00Gg.part").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);  // a writer at work

    EXPECT_EQ(base::RemoveStaleTemporaries(dir.Path()), 2);
    ::close(held);
    EXPECT_EQ(Names(dir.Path()),
              (std::vector<std::string>{".d.png.part", ".e.tif.Ff00Gg.part", ".fresh.jpg.Qq11Rr.part",
                                        ".g.png.Hh22Ii.part", "c.png.Ab12Cd.part", "f.jpg"}));
    EXPECT_EQ(base::RemoveStaleTemporaries(dir / "missing"), 0);
}

}  // namespace
