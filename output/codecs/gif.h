#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// The first image of the file on its logical screen: pixels the image does not cover and
// pixels of the transparent index get alpha 0.
DecodedImage ReadGif(ByteView file, const ProgressFn& progress = {});
// A "GIF89a" file with one image: a palette of 2^BITSPERSAMPLE colours (1..8); pixels of exactly
// the colour GIF_TRANSPCOLOR become transparent when GIF_TRANSPARENT is set, and pixels whose
// alpha is below 128 always; the palette entry nearest GIF_BACKGROUND is the background index.
// Also takes GIF_INTERLACED, GIF_DELAYTIME (hundredths of a second) and GIF_XPOS, GIF_YPOS (the
// image's place on the logical screen). Throws DecodeError when width or height (with the
// position) exceeds 65535.
Bytes WriteGif(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
