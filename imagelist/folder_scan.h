#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace imagelist {

// Lower-cased extension with its dot ("" when the name has none).
std::string LowerExtension(const std::filesystem::path& path);

// The 45 extensions a folder scan takes, lower case with the dot.
bool FolderScanAccepts(std::string_view lowerExtension);
// The five extensions a drop from the file manager takes.
bool DropAccepts(std::string_view lowerExtension);

// Appends the accepted files of folder in directory order. A subfolder is entered (at the
// place where it is met) only when includeSubfolders is set and its name has no dot, so a
// folder named photos.2009 is never entered. Links to folders below `folder` are never
// followed, so a scan stays inside the tree it was given; links to files are listed like
// files. The subfolder `skipped` (the output folder, when it lies inside) is left out.
void ScanFolder(const std::filesystem::path& folder, bool includeSubfolders, std::vector<std::string>& entries,
                const std::filesystem::path& skipped = {});

}  // namespace imagelist
