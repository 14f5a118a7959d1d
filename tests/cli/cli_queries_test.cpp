#include "cli/cli_queries.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/version.h"
#include "run_program.h"
#include "test_support.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using Names = std::vector<std::string>;

TEST(PresetNames, BothFoldersEachNameOnceOnlyFilterFiles) {
    TempDir dir;
    std::filesystem::create_directories(dir / "config/Filters/Folder.filter");
    std::filesystem::create_directories(dir / "data/Filters");
    for (const char* file :
         {"config/Filters/Night.filter", "config/Filters/Night.Config", "config/Filters/Day.filter",
          "config/Filters/notes.txt", "config/Filters/Upper.FILTER", "config/Filters/Two words.filter",
          "data/Filters/Default.filter", "data/Filters/Day.filter"})
        WriteFile(dir / file, "");
    EXPECT_EQ(cli::PresetNames(dir / "config", dir / "data"), (Names{"Day", "Default", "Night", "Two words"}));
    EXPECT_EQ(cli::PresetNames(dir / "missing", dir / "data"), (Names{"Day", "Default"}));
    EXPECT_EQ(cli::PresetNames(dir / "missing", dir / "missing"), Names{});
}

// The questions are answered without an input and leave the configuration folder as it was,
// even when it does not exist yet.
TEST(CliQuestions, AnsweredWithoutInputWritingNothing) {
    TempDir dir;
    const std::string config = (dir / "config").string();

    const Outcome version = RunProgram({"--version"}, dir.Path());
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out.rfind("photerra-cli (Kelvane Photerra) ", 0), 0u) << version.out;
    EXPECT_NE(version.out.find(app::kProgramVersion), std::string::npos) << version.out;

    const Outcome bundled = RunProgram({"--list-presets", "--config", config}, dir.Path());
    EXPECT_EQ(bundled.status, 0) << bundled.err;
    EXPECT_EQ(bundled.out, "Default\n");  // the bundled data of the source tree
    EXPECT_FALSE(std::filesystem::exists(config));

    std::filesystem::create_directories(dir / "config/Filters");
    WriteFile(dir / "config/Filters/Night.filter", "");
    const Outcome own = RunProgram({"--config", config, "--list-presets"}, dir.Path());
    EXPECT_EQ(own.out, "Default\nNight\n");
}

}  // namespace
