#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// Netpbm P1 to P6, plain and raw, with comments, maximum values 1..65535 (two bytes per raw
// sample above 255). P1/P4 give pf1g, the others pf24RGB (grey copied into all channels).
DecodedImage ReadNetpbm(ByteView bytes, const ProgressFn& progress = {});

// The variant follows BITSPERSAMPLE x SAMPLESPERPIXEL alone: bilevel (1 × 1, or any pf1g image)
// writes "P4 ", 8 × 1 writes "P5 " with maximum 255, anything else "P6 " with maximum 255, or
// 65535 when BITSPERSAMPLE is 16. The header is the magic, a space, then width, height and (not
// for P4) the maximum value, separated by single spaces and ended by one newline:
// "P6 640 480 255\n", "P4 640 480\n".
Bytes WriteNetpbm(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
