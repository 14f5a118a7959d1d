#pragma once

#include "output/codecs/attachments.h"
#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// Lossy and lossless WebP through libwebp, with alpha; an animation gives its first frame as
// it is shown (composed on its canvas). The EXIF chunk's orientation is reported.
DecodedImage ReadWebp(ByteView file, const ProgressFn& progress = {});
// WEBP_QUALITY 0..100 and WEBP_METHOD 0 (fastest) .. 6 (smallest); WEBP_LOSSLESS keeps every
// pixel, the colour under transparent ones too. Alpha is written when the picture has any.
// At most 16383 pixels wide and high.
Bytes WriteWebp(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});
// The same with a colour profile, EXIF and XMP as the ICCP, EXIF and XMP chunks.
Bytes WriteWebpWith(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress,
                    const Attachments& attachments);

}  // namespace output::codecs
