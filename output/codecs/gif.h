#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

struct GifWriteOptions {
    int bitsPerSample = 8;  // palette of 2^bits colours, 1..8
    // Pixels of exactly this colour become transparent. Independently, pixels whose alpha is
    // below 128 are always written transparent.
    bool transparent = false;
    imageops::TColor transparentColour = 0;
    bool interlaced = false;
    imageops::TColor background = 0;  // the nearest palette entry becomes the background index
    int delay = 0;                    // hundredths of a second
    int x = 0;                        // position of the image on the logical screen
    int y = 0;
};

// The first image of the file on its logical screen: pixels the image does not cover and
// pixels of the transparent index get alpha 0.
DecodedImage ReadGif(ByteView file, const ProgressFn& progress = {});
// A "GIF89a" file with one image. Throws DecodeError when width or height (with the
// position) exceeds 65535.
Bytes WriteGif(const imageops::TImageBuffer& image, const GifWriteOptions& options, const ProgressFn& progress = {});

}  // namespace output::codecs
