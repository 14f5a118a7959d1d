#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

struct Jpeg2000WriteOptions {
    // Compressed size as a fraction of the raw 8-bit size; 1 (or more) is lossless (the
    // reversible 5/3 wavelet), below 1 the irreversible 9/7 wavelet at that rate.
    double rate = 1.0;
    // GrayScale writes one component; RGB and YCbCr three, with the multiple-component
    // transform (decoders turn it back into RGB).
    TJ2000ColorSpace colorSpace = TJ2000ColorSpace::RGB;
};

// Grey, grey+alpha, RGB, RGBA, sYCC and CMYK images of any precision, scaled to 8 bits.
DecodedImage ReadJp2(ByteView file, const ProgressFn& progress = {});  // .jp2 file format
DecodedImage ReadJ2k(ByteView file, const ProgressFn& progress = {});  // bare code stream
Bytes WriteJp2(const imageops::TImageBuffer& image, const Jpeg2000WriteOptions& options,
               const ProgressFn& progress = {});
Bytes WriteJ2k(const imageops::TImageBuffer& image, const Jpeg2000WriteOptions& options,
               const ProgressFn& progress = {});

}  // namespace output::codecs
