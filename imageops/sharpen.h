#pragma once

#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace imageops {

inline constexpr FormatSet kSharpenFormats{TPixelFormat::pf24RGB};
// Unsharp-style sharpening: each channel v becomes ClampByte(Trunc((v - mean) × intensity / 10
// + v)), where mean is the truncated channel mean of the box of half-size neighbourhood div 2
// around the pixel, clipped to the image, leaving out the pixel's own row and column. A box
// with nothing left (neighbourhood 0 or 1, one-pixel-wide images) has mean 0, so those
// brighten by 1 + intensity / 10. A negative neighbourhood counts as 0.
void Sharpen(TImageBuffer& image, int intensity, int neighbourhood, const ProgressFn& progress = {});

}  // namespace imageops
