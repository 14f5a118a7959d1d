#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "imageops/geometry.h"

namespace output {

// What reading a source would give, learnt from its header without decoding its pixels: the
// picture's size, or the reason the read would fail (the text the run gives), or neither for
// the formats whose readers run in a worker process even for their header (all but HEIF),
// which are not opened here.
struct PictureHeader {
    std::optional<imageops::PictureSize> size;
    std::string failure;
};

// The reader takes the file until it has checked the picture size, as every reader does before
// it decodes; a reader that needs no such check is read to its end. A GIF reports the size of
// its first frame. The size is the one loading gives with TImageIO::Upright set to `upright`:
// a portrait recorded on its side (EXIF, the TIFF tag) counts as standing when it is on.
PictureHeader ReadPictureHeader(const std::filesystem::path& source, bool upright);

}  // namespace output
