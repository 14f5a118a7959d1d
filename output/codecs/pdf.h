#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// A one-page PDF 1.4 of PDF_PAPERWIDTH x PDF_PAPERHEIGHT points: the image scaled to the largest
// size that fits the page with its aspect ratio kept, centred, no margin (FitOnPage). A pf1g
// image is a 1-bit DeviceGray image coded by PDF_COMPRESSION; any other image is an 8-bit
// DeviceRGB image, Flate coded (lossless), with its alpha plane as a Flate-coded soft mask when
// it is not entirely opaque. The document information texts are empty.
Bytes WritePdf(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
