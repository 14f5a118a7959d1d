#pragma once

#include "output/codecs/codec_types.h"

namespace output::codecs {

// HD Photo (JPEG XR) through jxrlib: any pixel format its converter turns into 24-bit BGR,
// or 32-bit BGRA when the file has alpha.
DecodedImage ReadHdPhoto(ByteView file, const ProgressFn& progress = {});
// Lossless, with the alpha plane when it is not entirely opaque; dpi 0 writes none.
Bytes WriteHdPhoto(const imageops::TImageBuffer& image, int dpiX, int dpiY, const ProgressFn& progress = {});

}  // namespace output::codecs
