/*
 * Tests the image list model, the folder scan that fills it, and the list-file reader and writer.
 * The ImageList tests build the five-entry list A to E with a chosen selection through Letters,
 * run one move or remove, and compare the concatenated entries from Joined. The folder-scan tests
 * create files in a temporary folder, scan with or without subfolders, and compare the found
 * paths, sorted and made relative to the scanned folder. The list-file tests write and read files
 * in a temporary folder and check line ends, relative entries, and the FileError thrown for bad
 * paths.
 */
#include "imagelist/image_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "base/ini_file.h"
#include "imagelist/folder_scan.h"
#include "imagelist/list_file.h"
#include "output/codecs/codec_registry.h"
#include "test_support.h"

using namespace imagelist;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Builds the list A, B, C, D, E and selects each entry whose letter occurs in selected; for
// example "BD" selects indices 1 and 3, and "" selects none.
ImageList Letters(const std::string& selected) {
    ImageList list;
    for (char c : std::string("ABCDE")) list.Append(std::string(1, c));
    for (int i = 0; i < list.Count(); ++i) list.SetSelected(i, selected.find(list.Entry(i)) != std::string::npos);
    return list;
}

// Concatenates the entries in list order, so the one-letter entries made by Letters read as a word
// such as "ABCDE".
std::string Joined(const ImageList& list) {
    std::string out;
    for (const std::string& e : list.Entries()) out += e;
    return out;
}

}  // namespace

TEST(ImageList, MoveButtons) {
    struct Case {
        const char* selected;
        // Pointer to a parameterless ImageList member, called through .* so one loop covers all
        // four move buttons.
        void (ImageList::*move)();
        const char* want;
    };
    // BD moved up gives BADCE: each selected entry trades places with the unselected one above it.
    // A moved up and E moved down stay where they are at the ends, and AE sent to the top or
    // bottom keeps the pair's order.
    for (const Case& c : {Case{"BD", &ImageList::MoveToTop, "BDACE"}, Case{"BD", &ImageList::MoveToBottom, "ACEBD"},
                          Case{"BD", &ImageList::MoveUp, "BADCE"}, Case{"BD", &ImageList::MoveDown, "ACBED"},
                          Case{"A", &ImageList::MoveUp, "ABCDE"}, Case{"E", &ImageList::MoveDown, "ABCDE"},
                          Case{"AE", &ImageList::MoveToTop, "AEBCD"}, Case{"AE", &ImageList::MoveToBottom, "BCDAE"}}) {
        ImageList list = Letters(c.selected);
        (list.*c.move)();
        EXPECT_EQ(Joined(list), c.want) << c.selected;
        // Selection follows the entries, not the positions: each letter is selected after the move
        // exactly when it was before.
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list.Selected(i), std::string(c.selected).find(list.Entry(i)) != std::string::npos)
                << "moved entries stay selected";
    }
}

TEST(ImageList, RemoveCountAndDuplicates) {
    ImageList list = Letters("");
    list.Append("A");
    EXPECT_EQ(list.CountText(), "6 Files in List");
    list.RemoveSelected();
    EXPECT_EQ(list.Count(), 6) << "none current: nothing removed";
    // Indices are selected out of order, yet Current reports 0, the first and lowest of them.
    list.SetSelected(0, true);
    list.SetSelected(5, true);
    list.SetSelected(2, true);
    EXPECT_EQ(list.Current(), 0);
    // Removes indices 0, 2 and 5, that is A, C and the appended A, which leaves B, D, E.
    list.RemoveSelected();
    EXPECT_EQ(Joined(list), "BDE");
    list.Clear();
    // Zero entries give the "No Files" wording; one entry still uses the plural "Files".
    EXPECT_EQ(list.CountText(), "No Files in List");
    list.Append("x");
    EXPECT_EQ(list.CountText(), "1 Files in List");
}

