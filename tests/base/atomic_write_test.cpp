#include "base/atomic_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "test_support.h"
#include "unprivileged.h"

using testing_support::FileNames;
using testing_support::PermissionsOf;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;
using base::Placement;

std::uint64_t InodeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

// What a writer killed between naming its temporary and the rename leaves: a file under the
// name made for its own inode.
fs::path LeftTemporary(const fs::path& folder, const std::string& bytes) {
    const fs::path made = folder / "made";
    WriteFile(made, bytes);
    const fs::path named = folder / base::TemporaryNameFor(InodeOf(made));
    fs::rename(made, named);
    return named;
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
        for (const std::string& name : FileNames(dir.Path()))
            EXPECT_TRUE(name == "a.jpg" || base::IsTemporaryName(name)) << name;
        EXPECT_EQ(ReadFile(dir / "a.jpg"), "old");
    }
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"a.jpg"});
    {
        base::AtomicFile file(dir / "a.jpg");
        std::fputs("new", file.Stream());
        EXPECT_TRUE(file.Commit());
    }
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(ReadFile(dir / "a.jpg"), "new");
    EXPECT_THROW(base::AtomicFile(dir / "missing" / "a.jpg"), std::system_error);
}

// KeepExisting never replaces a file, also one that appeared while the bytes were written (a
// second run into the same folder); Replace does, in one step.
TEST(AtomicFile, KeepExistingNeverReplacesAFileThatAppeared) {
    struct Case {
        Placement placement;
        bool appears;
        bool placed;
        const char* content;
    };
    for (const Case& c :
         {Case{Placement::KeepExisting, false, true, "ours"}, Case{Placement::KeepExisting, true, false, "theirs"},
          Case{Placement::Replace, false, true, "ours"}, Case{Placement::Replace, true, true, "ours"}}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.placement) << " appears " << c.appears);
        TempDir dir;
        base::AtomicFile file(dir / "a.png");
        std::fputs("ours", file.Stream());
        if (c.appears) WriteFile(dir / "a.png", "theirs");
        errno = 0;
        EXPECT_EQ(file.Commit(c.placement), c.placed);
        if (!c.placed) {
            EXPECT_EQ(errno, EEXIST);
        }
        EXPECT_EQ(ReadFile(dir / "a.png"), c.content);
        EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"a.png"});
    }
}

