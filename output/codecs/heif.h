#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// HEIF through libheif (HEVC inside: .heic, .heif, .hif): the primary picture of the file, with
// its alpha, turned and cropped as the file's transformations say (they define the picture as
// shown, so the EXIF orientation that cameras copy beside them is not applied again).
// Pictures of more than 8 bits are rounded to 8.
DecodedImage ReadHeif(ByteView file, const ProgressFn& progress = {});

}  // namespace output::codecs
