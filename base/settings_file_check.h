#pragma once

#include <filesystem>
#include <string>

namespace base {

// Why a settings file that exists cannot be read, or empty when it can be or does not
// exist (a missing file simply gives the defaults): "it is a folder", the system's reason.
std::string UnreadableReason(const std::filesystem::path& file);

// The same for an INI file, which is also refused when it holds text but no section at all
// (binary garbage, or cut off before its first section) or ends in the middle of a line (cut
// off: every line written here ends in a line break).
std::string DamagedIniReason(const std::filesystem::path& file);

// The note the user reads about a settings file the program could not use.
std::string UnreadableSettingsText(const std::filesystem::path& file, const std::string& reason);

}  // namespace base
