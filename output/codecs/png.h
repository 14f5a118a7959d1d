#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// Every colour type and depth, palettes with tRNS, interlaced files; gamma is not applied.
// 16-bit samples are scaled to 8 bits. Alpha (including tRNS) becomes the alpha plane. A
// 1-bit grey file without transparency gives a pf1g image.
DecodedImage ReadPng(ByteView file, const ProgressFn& progress = {});
// The layout follows BITSPERSAMPLE x SAMPLESPERPIXEL: 1 x 1 bilevel; 2, 4 or 8 x 1 grey when the
// image is grey at 8 bits, a palette of 2^bits colours otherwise; 16 x 1 16-bit grey (grey
// images); 8 or 16 x 3 RGB. An image whose alpha plane is not entirely opaque is written with
// its alpha as grey+alpha (grey images at 1 sample) or RGBA, since a palette cannot hold it
// here. Also takes PNG_INTERLACED, PNG_BACKGROUND (the bKGD chunk), PNG_FILTER (Adaptive leaves
// palette and packed rows unfiltered) and PNG_COMPRESSION (the deflate level, see
// png_deflate.h), and records DPIX and DPIY (the pHYs chunk) when both are above 0.
Bytes WritePng(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
