#pragma once

#include <optional>
#include <string>

#include "base/ini_file.h"

namespace app {

// Where the output goes, as Config.ini keeps it. [Other] ImageDir is the output folder held
// from start-up on (the output window's browse button changes it); [Config] ImageDir is the
// output folder when the start button was last clicked; [Config] Format is the selected row of
// the output format catalogue. The window and the command line both read them through these.

// The documents folder's Kelvane/Photerra: the output folder when no usable one is stored.
std::string DefaultOutputFolder();

// The output folder at start-up: [Other] ImageDir when it names an existing folder, else the
// default.
std::string StartupOutputFolder(const base::IniFile& config);

// Whether [Config] ImageDir names an existing folder. Only then does the output window keep the
// folder held since start-up; otherwise it goes back to the default.
bool LastRunFolderExists(const base::IniFile& config);

// The output folder the window's next run writes to, from the file alone: the start-up folder
// while the last run's folder exists, else the default.
std::string NextRunOutputFolder(const base::IniFile& config);

// [Config] Format as a number (default 0), not checked against the catalogue; throws
// base::ConvertError when the text is not a number.
int StoredFormatRow(const base::IniFile& config);

// Writes [Config] Format, and [Config] ImageDir when a folder is given, in one rewrite.
void StoreFormatRow(base::IniFile& config, int row, const std::optional<std::string>& runFolder);

}  // namespace app
