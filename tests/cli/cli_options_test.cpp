/*
 * Tests cli::ParseArguments, which turns the command line into a CliOptions whose optional fields
 * stay empty unless given and throws UsageError naming the fault. It also tests FormatRowFromText,
 * which maps a row number or an extension code to a format row.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

using namespace cli;

namespace {

using Args = std::vector<std::string>;

TEST(CliOptions, OverridesAndInputs) {
    // Values come both as a separate word and after '='. -j may carry its count attached, a
    // negative number after --start is taken as its value, and "--" makes the next word an input
    // even though it starts with dashes.
    const CliOptions o = ParseArguments(
        {"--config", "c",   "--preset=Night", "--out", "o",       "--format", "PNG",          "--policy", "skip",
         "--rename", "img", "--digits",       "3",     "--start", "-4",       "--subfolders", "-j3",      "a.jpg",
         "folder",   "--",  "--odd-name.png"});
    EXPECT_EQ(o.config, "c");
    EXPECT_EQ(o.preset, "Night");
    EXPECT_EQ(o.out, "o");
    // "PNG" is a code, not a number, and maps to row 3.
    EXPECT_EQ(o.formatRow, 3);
    EXPECT_EQ(o.policy, app::ExistingFilePolicy::Skip);
    EXPECT_EQ(o.rename, "img");
    EXPECT_EQ(o.digits, 3);
    EXPECT_EQ(o.start, -4);
    EXPECT_TRUE(o.subfolders);
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.inputs, (Args{"a.jpg", "folder", "--odd-name.png"}));

    const CliOptions bare = ParseArguments({"-j", "1", "x.png"});
    EXPECT_EQ(bare.jobs, 1);
    // Options that are not given stay unset, so each one reads as false here.
    EXPECT_FALSE(bare.formatRow || bare.policy || bare.rename || bare.config || bare.upright || bare.keepDates ||
                 bare.colourProfiles || bare.metadata);
    const CliOptions photo = ParseArguments({"--upright=no", "--keep-dates", "x.png"});
    // --upright=no sets the option to false, which differs from leaving it unset.
    EXPECT_EQ(photo.upright, false);
    EXPECT_TRUE(photo.keepDates);
    EXPECT_EQ(ParseArguments({"--upright", "yes", "x.png"}).upright, true);
    EXPECT_EQ(ParseArguments({"--icc", "srgb", "x.png"}).colourProfiles, app::ColourProfiles::ConvertToSrgb);
    EXPECT_EQ(ParseArguments({"--icc=keep", "x.png"}).colourProfiles, app::ColourProfiles::Keep);
    EXPECT_EQ(ParseArguments({"--metadata", "keep-no-location", "x.png"}).metadata,
              app::MetadataUse::KeepWithoutLocation);
    EXPECT_EQ(ParseArguments({"--metadata=remove", "x.png"}).metadata, app::MetadataUse::Remove);
    // These actions need no input, whereas an empty command line is a usage error.
    EXPECT_TRUE(ParseArguments({"--help"}).help);
    EXPECT_TRUE(ParseArguments({"--version"}).version);
    EXPECT_TRUE(ParseArguments({"--list-formats"}).listFormats);
    EXPECT_TRUE(ParseArguments({"--config", "c", "--list-presets"}).listPresets);
    const CliOptions batch = ParseArguments({"--log", "json", "--keep-tree", "--plan", "x.png"});
    EXPECT_TRUE(batch.jsonLog && batch.keepTree && batch.plan);
    EXPECT_TRUE(ParseArguments({"--verbose", "x.png"}).verbose);
    // Any --log value other than json leaves jsonLog false.
    EXPECT_FALSE(ParseArguments({"--log=tab", "x.png"}).jsonLog);
}

TEST(CliOptions, FormatByRowOrFirstRowOfItsCode) {
    EXPECT_EQ(FormatRowFromText("0"), 0);
    EXPECT_EQ(FormatRowFromText("17"), 17);
    // Codes match in any case; a number is taken as the row itself, up to 21.
    EXPECT_EQ(FormatRowFromText("jpg"), 1);
    EXPECT_EQ(FormatRowFromText("bmp"), 2);  // rows 2 and 9 share the code
    EXPECT_EQ(FormatRowFromText("J2K"), 16);
    EXPECT_EQ(FormatRowFromText("tif"), 7);
    EXPECT_EQ(FormatRowFromText("webp"), 18);
    EXPECT_EQ(FormatRowFromText("AVIF"), 19);
    EXPECT_EQ(FormatRowFromText("heic"), 20);
    EXPECT_EQ(FormatRowFromText("jxl"), 21);
    EXPECT_EQ(FormatRowFromText("21"), 21);
    // A list: the first row, then the others in order; row 0 may stand beside a row whose
    // extension some sources have.
    const CliOptions list = ParseArguments({"--format", "jpg,3,0,TIF", "a"});
    // The first item goes to formatRow and the rest, with codes turned into rows, go to
    // moreFormatRows, so TIF becomes 7.
    EXPECT_EQ(list.formatRow, 1);
    EXPECT_EQ(list.moreFormatRows, (std::vector<int>{3, 0, 7}));
}

TEST(CliOptions, UsageErrors) {
    struct Case {
        Args args;
        std::string says;
    };
    // Each message need only contain the given words: an allowed range or set of values, the
    // offending text in quotes, or that a flag takes no value.
    for (const Case& c : {Case{{}, "no input"},
                          Case{{"--out"}, "--out needs a value"},
                          Case{{"--format", "22", "a"}, "from 0 to 21"},
                          Case{{"--format", "bpg", "a"}, "\"bpg\""},
                          Case{{"--format", "png2", "a"}, "\"png2\""},
                          Case{{"--policy", "never", "a"}, "ask, overwrite"},
                          Case{{"--digits", "6", "a"}, "from 1 to 5"},
                          Case{{"--digits", "2x", "a"}, "\"2x\""},
                          Case{{"-j", "0", "a"}, "-j needs"},
                          Case{{"-jx", "a"}, "\"x\""},
                          Case{{"--start", "", "a"}, "--start"},
                          Case{{"--upright", "on", "a"}, "yes or no, not \"on\""},
                          Case{{"--subfolders=1", "a"}, "takes no value"},
                          Case{{"--version=2"}, "takes no value"},
                          Case{{"--verbose=1", "a"}, "takes no value"},
                          Case{{"--log", "xml", "a"}, "tab or json"},
                          Case{{"--plan=1", "a"}, "takes no value"},
                          Case{{"--format", "jpg,,png", "a"}, "an empty item"},
                          Case{{"--format", "png,", "a"}, "an empty item"},
                          Case{{"--format", "jpg,bpg", "a"}, "\"bpg\""},
                          Case{{"--format", "png,PNG", "a"}, "\"PNG\" writes .png"},
                          Case{{"--format", "2,9", "a"}, "writes .bmp"},
                          Case{{"--estimate", "a"}, "goes with --plan"},
                          Case{{"--icc", "adobe", "a"}, "keep or srgb, not \"adobe\""},
                          Case{{"--metadata", "all", "a"}, "remove, keep or keep-no-location"}}) {
        // Parsing is expected to throw, and an accepted line counts as a failure. A list may not
        // repeat an extension, as png with PNG or rows 2 and 9, and --estimate is refused without
        // --plan.
        try {
            ParseArguments(c.args);
            ADD_FAILURE() << c.says << ": accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

}  // namespace
