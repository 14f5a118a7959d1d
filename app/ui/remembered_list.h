#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace app {

// The image list kept from one run of the program to the next: ImageList.mvsl in the
// configuration folder, written when the main window closes and read when it opens, unless
// RememberList=0 in section [Config] of Config.ini (the Options dialog's switch).

// On unless the key says 0; a Config.ini written before the switch existed keeps the list.
bool RememberListOption(const std::filesystem::path& configIni);
// Throws base::FileError when Config.ini cannot be written.
void StoreRememberListOption(const std::filesystem::path& configIni, bool remember);

// The list kept last time; empty when there is none or it cannot be read.
std::vector<std::string> RememberedList(const std::filesystem::path& configFolder);
// Keeps entries for the next start, or with remember off removes what was kept, so no old
// list comes back when the switch is turned on again. Throws base::FileError when the list
// cannot be written.
void KeepList(const std::filesystem::path& configFolder, const std::vector<std::string>& entries, bool remember);

}  // namespace app
