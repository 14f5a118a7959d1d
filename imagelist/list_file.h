#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace imagelist {

// Image-list files (.mvsl): one full path per line, each line ended by CR LF.

// Throws base::FileError "Cannot create file %s" when the file cannot be written; an existing
// file is replaced only once the new one is complete.
void SaveListFile(const std::filesystem::path& path, const std::vector<std::string>& entries);

// Lines end at CR, LF or CR LF; empty lines are entries too. A relative entry is taken from
// the list file's folder, an absolute one as it is. Throws base::FileError
// "Cannot open file %s: <why>" when the file cannot be read (a pipe or a device is refused
// without waiting).
std::vector<std::string> LoadListFile(const std::filesystem::path& path);

}  // namespace imagelist
