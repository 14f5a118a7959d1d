#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cli {

// "photerra-cli (Kelvane Photerra) VERSION", the first line of --version.
std::string VersionText();

// --list-formats: a header, then one line per format with its name, the extensions read, the
// extensions written and the catalogue rows --format names it by ("2 bmp, 9 bmp"); "-" where
// there are none. Columns are padded with blanks and set apart by at least two, which no name
// holds, so that scripts can split them.
std::string FormatListText();

// The names --preset takes: the ".filter" files in the Filters folders of the configuration
// folder and of the bundled data, each name once, sorted. A folder that is missing or cannot
// be read adds nothing.
std::vector<std::string> PresetNames(const std::filesystem::path& configFolder,
                                     const std::filesystem::path& dataFolder);

}  // namespace cli
