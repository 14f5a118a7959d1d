#pragma once

#include <filesystem>

#include "imageops/convolution.h"

namespace imageops {

// The user-filter page's kernel files (".flt"): the bytes 1, 3, 3, then the nine values row
// by row and the divisor, 32-bit little-endian.

// False, kernel unchanged, for a file with another header or too short to hold a kernel.
// Throws base::FileError "Cannot open file %s: <why>" for a file that cannot be read.
bool LoadKernelFile(const std::filesystem::path& path, TConvKernel& kernel);
// Throws base::FileError "Cannot create file %s".
void SaveKernelFile(const std::filesystem::path& path, const TConvKernel& kernel);

}  // namespace imageops
