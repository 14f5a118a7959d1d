#pragma once

#include "output/codecs/codec_types.h"

namespace output::codecs {

// Windows bitmaps (v3, v4, v5 headers, bit fields, RLE4/RLE8, top-down and bottom-up) and
// OS/2 bitmaps (v1 and v2 headers); 1, 2, 4, 8, 16, 24 and 32 bits per pixel. A 1-bit file
// whose palette is black and white gives a pf1g image, everything else pf24RGB; 32-bit files
// with an alpha mask give an alpha plane.
DecodedImage ReadBmp(ByteView bytes, const ProgressFn& progress = {});

struct BmpWriteOptions {
    // The depth written is bitsPerSample × samplesPerPixel rounded up to 1, 4, 8, 24 or 32.
    int bitsPerSample = 8;
    int samplesPerPixel = 3;
    // Run-length coding (RLE4 or RLE8); only 4- and 8-bit bitmaps use it.
    bool rle = false;
    double dpiX = 300;
    double dpiY = 300;
};

// 1, 4 and 8 bits go through ReducePalette; 32 bits store the alpha plane (opaque when the
// image has none) and describe it with a v4 header's alpha mask.
Bytes WriteBmp(const imageops::TImageBuffer& image, const BmpWriteOptions& options, const ProgressFn& progress = {});

}  // namespace output::codecs
