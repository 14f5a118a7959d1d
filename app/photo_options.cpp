/*
 * Maps PhotoOptions to and from integer keys of section [Config]. Loading reads each key with a
 * default. Storing writes all four keys in one call. ProgramPhotoOptions holds the single
 * program-wide copy.
 */
#include "app/photo_options.h"

#include <string>

#include "base/ini_file.h"
#include "base/text_convert.h"

namespace app {
namespace {

constexpr const char* kSection = "Config";

}  // namespace

PhotoOptions LoadPhotoOptions(const std::filesystem::path& configIni) {
    const base::IniFile ini(configIni);
    const auto flag = [&](const char* key, bool absent) {
        // Any nonzero integer counts as on; only the default for an absent key differs, "1" for
        // turning upright and "0" for file dates.
        return base::StrToInt(ini.ReadString(kSection, key, absent ? "1" : "0")) != 0;
    };
    PhotoOptions options;
    options.turnUpright = flag("TurnUpright", true);
    options.keepFileDates = flag("KeepFileDates", false);
    if (base::StrToInt(ini.ReadString(kSection, "ColourProfiles", "0")) == 1)
        options.colourProfiles = ColourProfiles::ConvertToSrgb;
    // Only 1 and 2 are cast to the enum; 0 or any other number leaves Remove, so a stored 7 never
    // becomes an unnamed MetadataUse value.
    if (const int metadata = base::StrToInt(ini.ReadString(kSection, "Metadata", "0")); metadata == 1 || metadata == 2)
        options.metadata = static_cast<MetadataUse>(metadata);
    return options;
}

void StorePhotoOptions(const std::filesystem::path& configIni, const PhotoOptions& options) {
    base::IniFile(configIni).WriteStrings(kSection,
                                          {{"TurnUpright", options.turnUpright ? "1" : "0"},
                                           {"KeepFileDates", options.keepFileDates ? "1" : "0"},
                                           {"ColourProfiles", std::to_string(static_cast<int>(options.colourProfiles))},
                                           {"Metadata", std::to_string(static_cast<int>(options.metadata))}});
}

PhotoOptions& ProgramPhotoOptions() {
    static PhotoOptions options;
    return options;
}

}  // namespace app