// Replacing keeps the permissions of the file replaced (a private file stays private), and
// its owner where the process may set it; a new file gets the usual ones.
TEST(AtomicFile, ReplacingKeepsPermissionsAndOwner) {
    TempDir dir;
    for (const mode_t mode : {0600, 0640, 0755, 0604}) {
        WriteFile(dir / "a.png", "old");
        ASSERT_EQ(::chmod((dir / "a.png").c_str(), mode), 0);
        ASSERT_TRUE(base::WriteFileAtomically(dir / "a.png", "new"));
        EXPECT_EQ(ReadFile(dir / "a.png"), "new");
        EXPECT_EQ(PermissionsOf(dir / "a.png"), mode) << std::oct << mode;
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(base::WriteFileAtomically(dir / "fresh.png", "new"));
    EXPECT_EQ(PermissionsOf(dir / "fresh.png"), 0666 & ~mask);

    if (::geteuid() != 0) return;  // only root may give a file away
    WriteFile(dir / "theirs.png", "old");
    ASSERT_EQ(::chown((dir / "theirs.png").c_str(), 65534, 65534), 0);
    ASSERT_TRUE(base::WriteFileAtomically(dir / "theirs.png", "new"));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "theirs.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
}

// A file nobody may write counts as protected for every user, root included; one the process
// may not write (another user's) too.
TEST(AtomicFile, WriteProtection) {
    TempDir dir;
    WriteFile(dir / "file", "x");
    fs::create_directory(dir / "folder");
    for (const auto& [mode, is] : {std::pair{0444, true}, {0400, true}, {0555, true}, {0644, false}, {0200, false}}) {
        ASSERT_EQ(::chmod((dir / "file").c_str(), static_cast<mode_t>(mode)), 0);
        EXPECT_EQ(base::IsWriteProtected(dir / "file"), is) << std::oct << mode;
    }
    EXPECT_FALSE(base::IsWriteProtected(dir / "missing"));
    EXPECT_FALSE(base::IsWriteProtected(dir / "folder"));
    // Another user's file that its owner may write (root's /etc/passwd, 0644).
    EXPECT_EQ(testing_support::AsUnprivilegedUser(
                  dir.Path(), [] { return std::string(base::IsWriteProtected("/etc/passwd") ? "protected" : "not"); }),
              "protected");
}

// The temporary's name has one short length, so a target name of any length the file system
// allows (255 bytes) can be written, placed either way.
TEST(AtomicFile, LongestNamesCanBeWritten) {
    TempDir dir;
    for (const std::size_t length : {200u, 242u, 243u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".png";
        for (const Placement placement : {Placement::KeepExisting, Placement::Replace}) {
            SCOPED_TRACE(testing::Message() << length << " bytes, placement " << static_cast<int>(placement));
            fs::remove(dir / name);
            for (const char* bytes : {"first", "second"}) {  // a new file, then one that exists
                base::AtomicFile file(dir / name);
                std::fputs(bytes, file.Stream());
                const bool expected = placement == Placement::Replace || std::string(bytes) == "first";
                EXPECT_EQ(file.Commit(placement), expected) << bytes << ": " << std::strerror(errno);
            }
            EXPECT_EQ(ReadFile(dir / name), placement == Placement::Replace ? "second" : "first");
        }
    }
    EXPECT_EQ(base::TemporaryNameFor(1).size(), base::TemporaryNameFor(~std::uint64_t{0}).size());
}

TEST(AtomicFile, TemporaryNames) {
    for (const std::uint64_t inode : {std::uint64_t{1}, std::uint64_t{123456789}, ~std::uint64_t{0}}) {
        const std::string name = base::TemporaryNameFor(inode);
        EXPECT_TRUE(base::IsTemporaryName(name)) << name;
        EXPECT_LT(name.size(), 64u);
        EXPECT_NE(name, base::TemporaryNameFor(inode));  // each its own random part
    }
    const std::string good = base::TemporaryNameFor(42);
    for (const std::string& name :
         {std::string(".a.jpg.Ab12Cd.part"), std::string("a.jpg"), good.substr(1), good + ".part",
          good.substr(0, good.size() - 5), std::string(good).replace(good.size() - 6, 1, "G"),
          std::string(good).replace(12, 1, "-")})
        EXPECT_FALSE(base::IsTemporaryName(name)) << name;
}

// Only what this program's killed writer left is deleted: a file under the name made for its
// own inode, old enough, and locked by no writer. Files of other programs and of users that
// merely look alike stay, whatever their age.
TEST(AtomicFile, RemovesOnlyItsOwnStaleTemporaries) {
    TempDir dir;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const auto aged = [&](const fs::path& path) {
        fs::last_write_time(path, old);
        return path.filename().string();
    };
    std::vector<std::string> kept;
    // Ours and stale: deleted.
    const fs::path stale = dir / aged(LeftTemporary(dir.Path(), "half a file"));
    // Other programs' temporaries of the old shape and the like.
    for (const char* name : {".a.jpg.Ab12Cd.part", ".b.png.Xy34Zw.part", "c.png.Ab12Cd.part", "photo.jpg"}) {
        WriteFile(dir / name, "a user's bytes");
        kept.push_back(aged(dir / name));
    }
    // Our shape, but the name was not made for the file that has it: one made for another
    // inode, and a copy of one of ours (a copy is a new inode).
    const std::string forged = base::TemporaryNameFor(InodeOf(dir / "photo.jpg"));
    WriteFile(dir / forged, "made by hand");
    kept.push_back(aged(dir / forged));
    const fs::path original = LeftTemporary(dir.Path(), "ours, copied");
    fs::copy_file(original, dir / "copy");
    fs::remove(original);
    fs::rename(dir / "copy", original);
    kept.push_back(aged(original));
    // Ours but fresh, or locked by a writer at work.
    kept.push_back(LeftTemporary(dir.Path(), "a writer just began").filename().string());
    const fs::path locked = LeftTemporary(dir.Path(), "being written");
    kept.push_back(aged(locked));
    const int held = ::open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // A folder under such a name.
    const fs::path folder = dir / base::TemporaryNameFor(1);
    fs::create_directory(folder);
    kept.push_back(aged(folder));

    EXPECT_EQ(base::RemoveStaleTemporaries(dir.Path()), 1);
    ::close(held);
    EXPECT_FALSE(fs::exists(stale));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(FileNames(dir.Path()), kept);
    EXPECT_EQ(base::RemoveStaleTemporaries(dir / "missing"), 0);
}

}  // namespace
