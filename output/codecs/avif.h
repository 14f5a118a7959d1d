#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// AVIF through libavif: the primary picture, or the first of an image sequence, with its
// alpha, rounded to 8 bits; turned and mirrored as its transformations say (they define the
// picture as shown, as in HEIF).
DecodedImage ReadAvif(ByteView file, const ProgressFn& progress = {});

}  // namespace output::codecs
