#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// Grey, YCbCr/RGB and CMYK/YCCK files (Adobe-inverted CMYK when the Adobe marker says so)
// into pf24RGB.
DecodedImage ReadJpeg(ByteView file, const ProgressFn& progress = {});
// The same at 1/2, 1/4 or 1/8 of each side, the smallest whose longer side still has at least
// side pixels (the whole picture when it is shorter): for thumbnails.
DecodedImage ReadJpegReduced(ByteView file, int side);
// Takes JPEG_QUALITY, JPEG_COLORSPACE, JPEG_DCTMETHOD, JPEG_OPTIMALHUFFMAN, JPEG_SMOOTH and
// JPEG_PROGRESSIVE, and records DPIX and DPIY when both are above 0.
Bytes WriteJpeg(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
