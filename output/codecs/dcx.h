#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// Multipage PCX: reads the first page.
DecodedImage ReadDcx(ByteView bytes, const ProgressFn& progress = {});

// One page written with the PCX writer.
Bytes WriteDcx(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
