#pragma once

#include "output/codecs/codec_types.h"

namespace output::codecs {

// A camera's raw file developed by LibRaw with its default settings (camera white balance
// off, sRGB, 8 bits) into pf24RGB.
DecodedImage ReadCameraRaw(ByteView file, const ProgressFn& progress = {});

}  // namespace output::codecs
