/*
 * Keeps the image list between runs as two files in the configuration folder: ImageList.mvsl with
 * the entries and ImageList.roots with entry/root line pairs. The RememberList switch lives in
 * Config.ini. Reading falls back to empty roots on any mismatch, and writing either writes both
 * files or removes both.
 */
#include "app/ui/remembered_list.h"

#include <system_error>

#include "base/ini_file.h"
#include "imagelist/list_file.h"

namespace app {
namespace {

std::filesystem::path ListFile(const std::filesystem::path& configFolder) { return configFolder / "ImageList.mvsl"; }
std::filesystem::path RootsFile(const std::filesystem::path& configFolder) { return configFolder / "ImageList.roots"; }

}  // namespace

bool RememberListOption(const std::filesystem::path& configIni) {
    return base::IniFile(configIni).ReadInteger("Config", "RememberList", 1) != 0;
}

void StoreRememberListOption(const std::filesystem::path& configIni, bool remember) {
    base::IniFile(configIni).WriteInteger("Config", "RememberList", remember ? 1 : 0);
}

KeptList RememberedList(const std::filesystem::path& configFolder) {
    std::error_code error;
    // The error code keeps exists from throwing, so an inaccessible folder counts as no list.
    if (!std::filesystem::exists(ListFile(configFolder), error)) return {};
    KeptList list;
    try {
        list.entries = imagelist::LoadListFile(ListFile(configFolder));
    } catch (const base::FileError&) {
        // A list that cannot be read is only a convenience lost: the program starts empty.
        return {};
    }
    // Roots start empty, one per entry, so every early return below still yields entries and roots
    // of equal size.
    list.roots.assign(list.entries.size(), std::string());
    try {
        // Pairs of lines: an entry, then its root.
        const std::vector<std::string> pairs = imagelist::LoadListFile(RootsFile(configFolder));
        // Example: 3 entries need exactly 6 lines, and any other count, or a pair whose first line
        // differs from its entry, leaves every root empty.
        if (pairs.size() != 2 * list.entries.size()) return list;
        for (std::size_t i = 0; i < list.entries.size(); ++i)
            if (pairs[2 * i] != list.entries[i]) return list;
        for (std::size_t i = 0; i < list.entries.size(); ++i) list.roots[i] = pairs[2 * i + 1];
    } catch (const base::FileError&) {
        // No roots kept: the entries count as files added alone.
    }
    return list;
}

void KeepList(const std::filesystem::path& configFolder, const KeptList& list, bool remember) {
    std::error_code error;
    if (remember) {
        imagelist::SaveListFile(ListFile(configFolder), list.entries);
        std::vector<std::string> pairs;
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            pairs.push_back(list.entries[i]);
            // A missing root is written as an empty line, so the roots file always holds exactly
            // two lines per entry.
            pairs.push_back(i < list.roots.size() ? list.roots[i] : std::string());
        }
        imagelist::SaveListFile(RootsFile(configFolder), pairs);
        return;
    }
    // Removal errors go into the error code and are ignored, so a file already absent is no
    // failure.
    std::filesystem::remove(ListFile(configFolder), error);
    std::filesystem::remove(RootsFile(configFolder), error);
}

}  // namespace app
