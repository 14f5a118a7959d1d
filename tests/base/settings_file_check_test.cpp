#include "base/settings_file_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/startup.h"
#include "base/ini_file.h"
#include "base/project_dir.h"
#include "test_support.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;

// What makes an INI file unusable, and what does not: a missing or empty file gives the
// defaults, a hand-made file with sections is read as it is.
TEST(SettingsFileCheck, DamagedIniReasons) {
    struct Case {
        std::string content;
        const char* reason;  // empty: usable
    };
    const Case cases[] = {{"", ""},
                          {"\n\n", ""},
                          {"[Config]\nFormat=3\n", ""},
                          {"; note\n[A]\n", ""},
                          {"[Config]\nFormat=3\nSaveIn", "ends in the middle of a line"},
                          {"[Conf", "holds no settings"},
                          {"Format=3\n", "holds no settings"},
                          {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18), "holds no settings"}};
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "Config.ini", c.content);
        const std::string reason = base::DamagedIniReason(dir / "Config.ini");
        EXPECT_EQ(reason.empty(), std::string(c.reason).empty()) << c.content;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.content;
    }
    TempDir dir;
    EXPECT_EQ(base::DamagedIniReason(dir / "missing.ini"), "");
    fs::create_directory(dir / "folder.ini");
    EXPECT_EQ(base::DamagedIniReason(dir / "folder.ini"), "it is a folder");
    EXPECT_EQ(base::UnreadableReason(dir / "folder.ini"), "it is a folder");
    if (::geteuid() != 0) {
        WriteFile(dir / "locked.ini", "[A]\nk=1\n");
        fs::permissions(dir / "locked.ini", fs::perms::none);
        EXPECT_EQ(base::UnreadableReason(dir / "locked.ini"), "Permission denied");
        // A rewrite would keep the lines it read: none, so it must not happen.
        EXPECT_THROW(base::IniFile(dir / "locked.ini").WriteString("A", "k", "2"), base::FileError);
        fs::permissions(dir / "locked.ini", fs::perms::owner_all);
        EXPECT_EQ(ReadFile(dir / "locked.ini"), "[A]\nk=1\n");
    }
}

// Start-up writes the output folder back into a Config.ini it could read, and leaves one it
// could not use as it is, with a note for the user that names it.
TEST(SettingsFileCheck, StartUpLeavesADamagedConfigIniAlone) {
    TempDir dir;
    const fs::path ini = dir / "Config.ini";
    for (const char* content : {"[Other]\nImageDir=/nowhere\n[Config]\nFormat=3\nSaveIn", "\x01\x02garbage"}) {
        WriteFile(ini, content);
        const std::vector<std::string> notes = app::InitialiseFolders(dir / "project1");
        ASSERT_EQ(notes.size(), 1u) << content;
        EXPECT_NE(notes[0].find(ini.string()), std::string::npos) << notes[0];
        EXPECT_EQ(ReadFile(ini), content);
    }
    WriteFile(ini, "[Config]\nFormat=3\n");
    EXPECT_TRUE(app::InitialiseFolders(dir / "project1").empty());
    EXPECT_EQ(base::IniFile(ini).ReadString("Other", "ImageDir", ""), base::ProjectDir().OutputFolder());
    base::DestroyProjectDir();
}

}  // namespace
