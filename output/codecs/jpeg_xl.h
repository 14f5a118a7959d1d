#pragma once

#include "output/codecs/attachments.h"
#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// JPEG XL through libjxl, code stream or container: the first frame as shown, with alpha,
// rounded to 8 bits. The raster is left as stored and its orientation reported, as for EXIF.
// A picture with a profile is given in its colours with the profile; the contents of the
// container's Exif and xml boxes, compressed or not, before or after the code stream, are
// given too (a damaged box after a whole picture is left out, the picture kept).
DecodedImage ReadJpegXl(ByteView file, const ProgressFn& progress = {});
// JXL_QUALITY 0..100 (mapped to a distance as cjxl maps its quality) and JXL_EFFORT 1..9;
// JXL_LOSSLESS keeps every pixel. Grey pictures are written as grey, alpha when the picture
// has any.
Bytes WriteJpegXl(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});
// The same with a colour profile (then grey pictures are written as colour) and EXIF and XMP
// boxes in the container; an EXIF orientation other than 1 becomes the code stream's.
Bytes WriteJpegXlWith(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress,
                      const Attachments& attachments);

}  // namespace output::codecs
