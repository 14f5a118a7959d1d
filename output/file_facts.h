#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "imageops/geometry.h"
#include "imageops/image_buffer.h"

namespace output {

// What the image list shows of a file: its picture's size as the file stores it, its length
// in bytes, and, when asked for, a small picture of it.
struct FileFacts {
    std::optional<imageops::PictureSize> size;  // none when the file does not say or does not read
    std::optional<std::uintmax_t> bytes;        // none when the file cannot be reached
    imageops::TImageBuffer thumbnail;           // empty unless asked for and the file decodes
    std::string failure;                        // why the picture does not read, in the run's words
};

// Without a thumbnail (side 0) the picture's size comes from its header alone. With one, the
// picture is decoded (a JPEG file at a fraction of its size, as its codec allows), turned
// upright when upright is set and the file records an orientation, shrunk to fit a side x
// side square (a picture already that small stays as it is) and converted to sRGB from its
// colour profile. Never throws.
FileFacts ReadFileFacts(const std::filesystem::path& path, int side, bool upright);

}  // namespace output
