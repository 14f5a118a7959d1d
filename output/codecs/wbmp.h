#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// Wireless bitmap, type 0 (uncompressed bilevel, 1 = white): gives a pf1g image.
DecodedImage ReadWbmp(ByteView bytes, const ProgressFn& progress = {});

// Type 0; a colour image is thresholded at grey 128. Nothing of the record applies.
Bytes WriteWbmp(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
