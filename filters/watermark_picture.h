#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "imageops/image_buffer.h"

namespace filters {

// Reads a picture file as pf24RGB with an alpha plane (255 throughout when the file has
// none); nullopt when the file cannot be read.
using PictureReader = std::function<std::optional<imageops::TImageBuffer>(const std::filesystem::path&)>;

// A PictureReader for the formats QtGui decodes by itself.
std::optional<imageops::TImageBuffer> ReadPictureWithQImage(const std::filesystem::path& path);

// The program's own 200 × 40 picture with an alpha plane, compiled in: the watermark picture
// until another is chosen.
imageops::TImageBuffer BuiltInLogo();
// Where the installed copy of that picture lives: the picture path a fresh dialog shows.
std::string BuiltInLogoPath();

// The 320 × 240 picture in red 66, green 127, blue 237 on which the dialog previews the mark.
imageops::TImageBuffer SamplePicture();

}  // namespace filters
