#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// HD Photo (JPEG XR) through jxrlib: any pixel format its converter turns into 24-bit BGR,
// or 32-bit BGRA when the file has alpha.
DecodedImage ReadHdPhoto(ByteView file, const ProgressFn& progress = {});
// Lossless, with the alpha plane when it is not entirely opaque; records DPIX and DPIY when both
// are above 0.
Bytes WriteHdPhoto(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
