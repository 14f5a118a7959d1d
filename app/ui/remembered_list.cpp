#include "app/ui/remembered_list.h"

#include <system_error>

#include "base/ini_file.h"
#include "imagelist/list_file.h"

namespace app {
namespace {

std::filesystem::path ListFile(const std::filesystem::path& configFolder) { return configFolder / "ImageList.mvsl"; }

}  // namespace

bool RememberListOption(const std::filesystem::path& configIni) {
    return base::IniFile(configIni).ReadInteger("Config", "RememberList", 1) != 0;
}

void StoreRememberListOption(const std::filesystem::path& configIni, bool remember) {
    base::IniFile(configIni).WriteInteger("Config", "RememberList", remember ? 1 : 0);
}

std::vector<std::string> RememberedList(const std::filesystem::path& configFolder) {
    std::error_code error;
    if (!std::filesystem::exists(ListFile(configFolder), error)) return {};
    try {
        return imagelist::LoadListFile(ListFile(configFolder));
    } catch (const base::FileError&) {
        // A list that cannot be read is only a convenience lost: the program starts empty.
        return {};
    }
}

void KeepList(const std::filesystem::path& configFolder, const std::vector<std::string>& entries, bool remember) {
    if (remember) {
        imagelist::SaveListFile(ListFile(configFolder), entries);
        return;
    }
    std::error_code error;
    std::filesystem::remove(ListFile(configFolder), error);
}

}  // namespace app
