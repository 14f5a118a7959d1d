/*
 * Tests NaturalLess, the name comparison used for ordering: digit runs compare by value, and
 * letters compare without case. It checks worked pairs in both directions, then checks
 * transitivity over every triple of an awkward name set, because a sort needs a strict weak order.
 * The last test checks that a folder scan lists files, then subfolders, in this order.
 */
#include "imagelist/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imagelist/folder_scan.h"
#include "test_support.h"

namespace imagelist {
namespace {

using testing_support::TempDir;

TEST(NaturalOrder, NumbersByValueLettersWithoutCase) {
    struct Case {
        const char* before;
        const char* after;
    };
    // Numbers compare by value, even 20-digit ones past 64 bits, digits come before letters, and a
    // prefix comes first. Zeros and case only break ties after the rest, so img02 precedes img2
    // and A precedes a, yet img2 precedes img02x.
    for (const Case& c : {Case{"img2", "img10"}, Case{"img9.jpg", "img10.jpg"}, Case{"a", "B"}, Case{"B", "c"},
                          Case{"img2", "img02x"}, Case{"x1y2", "x1y10"}, Case{"2", "a"}, Case{"", "a"},
                          Case{"photo", "photo1"}, Case{"99999999999999999999", "100000000000000000000"},
                          Case{"img02", "img2"}, Case{"A", "a"}, Case{"a b", "a1"}}) {
        EXPECT_TRUE(NaturalLess(c.before, c.after)) << c.before << " < " << c.after;
        EXPECT_FALSE(NaturalLess(c.after, c.before)) << c.after << " < " << c.before;
    }
    // Irreflexive: equal names are never less than each other.
    EXPECT_FALSE(NaturalLess("img2", "img2"));
}

// A sort must see a strict weak order, or it may read out of bounds: every triple of a set of
// names that differ only in case, zeros and digits is checked for transitivity.
TEST(NaturalOrder, IsAStrictWeakOrder) {
    // Names chosen so that case, leading zeros, spaces, dots and the empty name all meet in one
    // set.
    const std::vector<std::string> names{"a",   "A",   "a0", "a00", "a1", "a01", "A1", "a10", "a2",
                                         "a 1", "a.1", "1",  "01",  "10", "",    "b",  "B2",  "a1b"};
    for (const std::string& x : names) {
        EXPECT_FALSE(NaturalLess(x, x)) << x;
        for (const std::string& y : names)
            for (const std::string& z : names)
                if (NaturalLess(x, y) && NaturalLess(y, z)) {
                    EXPECT_TRUE(NaturalLess(x, z)) << x << ' ' << y << ' ' << z;
                }
    }
}

// Files come first in natural order (IMG1, img2, img10, img100), then subfolder contents, with
// sub3 before sub20.
TEST(NaturalOrder, FolderScanListsFilesAndSubfoldersInReadingOrder) {
    TempDir dir;
    for (const char* name : {"img10.png", "img2.png", "IMG1.png", "sub3/a.png", "sub20/b.png", "img100.png"}) {
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << "x";
    }
    std::vector<std::string> entries;
    // The predicate takes only lower-case ".png", which suffices here because every file is named
    // .png.
    ScanFolder(
        dir.Path(), true, [](std::string_view extension) { return extension == ".png"; }, entries);
    std::vector<std::string> names;
    for (const std::string& e : entries) names.push_back(e.substr(dir.Path().string().size() + 1));
    EXPECT_EQ(names, (std::vector<std::string>{"IMG1.png", "img2.png", "img10.png", "img100.png", "sub3/a.png",
                                               "sub20/b.png"}));
}

}  // namespace
}  // namespace imagelist
