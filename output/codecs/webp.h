#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// Lossy and lossless WebP through libwebp, with alpha; an animation gives its first frame as
// it is shown (composed on its canvas). The EXIF chunk's orientation is reported.
DecodedImage ReadWebp(ByteView file, const ProgressFn& progress = {});

}  // namespace output::codecs
