#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// ZSoft PCX, run-length coded or not: 1 bit (bilevel, pf1g), 1 bit × 2..4 planes, 2 and 4 bits
// with the header's 16-colour palette, 8 bits with the 256-colour palette at the end (grey when
// it is missing), 8 bits × 3 planes (colour) and × 4 planes (colour with alpha).
DecodedImage ReadPcx(ByteView bytes, const ProgressFn& progress = {});

// The depth is BITSPERSAMPLE x SAMPLESPERPIXEL rounded up to 1 (bilevel), 4 (16 colours in 4
// planes), 8 (256 colours) or 24 (3 planes); PCX_COMPRESSION RLE codes the rows; DPIX and DPIY
// give the resolution. Images wider or taller than 65536 pixels are refused: the header holds
// 16-bit coordinates.
Bytes WritePcx(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
