#include "cli/cli_queries.h"

#include <algorithm>
#include <system_error>

#include "app/version.h"

namespace cli {
namespace {

void AddPresetNames(const std::filesystem::path& folder, std::vector<std::string>& names) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder / "Filters", error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& path = it->path();
        // The name a preset is loaded by is the file name before ".filter", in this case.
        if (path.extension() == ".filter" && it->is_regular_file(error)) names.push_back(path.stem().string());
    }
}

}  // namespace

std::string VersionText() { return std::string("photerra-cli (") + app::kProgramName + ") " + app::kProgramVersion; }

std::vector<std::string> PresetNames(const std::filesystem::path& configFolder,
                                     const std::filesystem::path& dataFolder) {
    std::vector<std::string> names;
    AddPresetNames(configFolder, names);
    AddPresetNames(dataFolder, names);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace cli
