#pragma once

#include "output/codecs/codec_types.h"

namespace output::codecs {

// The image as one CCITT Group 4 (T.6) coded block: white is coded as the fax white runs, rows
// top to bottom, no end-of-block marker beyond what libtiff writes. A colour image is first
// thresholded at grey 128. Throws DecodeError when libtiff fails.
Bytes EncodeFaxG4(const imageops::TImageBuffer& image);

}  // namespace output::codecs
