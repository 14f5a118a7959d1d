#pragma once

#include "imageops/image_buffer.h"

namespace preview {

inline constexpr int kStartupPictureWidth = 167;
inline constexpr int kStartupPictureHeight = 180;

// What both previews show until the first image-list entry is loaded: a 167 × 180 pf24RGB
// picture drawn here, so no file has to be found at start.
imageops::TImageBuffer StartupPicture();

}  // namespace preview
