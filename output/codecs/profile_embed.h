#pragma once

#include "output/codecs/codec_registry.h"

// Colour profiles written into files our writers have encoded: the writers stay as they were,
// and a profile costs one splice of the finished bytes.

namespace output::codecs {

// Whether files of this writer can hold a colour profile: JPEG, PNG, TIFF, Photoshop and JP2
// through EmbedProfile, WebP, AVIF, HEIC and JPEG XL while encoding (attachments.h).
bool HoldsProfile(WriterFn writer);

// Writes an RGB profile (ICC bytes) into a file the writer made: JPEG APP2 segments, a PNG
// iCCP chunk, the TIFF tag (IFD 0), a Photoshop image resource, a JP2 colour box. False, the
// file untouched, when the format has no place for one, or when this file's pixels are not
// RGB (grey, CMYK, Lab), where an RGB profile would be wrong.
bool EmbedProfile(WriterFn writer, Bytes& file, ByteView icc);

}  // namespace output::codecs
