#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// A DSC-conforming PostScript (level 1 operators) file with a %%BoundingBox: a pf1g image as a
// 1-bit `image`, any other as an 8-bit RGB `colorimage`, the samples as hexadecimal text.
// The alpha plane is not written.

// A page of PDF_PAPERWIDTH x PDF_PAPERHEIGHT points with the image placed as in the PDF writer
// (.ps).
Bytes WritePostScript(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});
// Encapsulated (.eps): the bounding box is the image at one point per pixel; nothing of the
// record applies.
Bytes WriteEncapsulatedPostScript(const imageops::TImageBuffer& image, const TIOParams& params,
                                  const ProgressFn& progress = {});

}  // namespace output::codecs
