#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace imagelist {

// Lower-cased extension with its dot ("" when the name has none).
std::string LowerExtension(const std::filesystem::path& path);

// Whether a scan takes a file, given the lower-cased extension of its name; the programs pass
// the codec registry's answer (output::codecs::ReaderTakes).
using ExtensionFilter = std::function<bool(std::string_view lowerExtension)>;

// Appends the files of folder that takes accepts, in natural order (NaturalLess) of their names. A subfolder is entered
// (at the place where it is met) only when includeSubfolders is set and its name has no dot, so a folder named
// photos.2009 is never entered. Links to folders below `folder` are never followed, so a scan stays inside the tree it
// was given; links to files are listed like files. The subfolder `skipped` (the output folder, when it lies inside) is
// left out.
void ScanFolder(const std::filesystem::path& folder, bool includeSubfolders, const ExtensionFilter& takes,
                std::vector<std::string>& entries, const std::filesystem::path& skipped = {});

}  // namespace imagelist
