#pragma once

#include "output/codecs/codec_types.h"

namespace output::codecs {

// The first frame of a DICOM image (any transfer syntax GDCM decodes): grey images of any
// depth stretched from their smallest to their largest value (MONOCHROME1 inverted), RGB,
// YBR_FULL and palette colour into pf24RGB.
DecodedImage ReadDicom(ByteView file, const ProgressFn& progress = {});

}  // namespace output::codecs
