#pragma once

#include <string>

#include "imageops/image_buffer.h"

namespace preview {

// Reads an image file for the previews into image (pf24RGB, with an alpha plane when the file
// has transparency). A file that opens but does not decode empties image and returns false,
// without an error. Throws app::FileError "Cannot open file "%s". %s" when the file cannot
// be opened.
bool LoadImageFile(const std::string& path, imageops::TImageBuffer& image);

}  // namespace preview
