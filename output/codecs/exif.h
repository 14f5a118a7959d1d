#pragma once

#include "output/codecs/codec_types.h"

namespace output::codecs {

// The Orientation tag (1..8) of an EXIF block: the TIFF structure of a JPEG's APP1 segment or
// a PNG's eXIf chunk, with or without the "Exif\0\0" that starts the APP1 segment. 1 when the
// block is damaged, has no such tag or holds another value: a broken block costs the
// orientation, never the picture.
int ExifOrientation(ByteView exif);

// The TIFF structure in an Exif item of a HEIF file or an Exif box of a JPEG XL file, which
// start with the 4-byte big-endian distance from their fifth byte to it; empty when the item
// is shorter than that or the distance points past its end.
ByteView ExifInItem(ByteView item);

}  // namespace output::codecs
