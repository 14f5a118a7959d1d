#pragma once

#include "output/codecs/codec_types.h"

namespace output::codecs {

// Multipage PCX: reads the first page.
DecodedImage ReadDcx(ByteView bytes, const ProgressFn& progress = {});

struct PcxWriteOptions;
// One page written with the PCX writer.
Bytes WriteDcx(const imageops::TImageBuffer& image, const PcxWriteOptions& options, const ProgressFn& progress = {});

}  // namespace output::codecs
