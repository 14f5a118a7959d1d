#include "base/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support.h"

using base::IniFile;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(IniFile, ReadsCaseInsensitivelyWithDefaults) {
    TempDir dir;
    WriteFile(dir / "a.ini",
              "; comment\n[Config]\nName = value one \r\nCount=12\nBad=x1\n[Other]\nImageDir=\"/tmp/q\"\n");
    const IniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.ReadString("config", "NAME", "d"), "value one");
    EXPECT_EQ(ini.ReadString("Other", "ImageDir", "d"), "/tmp/q");
    EXPECT_EQ(ini.ReadInteger("CONFIG", "count", 0), 12);
    EXPECT_EQ(ini.ReadInteger("Config", "Bad", 7), 7) << "a non-number reads as the default";
    EXPECT_EQ(ini.ReadString("Config", "Missing", "0"), "0");
    EXPECT_EQ(ini.ReadString("Nowhere", "Name", "0"), "0");
    EXPECT_EQ(IniFile(dir / "none.ini").ReadString("Config", "Name", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadSection("Config"), (std::vector<std::string>{"Name", "Count", "Bad"}));
}

TEST(IniFile, WritesInPlaceKeepingOtherLines) {
    TempDir dir;
    WriteFile(dir / "a.ini", "; keep me\n[A]\nx=1\n\ny=2\n[B]\nz=3\n");
    IniFile ini(dir / "a.ini");
    ini.WriteString("a", "X", "10");   // existing key: replaced where it stands, name as written
    ini.WriteString("A", "new", "n");  // missing key: after the section's last entry
    ini.WriteString("C", "k", "v");    // missing section: at the end
    ini.WriteInteger("B", "z", -4);
    EXPECT_EQ(ReadFile(dir / "a.ini"), "; keep me\n[A]\nX=10\n\ny=2\nnew=n\n[B]\nz=-4\n[C]\nk=v\n");
    ini.DeleteKey("A", "y");
    ini.EraseSection("b");
    EXPECT_EQ(ReadFile(dir / "a.ini"), "; keep me\n[A]\nX=10\n\nnew=n\n[C]\nk=v\n");
}

TEST(IniFile, BadFilesGiveDefaultsOrAClearError) {
    TempDir dir;
    std::string garbage;
    for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    WriteFile(dir / "garbage.ini", garbage);
    WriteFile(dir / "truncated.ini", "[Conf");
    WriteFile(dir / "truncated2.ini", "[Config]\nName=va");
    EXPECT_EQ(IniFile(dir / "garbage.ini").ReadString("Config", "Name", "0"), "0");
    EXPECT_EQ(IniFile(dir / "truncated.ini").ReadString("Config", "Name", "0"), "0");
    EXPECT_EQ(IniFile(dir / "truncated2.ini").ReadString("Config", "Name", "0"), "va");
    // A folder where the file should be: unreadable, so defaults; unwritable, so a clear error.
    std::filesystem::create_directory(dir / "folder.ini");
    IniFile folder(dir / "folder.ini");
    EXPECT_EQ(folder.ReadInteger("Config", "N", 3), 3);
    EXPECT_THROW(folder.WriteString("Config", "N", "1"), base::FileError);
    if (::geteuid() != 0) {
        WriteFile(dir / "locked.ini", "[Config]\nN=5\n");
        ::chmod((dir / "locked.ini").c_str(), 0);
        EXPECT_EQ(IniFile(dir / "locked.ini").ReadInteger("Config", "N", 3), 3);
    }
}

TEST(IniFile, WriteLeavesNoTemporaryBehind) {
    TempDir dir;
    IniFile ini(dir / "c.ini");
    ini.WriteString("S", "k", "v");
    ini.WriteString("S", "k", "w");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    EXPECT_EQ(ini.ReadString("s", "K", ""), "w");
}

TEST(IniFile, WritesManyKeysInOneRewrite) {
    TempDir dir;
    WriteFile(dir / "a.ini", "[A]\nb=1\nB=dup\n; note\n\n[C]\nk=v\n");
    IniFile ini(dir / "a.ini");
    // The first of duplicate keys is the one updated; new keys follow the last entry, a key
    // given twice lands once with its last value, and a missing section is appended.
    ini.WriteStrings("a", {{"B", "2"}, {"n", "x"}, {"m", "y"}, {"N", "z"}});
    ini.WriteStrings("D", {{"p", "1"}, {"q", "2"}});
    EXPECT_EQ(ReadFile(dir / "a.ini"), "[A]\nB=2\nB=dup\nN=z\nm=y\n; note\n\n[C]\nk=v\n[D]\np=1\nq=2\n");
    EXPECT_EQ(ini.ReadSectionValues("a"),
              (std::vector<std::pair<std::string, std::string>>{{"B", "2"}, {"B", "dup"}, {"N", "z"}, {"m", "y"}}));
    EXPECT_TRUE(ini.ReadSectionValues("none").empty());
}

// Reads trim blanks and drop enclosing quotes; a write must protect a value from both, or a
// rename text such as "Holiday " comes back as "Holiday".
TEST(IniFile, EveryWrittenValueReadsBackAsWritten) {
    TempDir dir;
    IniFile ini(dir / "v.ini");
    for (const std::string& value :
         std::vector<std::string>{"Holiday ", "  padded  ", "\"quoted\"", "'single'", "\"", "a \"b\" c", "\t", "",
                                  "\"\"", "\"open", "tab\tinside", std::string("nul\0", 4)}) {
        ini.WriteString("Rename", "RenameStr", value);
        EXPECT_EQ(ini.ReadString("Rename", "RenameStr", "default"), value) << '[' << value << ']';
        EXPECT_EQ(ini.ReadSectionValues("Rename").front().second, value) << '[' << value << ']';
    }
    ini.WriteString("Rename", "RenameStr", "plain");
    EXPECT_EQ(ReadFile(dir / "v.ini"), "[Rename]\nRenameStr=plain\n") << "ordinary values are stored bare";
}
