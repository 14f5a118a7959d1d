/*
 * Checks how the output folder and the selected format row are read from and written to
 * Config.ini. Each case writes a fresh file through IniFile and compares the results with
 * temporary folders that do or do not exist.
 */
#include "app/output_settings.h"

#include <gtest/gtest.h>

#include "base/text_convert.h"
#include "test_support.h"

using testing_support::TempDir;

// The folder a run writes to when nothing overrides it: the held folder only while both it
// and the last run's folder exist.
TEST(OutputSettings, NextRunOutputFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir / "held");
    std::filesystem::create_directories(dir / "last");
    // The "gone" folder is never created, so it stands for a stored path that no longer exists.
    const std::string held = (dir / "held").string(), last = (dir / "last").string(), gone = (dir / "gone").string();
    struct Case {
        std::string lastRun, other;  // "" = key absent
        bool keepsHeld;
    };
    // The held folder survives only when Config's ImageDir is an existing folder and Other's
    // ImageDir is the existing held one; "0", a missing path or an absent key falls back to the
    // default.
    for (const Case& c :
         {Case{last, held, true}, Case{held, held, true}, Case{"", held, false}, Case{gone, held, false},
          Case{"0", held, false}, Case{last, gone, false}, Case{last, "", false}}) {
        // The file is deleted for each case so that keys from the previous case cannot leak into
        // this one.
        std::filesystem::remove(dir / "Config.ini");
        base::IniFile config(dir / "Config.ini");
        if (!c.lastRun.empty()) config.WriteString("Config", "ImageDir", c.lastRun);
        if (!c.other.empty()) config.WriteString("Other", "ImageDir", c.other);
        EXPECT_EQ(app::NextRunOutputFolder(config), c.keepsHeld ? held : app::DefaultOutputFolder())
            << c.lastRun << " | " << c.other;
        // Whether the last run's folder exists depends only on Config's ImageDir.
        EXPECT_EQ(app::LastRunFolderExists(config), c.lastRun == last || c.lastRun == held) << c.lastRun;
    }
}

TEST(OutputSettings, FormatRowIsStoredAndReadBack) {
    TempDir dir;
    base::IniFile config(dir / "Config.ini");
    EXPECT_EQ(app::StoredFormatRow(config), 0) << "no file";
    config.WriteString("Config", "Other", "kept");
    app::StoreFormatRow(config, 7, std::nullopt);
    EXPECT_EQ(app::StoredFormatRow(config), 7);
    // With no folder passed, StoreFormatRow writes only the row and adds no ImageDir key.
    EXPECT_FALSE(config.ValueExists("Config", "ImageDir"));
    app::StoreFormatRow(config, -1, "/out/");
    EXPECT_EQ(app::StoredFormatRow(config), -1) << "no selection is stored as it is";
    EXPECT_EQ(config.ReadString("Config", "ImageDir", ""), "/out/");
    EXPECT_EQ(config.ReadString("Config", "Other", ""), "kept");
    config.WriteString("Config", "Format", "seven");
    EXPECT_THROW(app::StoredFormatRow(config), base::ConvertError);
}
