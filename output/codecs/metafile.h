#pragma once

#include "output/codecs/codec_types.h"

namespace output::codecs {

// Windows metafiles drawn into a raster at the picture's own size (its frame at 96 dpi).

// WMF, placeable or not, through libwmf.
DecodedImage ReadWmf(ByteView file, const ProgressFn& progress = {});
// EMF through libemf2svg and QtSvg. Needs a QGuiApplication (the program and the command line
// both have one); without it the file is refused with a reason.
DecodedImage ReadEmf(ByteView file, const ProgressFn& progress = {});

}  // namespace output::codecs
