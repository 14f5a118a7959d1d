/*
 * Reads and writes the output folder and format row kept in Config.ini. A stored folder is used
 * only while it names an existing directory; otherwise the default under the documents folder
 * takes its place.
 */
#include "app/output_settings.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "base/special_folders.h"
#include "base/text_convert.h"

namespace app {
namespace {

bool IsFolder(const std::string& path) {
    std::error_code error;
    // The error_code overload turns a missing or unreadable path into false instead of throwing.
    return std::filesystem::is_directory(path, error);
}

}  // namespace

std::string DefaultOutputFolder() {
    return base::SpecialFolderPath(base::SpecialFolder::Personal) + "/Kelvane/Photerra";
}

std::string StartupOutputFolder(const base::IniFile& config) {
    // An absent key reads as "0", which is checked as a relative path like any other text.
    const std::string stored = config.ReadString("Other", "ImageDir", "0");
    return IsFolder(stored) ? stored : DefaultOutputFolder();
}

bool LastRunFolderExists(const base::IniFile& config) { return IsFolder(config.ReadString("Config", "ImageDir", "0")); }

std::string NextRunOutputFolder(const base::IniFile& config) {
    return LastRunFolderExists(config) ? StartupOutputFolder(config) : DefaultOutputFolder();
}

int StoredFormatRow(const base::IniFile& config) { return base::StrToInt(config.ReadString("Config", "Format", "0")); }

void StoreFormatRow(base::IniFile& config, int row, const std::optional<std::string>& runFolder) {
    // Format is always written; ImageDir joins the same WriteStrings call only when a run folder
    // is given.
    std::vector<std::pair<std::string, std::string>> keys{{"Format", std::to_string(row)}};
    if (runFolder) keys.emplace_back("ImageDir", *runFolder);
    config.WriteStrings("Config", keys);
}

}  // namespace app
