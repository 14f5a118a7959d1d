#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace imagelist {

// Image-list files (.mvsl): one full path per line, each line ended by CR LF.

// Throws base::FileError "Cannot create file %s" when the file cannot be written; an existing
// file is replaced only once the new one is complete.
void SaveListFile(const std::filesystem::path& path, const std::vector<std::string>& entries);

// Lines end at CR, LF or CR LF; empty lines are entries too. Throws base::FileError
// "Cannot open file %s" when the file cannot be read.
std::vector<std::string> LoadListFile(const std::filesystem::path& path);

}  // namespace imagelist
