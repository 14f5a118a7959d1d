#pragma once

#include <string>

#include "imageops/image_buffer.h"

namespace preview {

// Reads an image file for the previews into image, through the same reader the batch uses and
// in the pixel format it gives, turned upright when the run options say so, so the after view
// shows the pixels a run writes; a picture with a colour profile is shown converted to sRGB, as
// a colour-managed viewer shows it. A file that opens but cannot be read (an unknown extension, a
// file that does not decode) empties image and returns false, without an error; reason, when
// given, then says why in the reader's words.
// Throws base::FileError "Cannot open file "%s". %s" when the file cannot be opened.
bool LoadImageFile(const std::string& path, imageops::TImageBuffer& image, std::string* reason = nullptr);

}  // namespace preview
