#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// JPEG XL through libjxl, code stream or container: the first frame as shown, with alpha,
// rounded to 8 bits. The raster is left as stored and its orientation reported, as for EXIF.
DecodedImage ReadJpegXl(ByteView file, const ProgressFn& progress = {});

}  // namespace output::codecs
