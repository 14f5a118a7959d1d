#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

struct PngWriteOptions {
    // 1 x 1: bilevel; 2, 4 or 8 x 1: grey when the image is grey at 8 bits, a palette of
    // 2^bits colours otherwise; 16 x 1: 16-bit grey (grey images) ; 8 or 16 x 3: RGB. An
    // image whose alpha plane is not entirely opaque is written with its alpha as grey+alpha
    // (grey images at 1 sample) or RGBA, since a palette cannot hold it here.
    int bitsPerSample = 8;
    int samplesPerPixel = 3;
    bool interlaced = false;
    imageops::TColor background = 0;  // the bKGD chunk
    TPngFilter filter = TPngFilter::None;
    int compression = 5;  // deflate level 0..9
    int dpiX = 0;         // the pHYs chunk; 0: none
    int dpiY = 0;
};

// Every colour type and depth, palettes with tRNS, interlaced files; gamma is not applied.
// 16-bit samples are scaled to 8 bits. Alpha (including tRNS) becomes the alpha plane. A
// 1-bit grey file without transparency gives a pf1g image.
DecodedImage ReadPng(ByteView file, const ProgressFn& progress = {});
Bytes WritePng(const imageops::TImageBuffer& image, const PngWriteOptions& options, const ProgressFn& progress = {});

}  // namespace output::codecs