// Extension matching ignores case (PICTURE.JPG, c.NEF), and files with no accepted extension are
// skipped. Even with subfolders, the folders photos.2009 and .hidden, whose names contain a dot,
// are not entered.
TEST(FolderScan, ExtensionsSubfoldersAndDottedFolders) {
    TempDir dir;
    for (const char* name : {"a.jpg", "PICTURE.JPG", "picture.tiff", "notes.txt", "noext", "sub/b.png",
                             "sub/deeper/c.NEF", "photos.2009/d.jpg", ".hidden/e.jpg", "f.wmf", "g.ppm"}) {
        std::filesystem::create_directories((dir / name).parent_path());
        WriteFile(dir / name, "x");
    }
    std::filesystem::create_directory(dir / "folder.jpg");  // a folder with an image-like name
    const auto scan = [&](bool sub) {
        std::vector<std::string> entries;
        ScanFolder(dir.Path(), sub, output::codecs::ReaderTakes, entries);
        std::vector<std::string> names;
        // Strips the scanned folder and one separator so names are relative, for example
        // "sub/b.png".
        for (const std::string& e : entries) names.push_back(e.substr(dir.Path().string().size() + 1));
        // Sorting makes the comparison independent of the order in which the scan lists files.
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(scan(false), (std::vector<std::string>{"PICTURE.JPG", "a.jpg", "f.wmf", "g.ppm", "picture.tiff"}));
    EXPECT_EQ(scan(true), (std::vector<std::string>{"PICTURE.JPG", "a.jpg", "f.wmf", "g.ppm", "picture.tiff",
                                                    "sub/b.png", "sub/deeper/c.NEF"}));
    // A name with no dot yields an extension that ReaderTakes refuses, so a folder such as
    // folder.jpg is never taken for a picture.
    EXPECT_FALSE(output::codecs::ReaderTakes(LowerExtension("folder")));
}

TEST(FolderScan, LinkCyclesEndAndMissingFoldersGiveNothing) {
    TempDir dir;
    std::filesystem::create_directories(dir / "a");
    WriteFile(dir / "a/x.png", "x");
    // The link a/loop points back at the scanned root; the scan must still end and list x.png just
    // once.
    std::filesystem::create_directory_symlink(dir.Path(), dir / "a/loop");
    std::vector<std::string> entries;
    ScanFolder(dir.Path(), true, output::codecs::ReaderTakes, entries);
    EXPECT_EQ(entries.size(), 1u);
    // entries is not cleared between calls, so a size still of 1 shows that the missing folder
    // added nothing and did not throw.
    ScanFolder(dir / "missing", true, output::codecs::ReaderTakes, entries);
    EXPECT_EQ(entries.size(), 1u);
}

// Links to folders are never followed, wherever they lead; links to files are listed. The
// output folder is left out when it lies inside, but not when it is the scanned folder itself.
TEST(FolderScan, StaysInsideItsTreeAndLeavesOutTheSkippedFolder) {
    TempDir dir, elsewhere;
    for (const char* name : {"in/a.png", "in/sub/b.png", "in/out/old.png"}) {
        std::filesystem::create_directories((dir / name).parent_path());
        WriteFile(dir / name, "x");
    }
    WriteFile(elsewhere / "far.png", "x");
    std::filesystem::create_directory_symlink(elsewhere.Path(), dir / "in/outside");
    std::filesystem::create_directory_symlink(dir / "in/sub", dir / "in/inside");
    // A link to the file-system root is a folder link too, and must not be entered.
    std::filesystem::create_directory_symlink("/", dir / "in/root");
    // A link to a file is listed under the link's own name, linked.png, even though its target
    // lies outside the tree.
    std::filesystem::create_symlink(elsewhere / "far.png", dir / "in/linked.png");
    const auto scan = [&](const std::filesystem::path& folder, const std::filesystem::path& skipped) {
        std::vector<std::string> entries;
        ScanFolder(folder, true, output::codecs::ReaderTakes, entries, skipped);
        std::vector<std::string> names;
        for (const std::string& e : entries) names.push_back(e.substr(folder.string().size() + 1));
        std::sort(names.begin(), names.end());
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(scan(dir / "in", {}), (Names{"a.png", "linked.png", "out/old.png", "sub/b.png"}));
    // The skipped folder inside the tree drops out/old.png; the other entries are unaffected.
    EXPECT_EQ(scan(dir / "in", dir / "in/out"), (Names{"a.png", "linked.png", "sub/b.png"}));
    // Skipping the scanned folder itself does not empty the result.
    EXPECT_EQ(scan(dir / "in/out", dir / "in/out"), (Names{"old.png"}));
}

TEST(ListFile, RoundTripLineEndsAndErrors) {
    TempDir dir;
    // The empty entry is kept as an empty line, and every line, the last included, ends in CR LF.
    SaveListFile(dir / "l.mvsl", {"/a/b c.jpg", "", "/d.png"});
    EXPECT_EQ(testing_support::ReadFile(dir / "l.mvsl"), "/a/b c.jpg\r\n\r\n/d.png\r\n");
    EXPECT_EQ(LoadListFile(dir / "l.mvsl"), (std::vector<std::string>{"/a/b c.jpg", "", "/d.png"}));
    // Relative entries are taken from the list's folder, as the list is moved with its pictures.
    WriteFile(dir / "mixed.mvsl", "a\nb\rc\r\n\n../d");
    const std::string at = dir.Path().string() + "/";
    // LF, CR and CR LF each end a line, and a final line with no end is kept. An empty line stays
    // empty rather than becoming the list's folder.
    EXPECT_EQ(LoadListFile(dir / "mixed.mvsl"),
              (std::vector<std::string>{at + "a", at + "b", at + "c", "", at + "../d"}));
    // An empty list writes a zero-byte file, which reads back as no entries.
    SaveListFile(dir / "empty.mvsl", {});
    EXPECT_EQ(testing_support::ReadFile(dir / "empty.mvsl"), "");
    EXPECT_TRUE(LoadListFile(dir / "empty.mvsl").empty());
    // A missing file, a folder given in place of a file, and a save into a missing folder each
    // throw FileError.
    EXPECT_THROW(LoadListFile(dir / "missing.mvsl"), base::FileError);
    EXPECT_THROW(LoadListFile(dir.Path()), base::FileError);
    EXPECT_THROW(SaveListFile(dir / "no/such/folder.mvsl", {"a"}), base::FileError);
}
