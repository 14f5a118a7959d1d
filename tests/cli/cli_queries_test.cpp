#include "cli/cli_queries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "app/version.h"
#include "output/format_catalogue.h"
#include "run_program.h"
#include "test_support.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using Names = std::vector<std::string>;

// The fields of a line, set apart by runs of two or more blanks.
Names Fields(const std::string& line) {
    Names fields;
    std::size_t start = 0;
    for (std::size_t gap; (gap = line.find("  ", start)) != std::string::npos;) {
        fields.push_back(line.substr(start, gap - start));
        start = line.find_first_not_of(' ', gap);
        if (start == std::string::npos) return fields;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// Split as the desktop entry's generator and the completion split it: at runs of two or more
// blanks. Every line has four fields, and every catalogue row but 0 is named by one format.
TEST(FormatList, FourColumnsEveryCatalogueRowOnce) {
    std::istringstream text(cli::FormatListText());
    std::map<std::string, std::vector<std::string>> formats;
    std::map<int, int> rows;
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line.rfind("Format  ", 0), 0u) << line;
    while (std::getline(text, line)) {
        const Names fields = Fields(line);
        ASSERT_EQ(fields.size(), 4u) << line;
        formats[fields[0]] = fields;
        if (fields[3] == "-") continue;
        // "2 bmp, 9 bmp": each row number with the extension it writes.
        std::istringstream named(fields[3]);
        for (std::string entry; std::getline(named >> std::ws, entry, ',');) {
            std::istringstream parts(entry);
            int number = -1;
            std::string extension;
            ASSERT_TRUE(parts >> number >> extension) << line;
            ++rows[number];
            EXPECT_EQ(extension, output::WrittenExtension(number)) << line;
        }
    }
    for (int row = 1; row < static_cast<int>(output::kFormatRows.size()); ++row) EXPECT_EQ(rows[row], 1) << row;
    EXPECT_EQ(rows.count(0), 0u);

    using Fields = std::vector<std::string>;
    EXPECT_EQ(formats["JPEG"], (Fields{"JPEG", "jpg jpeg jpe jif", "jpg jpeg jpe jif", "1 jpg"}));
    EXPECT_EQ(formats["Windows bitmap"][3], "2 bmp, 9 bmp");
    EXPECT_EQ(formats["PDF"], (Fields{"PDF", "-", "pdf", "6 pdf"}));
    EXPECT_EQ(formats["DICOM"], (Fields{"DICOM", "dcm dic dicom", "-", "-"}));
}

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
