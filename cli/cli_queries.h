#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cli {

// "photerra-cli (Kelvane Photerra) VERSION", the first line of --version.
std::string VersionText();

// The names --preset takes: the ".filter" files in the Filters folders of the configuration
// folder and of the bundled data, each name once, sorted. A folder that is missing or cannot
// be read adds nothing.
std::vector<std::string> PresetNames(const std::filesystem::path& configFolder,
                                     const std::filesystem::path& dataFolder);

}  // namespace cli
