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

// The list as kept: its entries and, for each, the folder it was added from (or empty).
struct KeptList {
    std::vector<std::string> entries;
    std::vector<std::string> roots;
};

// The list kept last time; empty when there is none or it cannot be read. Roots come from
// ImageList.roots beside it, and only when that file names the very entries of ImageList.mvsl
// (an older version of the program keeps the list without it); otherwise every root is empty.
KeptList RememberedList(const std::filesystem::path& configFolder);
// Keeps the list for the next start, or with remember off removes what was kept, so no old
// list comes back when the switch is turned on again. Throws base::FileError when the list
// cannot be written. A list file holds paths only, one a line, every line an entry, as older
// versions and other list readers take it; the roots go to ImageList.roots instead.
void KeepList(const std::filesystem::path& configFolder, const KeptList& list, bool remember);

}  // namespace app
