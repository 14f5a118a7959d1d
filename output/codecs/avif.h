#pragma once

#include "output/codecs/attachments.h"
#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// AVIF through libavif: the primary picture, or the first of an image sequence, with its
// alpha, rounded to 8 bits; turned and mirrored as its transformations say (they define the
// picture as shown, as in HEIF).
DecodedImage ReadAvif(ByteView file, const ProgressFn& progress = {});
// AV1 through libavif: AVIF_QUALITY 0..100 (colour and alpha alike), AVIF_SPEED 0 (slowest,
// smallest) .. 10, AVIF_CHROMA 4:2:0 or 4:4:4; AVIF_LOSSLESS codes the colours themselves at
// full size, so that every pixel comes back. Grey pictures are written as luma alone, alpha
// when the picture has any.
Bytes WriteAvif(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});
// The same with a colour profile (then grey pictures are written as colour), EXIF and XMP; an
// EXIF orientation other than 1 becomes the file's turn and mirror.
Bytes WriteAvifWith(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress,
                    const Attachments& attachments);

}  // namespace output::codecs
