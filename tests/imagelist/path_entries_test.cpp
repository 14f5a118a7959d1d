#include "imagelist/path_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "test_support.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using Strings = std::vector<std::string>;

// Stand for the codec registry: the window takes every file some reader takes, and a folder
// scan the files of its own list.
bool Readable(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    return extension == ".PNG" || extension == ".dcm" || extension == ".jpg";
}
bool Scanned(std::string_view lowerExtension) { return lowerExtension == ".jpg" || lowerExtension == ".png"; }

class EntriesFromPathsTest : public ::testing::Test {
protected:
    EntriesFromPathsTest() {
        std::filesystem::create_directories(m_dir / "pics/sub");
        for (const char* file : {"pics/a.jpg", "pics/notes.txt", "pics/sub/b.png", "one.PNG", "scan.dcm", "readme.txt"})
            WriteFile(m_dir / file, "x");
        WriteFile(m_dir / "list.mvsl", "/x/listed.jpg\r\n\r\n/y/other.bmp\r\n");
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.Path());
    }
    ~EntriesFromPathsTest() override { std::filesystem::current_path(m_previous); }

    std::string At(const std::string& name) const { return (m_dir / name).string(); }

    TempDir m_dir;
    std::filesystem::path m_previous;
};

// Relative paths become absolute ones, in the order given; a folder is scanned as Add Folder
// scans it; a file is taken when the reader check takes it, even outside the folder scan's
// list (.dcm).
TEST_F(EntriesFromPathsTest, FilesFoldersAndListsInOrder) {
    const imagelist::PathEntries flat =
        imagelist::EntriesFromPaths({"one.PNG", "pics", "list.mvsl", "pics/../scan.dcm"}, false, Scanned, Readable);
    EXPECT_EQ(flat.entries,
              (Strings{At("one.PNG"), At("pics/a.jpg"), "/x/listed.jpg", "/y/other.bmp", At("scan.dcm")}));
    EXPECT_TRUE(flat.refused.empty());
    // A folder's files keep it as their root, for the kept folder tree; a list file holds
    // paths only.
    EXPECT_EQ(flat.roots, (Strings{"", At("pics"), "", "", ""}));

    const imagelist::PathEntries deep = imagelist::EntriesFromPaths({At("pics/")}, true, Scanned, Readable);
    Strings sorted = deep.entries;
    std::sort(sorted.begin(), sorted.end());  // directory order is the file system's
    EXPECT_EQ(sorted, (Strings{At("pics/a.jpg"), At("pics/sub/b.png")}));
    EXPECT_EQ(deep.roots, (Strings{At("pics"), At("pics")}));  // without the separator given

    const imagelist::PathEntries skipping =
        imagelist::EntriesFromPaths({At("pics/")}, true, Scanned, Readable, At("pics/sub"));
    EXPECT_EQ(skipping.entries, Strings{At("pics/a.jpg")});
}

TEST_F(EntriesFromPathsTest, RefusedWithTheirReasons) {
    const imagelist::PathEntries result =
        imagelist::EntriesFromPaths({"readme.txt", "missing.jpg", "one.PNG", "gone.mvsl"}, false, Scanned, Readable);
    EXPECT_EQ(result.entries, Strings{At("one.PNG")});
    EXPECT_EQ(result.refused, (Strings{"readme.txt: the format is not supported", "missing.jpg: no such file or folder",
                                       "gone.mvsl: no such file or folder"}));
}

}  // namespace
