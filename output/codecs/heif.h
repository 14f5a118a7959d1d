#pragma once

#include "output/codecs/attachments.h"
#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// HEIF through libheif (HEVC inside: .heic, .heif, .hif): the primary picture of the file, with
// its alpha, turned and cropped as the file's transformations say (they define the picture as
// shown, so the EXIF orientation that cameras copy beside them is not applied again).
// Pictures of more than 8 bits are rounded to 8. The picture's profile and its EXIF and XMP
// items are given too.
DecodedImage ReadHeif(ByteView file, const ProgressFn& progress = {});
// HEVC through libheif's x265 encoder: HEIC_QUALITY 0..100, or HEIC_LOSSLESS, which codes the
// colours themselves (GBR, 4:4:4) so that every pixel comes back. Alpha is written when the
// picture has any.
Bytes WriteHeic(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});
// The same with a colour profile, EXIF and XMP; an EXIF orientation other than 1 becomes the
// file's turn and mirror.
Bytes WriteHeicWith(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress,
                    const Attachments& attachments);

}  // namespace output::codecs
