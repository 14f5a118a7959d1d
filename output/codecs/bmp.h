#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// Windows bitmaps (v3, v4, v5 headers, bit fields, RLE4/RLE8, top-down and bottom-up) and
// OS/2 bitmaps (v1 and v2 headers); 1, 2, 4, 8, 16, 24 and 32 bits per pixel. A 1-bit file
// whose palette is black and white gives a pf1g image, everything else pf24RGB; 32-bit files
// with an alpha mask give an alpha plane.
DecodedImage ReadBmp(ByteView bytes, const ProgressFn& progress = {});

// The depth written is BITSPERSAMPLE x SAMPLESPERPIXEL rounded up to 1, 4, 8, 24 or 32. 1, 4 and
// 8 bits go through ReducePalette; 32 bits store the alpha plane (opaque when the image has
// none) and describe it with a v4 header's alpha mask. BMP_COMPRESSION RLE codes 4- and 8-bit
// bitmaps as RLE4 or RLE8; DPIX and DPIY give the resolution.
Bytes WriteBmp(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
