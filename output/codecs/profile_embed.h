#pragma once

#include "output/codecs/codec_registry.h"
#include "output/codecs/colour_profile.h"

// Colour profiles written into files our writers have encoded: the writers stay as they were,
// and a profile costs one splice of the finished bytes.

namespace output::codecs {

// Whether files of this writer can hold a colour profile of this colour model: an RGB one
// JPEG, PNG, TIFF, Photoshop and JP2 through EmbedProfile, WebP, AVIF, HEIC and JPEG XL while
// encoding (attachments.h); a grey one only the first, whose writers make grey files (the
// others write a picture with a profile as colour).
bool HoldsProfile(WriterFn writer, ProfileSpace space);

// Writes an RGB or grey profile (ICC bytes) into a file the writer made: JPEG APP2 segments, a
// PNG iCCP chunk, the TIFF tag (IFD 0), a Photoshop image resource, a JP2 colour box. False,
// the file untouched, when the format has no place for one, or when this file's pixels are not
// of the profile's colour model (an RGB profile in a grey, CMYK or Lab file, a grey one in a
// colour or palette file), where the profile would be wrong.
bool EmbedProfile(WriterFn writer, Bytes& file, ByteView icc);

}  // namespace output::codecs
