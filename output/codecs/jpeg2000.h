#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// Grey, grey+alpha, RGB, RGBA, sYCC and CMYK images of any precision, scaled to 8 bits.
DecodedImage ReadJp2(ByteView file, const ProgressFn& progress = {});  // .jp2 file format
DecodedImage ReadJ2k(ByteView file, const ProgressFn& progress = {});  // bare code stream
// J2000_RATE is the compressed size as a fraction of the raw 8-bit size: 1 (or more) is
// lossless (the reversible 5/3 wavelet), below 1 the irreversible 9/7 wavelet at that rate.
// J2000_COLORSPACE GrayScale writes one component; RGB and YCbCr three, with the
// multiple-component transform (decoders turn it back into RGB).
Bytes WriteJp2(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});
Bytes WriteJ2k(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
