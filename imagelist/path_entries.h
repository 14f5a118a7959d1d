#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imagelist/folder_scan.h"

namespace imagelist {

// What a list of paths (the window's command line) makes of the image list, in their order:
// a folder gives the files scanned takes, as Add Folder does, an image-list file (.mvsl) its
// lines, a file that readable accepts itself. Entries are absolute paths. A path that does not exist, a
// file readable refuses and a list file that cannot be read are refused, each with a line
// saying why. A scanned folder leaves out its subfolder `skipped` (the output folder, should it
// lie inside), as Add Folder does. Each entry found in a folder has that folder as its root,
// as an Add Folder entry has; a file given or listed has none: a list file holds paths only.
struct PathEntries {
    std::vector<std::string> entries;
    std::vector<std::string> roots;  // one per entry: the folder given it was found in, or empty
    std::vector<std::string> refused;
};

PathEntries EntriesFromPaths(const std::vector<std::string>& paths, bool includeSubfolders,
                             const ExtensionFilter& scanned,
                             const std::function<bool(const std::filesystem::path&)>& readable,
                             const std::filesystem::path& skipped = {});

}  // namespace imagelist
