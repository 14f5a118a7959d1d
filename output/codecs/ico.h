#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// Windows icons and cursors: the largest image of the file (the first of equal ones, the
// deepest first), stored as a bitmap with its AND mask or as a PNG. The mask, or the alpha of
// 32-bit and PNG images, becomes the alpha plane when it is not entirely opaque.
DecodedImage ReadIco(ByteView bytes, const ProgressFn& progress = {});
DecodedImage ReadCur(ByteView bytes, const ProgressFn& progress = {});

// One image as a bitmap with an AND mask: 32 bits with alpha when the image has an alpha plane
// or BITSPERSAMPLE x SAMPLESPERPIXEL asks for 32 bits, 24 bits otherwise. Images over 256
// pixels a side are refused.
Bytes WriteIco(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
