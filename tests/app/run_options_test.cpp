/*
 * Checks that LoadRunOptions and StoreRunOptions map the run options to Config.ini keys. Defaults
 * apply with no file, storing rewrites existing keys in place and appends new ones, and
 * out-of-range numbers are clamped. A value that is not a number fails the whole load with the
 * ConvertError message.
 */
#include "app/run_options.h"

#include <gtest/gtest.h>

#include "base/ini_file.h"
#include "base/text_convert.h"
#include "test_support.h"

using app::ExistingFilePolicy;
using app::RunOptions;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(RunOptions, DefaultsWithoutConfigIni) {
    TempDir dir;
    const RunOptions options = app::LoadRunOptions(dir / "Config.ini");
    EXPECT_FALSE(options.includeSubfolders);
    EXPECT_EQ(options.existingFilePolicy, ExistingFilePolicy::Prompt);
    EXPECT_FALSE(options.renameSeries);
    // With no file, the rename text is "0" and the start number 0, the same values as
    // RenameExample's fresh-config case.
    EXPECT_EQ(options.renameText, "0");
    EXPECT_EQ(options.numberWidthIndex, 0);
    EXPECT_EQ(options.startNumber, 0);
}

TEST(RunOptions, StoreWritesItsKeysAndKeepsTheRestOfTheFile) {
    TempDir dir;
    WriteFile(dir / "Config.ini", "[Other]\nImageDir=/pics/\n[Config]\nFormat=3\nSaveIndex=0\n");
    RunOptions options;
    options.includeSubfolders = true;
    options.existingFilePolicy = ExistingFilePolicy::Skip;
    options.renameSeries = true;
    options.renameText = "Trip";
    options.numberWidthIndex = 2;
    options.startNumber = 7;
    options.keepFolderTree = true;
    app::StoreRunOptions(dir / "Config.ini", options);
    // SaveIndex keeps its place and now holds 2 for Skip; the keys that were missing are appended
    // after it in a fixed order, and Format and [Other] stay untouched.
    EXPECT_EQ(ReadFile(dir / "Config.ini"),
              "[Other]\nImageDir=/pics/\n[Config]\nFormat=3\nSaveIndex=2\nIncludeSub=1\nRenameIndex=1\n"
              "RenameStr=Trip\nRenameNumCount=2\nRenameNumStart=7\nKeepTree=1\n");
    EXPECT_EQ(app::LoadRunOptions(dir / "Config.ini"), options);
}

TEST(RunOptions, OutOfRangeValuesAreBroughtToSafeOnes) {
    TempDir dir;
    // A policy of 7 must not mean "write over existing files without asking", and a width
    // index of a million must not build a million-digit name.
    WriteFile(dir / "Config.ini", "[Config]\nSaveIndex=7\nRenameNumCount=1000000\nRenameIndex=2\n");
    const RunOptions options = app::LoadRunOptions(dir / "Config.ini");
    EXPECT_EQ(options.existingFilePolicy, ExistingFilePolicy::Prompt);
    EXPECT_EQ(options.numberWidthIndex, 4);
    EXPECT_FALSE(options.renameSeries);
    WriteFile(dir / "Config.ini", "[Config]\nRenameNumCount=-3\n");
    // A negative width index is raised to 0.
    EXPECT_EQ(app::LoadRunOptions(dir / "Config.ini").numberWidthIndex, 0);
}

TEST(RunOptions, ANonNumberIsRefusedWithTheConversionMessage) {
    TempDir dir;
    // IncludeSub is valid, but the bad RenameNumStart still fails the whole load, and the message
    // quotes the raw text.
    WriteFile(dir / "Config.ini", "[Config]\nIncludeSub=1\nRenameNumStart=12a\n");
    try {
        app::LoadRunOptions(dir / "Config.ini");
        FAIL() << "no error";
    } catch (const base::ConvertError& error) {
        EXPECT_STREQ(error.what(), "'12a' is not a valid integer value");
    }
}
