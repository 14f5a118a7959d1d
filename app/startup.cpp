/*
 * Chooses and prepares the program's folders at start. The configuration folder is picked from the
 * program's file name and the output folder from Config.ini, and both are stored in ProjectDir().
 * BundledDataFolder finds the shipped data through a chain of candidates, and
 * InstallDefaultFilters copies its Filters folder into the configuration folder once.
 */
#include "app/startup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include "app/output_settings.h"
#include "base/ini_file.h"
#include "base/project_dir.h"
#include "base/settings_file_check.h"
#include "base/special_folders.h"

namespace app {
namespace {

const std::string kCompanyFolder = "/Kelvane/Photerra";

bool IsProject1(const std::filesystem::path& programPath) {
    std::string name = programPath.filename().string();
    // Lower-cased so that "Project1.EXE" also matches; the unsigned char parameter keeps tolower
    // defined for bytes above 127.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name == "project1" || name == "project1.exe";
}

}  // namespace

std::string ConfigFolderFor(const std::filesystem::path& programPath) {
    if (IsProject1(programPath)) return base::WithTrailingSeparator(programPath.parent_path().string());
    return base::WithTrailingSeparator(base::SpecialFolderPath(base::SpecialFolder::LocalAppData) + kCompanyFolder);
}

std::vector<std::string> InitialiseFolders(const std::filesystem::path& programPath) {
    base::TProjectDir& folders = base::ProjectDir();
    folders.SetConfigFolder(ConfigFolderFor(programPath));

    base::IniFile config(folders.ConfigFolder() + "Config.ini");
    // Set before the damage check, so ProjectDir() holds a usable output folder even when the
    // function returns early.
    folders.SetOutputFolder(StartupOutputFolder(config));
    // A damaged file is not touched at start-up: the user may still want to mend it.
    if (const std::string damage = base::DamagedIniReason(config.Path()); !damage.empty())
        return {base::UnreadableSettingsText(config.Path(), damage)};
    // The folder actually chosen is written back, so a stored folder that no longer exists is
    // replaced by the default.
    config.WriteString("Other", "ImageDir", folders.OutputFolder());
    return {};
}

std::filesystem::path BundledDataFolder(const std::filesystem::path& programPath) {
    // A variable that is set but empty is ignored, and the search moves on to the installed
    // folders.
    if (const char* overridden = std::getenv("PHOTERRA_DATA_DIR"); overridden && *overridden) return overridden;
    std::error_code error;
    const std::filesystem::path installed = programPath.parent_path() / ".." / "share" / "photerra";
    // A candidate counts only when it has a Filters subfolder. The folder beside the program is
    // normalised, so "/usr/bin/../share/photerra" becomes "/usr/share/photerra".
    if (std::filesystem::is_directory(installed / "Filters", error)) return installed.lexically_normal();
    if (std::filesystem::is_directory(std::filesystem::path(PHOTERRA_INSTALL_DATA_DIR) / "Filters", error))
        return PHOTERRA_INSTALL_DATA_DIR;
    return PHOTERRA_SOURCE_DATA_DIR;
}

bool InstallDefaultFilters(const std::filesystem::path& dataFolder, const std::filesystem::path& configFolder) {
    std::error_code error;
    const std::filesystem::path target = configFolder / "Filters";
    // Any existing entry called Filters stops the copy, even a plain file, so an existing Filters
    // is never overwritten.
    if (std::filesystem::exists(target, error)) return false;
    const std::filesystem::path source = dataFolder / "Filters";
    if (!std::filesystem::is_directory(source, error)) return false;
    std::filesystem::copy(source, target, std::filesystem::copy_options::recursive, error);
    return !error;
}

}  // namespace app
