#pragma once

#include "output/codecs/codec_types.h"

namespace output::codecs {

// The first picture of the first video stream of a container libavformat knows (AVI, MPEG,
// WMV/ASF and others), as pf24RGB.
DecodedImage ReadVideoFrame(ByteView file, const ProgressFn& progress = {});

}  // namespace output::codecs
