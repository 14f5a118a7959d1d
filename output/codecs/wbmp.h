#pragma once

#include "output/codecs/codec_types.h"

namespace output::codecs {

// Wireless bitmap, type 0 (uncompressed bilevel, 1 = white): gives a pf1g image.
DecodedImage ReadWbmp(ByteView bytes, const ProgressFn& progress = {});

// Type 0; a colour image is thresholded at grey 128.
Bytes WriteWbmp(const imageops::TImageBuffer& image, const ProgressFn& progress = {});

}  // namespace output::codecs
