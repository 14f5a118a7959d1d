/*
 * Builds the text that the query options print without running a batch: the version line, the
 * format table and the preset names. The format table has one row of four cells per codec summary,
 * with the first three columns padded to their widest cell. The preset names come from scanning
 * two Filters folders, then merging, sorting and deduplicating them.
 */
#include "cli/cli_queries.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "app/version.h"
#include "output/codecs/codec_registry.h"
#include "output/format_catalogue.h"

namespace cli {
namespace {

// Appends the stem of each regular ".filter" file directly inside folder/Filters; subfolders are
// not entered. Any error, whether opening the folder, stepping on or checking an entry, ends the
// scan and keeps the names found so far.
void AddPresetNames(const std::filesystem::path& folder, std::vector<std::string>& names) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder / "Filters", error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& path = it->path();
        // The name a preset is loaded by is the file name before ".filter", in this case.
        if (path.extension() == ".filter" && it->is_regular_file(error)) names.push_back(path.stem().string());
    }
}

// Joins the words with single spaces, so {"jpg", "jpeg"} gives "jpg jpeg"; an empty list gives
// "-".
std::string Joined(const std::vector<std::string_view>& words) {
    std::string text;
    for (std::string_view word : words) text += (text.empty() ? "" : " ") + std::string(word);
    return text.empty() ? "-" : text;
}

}  // namespace

std::string FormatListText() {
    using Line = std::array<std::string, 4>;
    std::vector<Line> lines{{"Format", "Read", "Write", "--format"}};
    for (const output::codecs::FormatSummary& format : output::codecs::FormatSummaries()) {
        std::string rows;
        for (int row : format.catalogueRows)
            rows += (rows.empty() ? "" : ", ") + std::to_string(row) + " " + output::WrittenExtension(row);
        lines.push_back(
            {std::string(format.name), Joined(format.read), Joined(format.written), rows.empty() ? "-" : rows});
    }
    // Only the first three columns are padded, so the last cell ends its line with no trailing
    // blanks. With a column width of 6, the cell "Read" gets 6 - 4 + 2 = 4 blanks.
    std::array<std::size_t, 3> widths{};
    for (const Line& line : lines)
        for (std::size_t column = 0; column < widths.size(); ++column)
            widths[column] = std::max(widths[column], line[column].size());
    std::string text;
    for (const Line& line : lines) {
        for (std::size_t column = 0; column < widths.size(); ++column)
            text += line[column] + std::string(widths[column] - line[column].size() + 2, ' ');
        text += line.back() + '\n';
    }
    return text;
}

std::string VersionText() { return std::string("photerra-cli (") + app::kProgramName + ") " + app::kProgramVersion; }

std::vector<std::string> PresetNames(const std::filesystem::path& configFolder,
                                     const std::filesystem::path& dataFolder) {
    std::vector<std::string> names;
    AddPresetNames(configFolder, names);
    AddPresetNames(dataFolder, names);
    // The names must be sorted before unique runs, because unique drops only adjacent repeats; a
    // name found in both folders then appears once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace cli
