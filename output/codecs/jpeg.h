#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

struct JpegWriteOptions {
    int quality = 80;  // 0..100
    TJpegColorSpace colorSpace = TJpegColorSpace::YCbCr;
    TJpegDctMethod dctMethod = TJpegDctMethod::ISLOW;
    bool optimalHuffman = false;
    int smoothing = 0;  // 0..100
    bool progressive = false;
    int dpiX = 0;  // 0: no resolution recorded
    int dpiY = 0;
};

// Grey, YCbCr/RGB and CMYK/YCCK files (Adobe-inverted CMYK when the Adobe marker says so)
// into pf24RGB.
DecodedImage ReadJpeg(ByteView file, const ProgressFn& progress = {});
Bytes WriteJpeg(const imageops::TImageBuffer& image, const JpegWriteOptions& options, const ProgressFn& progress = {});

}  // namespace output::codecs
