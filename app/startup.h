#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace app {

// Fixes the configuration folder and the output folder of ProjectDir() for a program file at
// programPath: the configuration folder is the per-user data folder's Kelvane/Photerra (or
// the program's own folder when the program is called project1), the output folder is
// [Other] ImageDir of Config.ini when that names an existing folder, else the documents
// folder's Kelvane/Photerra; the value used is written back. A Config.ini that exists but
// cannot be used is left as it is: the notes returned say so, for the user.
std::vector<std::string> InitialiseFolders(const std::filesystem::path& programPath);
// The configuration folder InitialiseFolders chooses, with its trailing separator, without
// creating or writing anything.
std::string ConfigFolderFor(const std::filesystem::path& programPath);

// The folder of bundled data (Default preset, pictures): PHOTERRA_DATA_DIR when set, then the
// installed share folder beside the program, then the source tree's data folder.
std::filesystem::path BundledDataFolder(const std::filesystem::path& programPath);

// First start: copies the bundled Filters folder (the Default preset) into the configuration
// folder when that has none. Returns true when it copied.
bool InstallDefaultFilters(const std::filesystem::path& dataFolder, const std::filesystem::path& configFolder);

}  // namespace app
