#pragma once

#include <cstddef>

#include "output/codecs/codec_types.h"

namespace output::codecs {

// What kind of container holds the device-independent bitmap.
enum class DibKind {
    File,  // a .bmp: the file header gives where the pixel rows start
    Icon,  // an icon or cursor entry: the height counts colour rows plus the AND mask that
           // follows them, the rows start right after the palette, and 32-bit pixels carry alpha
};

// Decodes the bitmap whose info header (Windows v3/v4/v5, OS/2 v1 12-byte or v2) starts at
// headerPos of data. For DibKind::File, pixelOffset is the file header's offset of the rows
// (ignored when it points into the headers). Throws DecodeError with the reason.
DecodedImage DecodeDib(ByteView data, std::size_t headerPos, std::size_t pixelOffset, DibKind kind,
                       const ProgressFn& progress);

}  // namespace output::codecs
