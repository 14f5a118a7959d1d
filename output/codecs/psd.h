#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// Photoshop (version 1) files: the composite image only, raw or PackBits coded; bitmap mode
// (1 bit, gives pf1g), grey, duotone (read as grey), indexed, RGB and CMYK at 8 or 16 bits
// (16-bit samples are scaled to 8). The first channel past the colour channels is the alpha
// plane.
DecodedImage ReadPsd(ByteView bytes, const ProgressFn& progress = {});

// An 8-bit RGB composite, PackBits coded, with the alpha plane as a fourth channel when the
// image has one that is not entirely opaque. Images over 30000 pixels a side are refused.
// Nothing of the record applies.
Bytes WritePsd(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
