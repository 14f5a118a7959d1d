#pragma once

#include "output/codecs/codec_types.h"

namespace output::codecs {

struct PostScriptWriteOptions {
    // Encapsulated (.eps): the bounding box is the image at one point per pixel. Otherwise
    // (.ps) the image is placed on the page as in the PDF writer.
    bool encapsulated = false;
    double pageWidth = 595;
    double pageHeight = 842;
};

// A DSC-conforming PostScript (level 1 operators) file with a %%BoundingBox: a pf1g image as a
// 1-bit `image`, any other as an 8-bit RGB `colorimage`, the samples as hexadecimal text.
// The alpha plane is not written.
Bytes WritePostScript(const imageops::TImageBuffer& image, const PostScriptWriteOptions& options,
                      const ProgressFn& progress = {});

}  // namespace output::codecs
