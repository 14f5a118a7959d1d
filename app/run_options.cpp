/*
 * Translates RunOptions to and from fixed keys of [Config] in Config.ini. Each numeric key is read
 * as an integer with default "0", and values outside a field's range are mapped back into it.
 * StoreRunOptions writes every field in one call. ProgramRunOptions holds the one shared copy.
 */
#include "app/run_options.h"

#include <algorithm>

#include "base/ini_file.h"
#include "base/text_convert.h"

namespace app {
namespace {

constexpr const char* kSection = "Config";

ExistingFilePolicy PolicyFromNumber(int value) {
    // The enum's numbers are the stored ones, so 1 and 2 map straight across; 0 and every unknown
    // number fall to Prompt.
    switch (value) {
        case 1:
            return ExistingFilePolicy::Overwrite;
        case 2:
            return ExistingFilePolicy::Skip;
        default:
            return ExistingFilePolicy::Prompt;
    }
}

}  // namespace

RunOptions LoadRunOptions(const std::filesystem::path& configIni) {
    const base::IniFile ini(configIni);
    const auto number = [&](const char* key) { return base::StrToInt(ini.ReadString(kSection, key, "0")); };
    RunOptions options;
    options.includeSubfolders = number("IncludeSub") != 0;
    options.existingFilePolicy = PolicyFromNumber(number("SaveIndex"));
    // Only exactly 1 turns the series on, whereas the boolean keys around it accept any nonzero
    // number.
    options.renameSeries = number("RenameIndex") == 1;
    // RenameStr is kept as text and never parsed, so its default is the literal "0", the same as
    // the struct's own default.
    options.renameText = ini.ReadString(kSection, "RenameStr", "0");
    options.numberWidthIndex = std::clamp(number("RenameNumCount"), 0, kMaxNumberWidthIndex);
    // Not clamped here: any integer is taken as it stands.
    options.startNumber = number("RenameNumStart");
    options.keepFolderTree = number("KeepTree") != 0;
    return options;
}

void StoreRunOptions(const std::filesystem::path& configIni, const RunOptions& options) {
    base::IniFile(configIni).WriteStrings(kSection,
                                          {{"IncludeSub", options.includeSubfolders ? "1" : "0"},
                                           {"SaveIndex", std::to_string(static_cast<int>(options.existingFilePolicy))},
                                           {"RenameIndex", options.renameSeries ? "1" : "0"},
                                           {"RenameStr", options.renameText},
                                           {"RenameNumCount", std::to_string(options.numberWidthIndex)},
                                           {"RenameNumStart", std::to_string(options.startNumber)},
                                           {"KeepTree", options.keepFolderTree ? "1" : "0"}});
}

RunOptions& ProgramRunOptions() {
    static RunOptions options;
    return options;
}

}  // namespace app
