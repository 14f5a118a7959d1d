#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// Truevision TGA image types 1, 2, 3 and their run-length forms 9, 10, 11: colour-mapped (8- or
// 16-bit indices into 15/16/24/32-bit entries), true colour of 15, 16, 24 or 32 bits, grey of
// 8 bits (16 bits: grey and alpha); any origin corner. Alpha of the file becomes the alpha plane.
DecodedImage ReadTga(ByteView bytes, const ProgressFn& progress = {});

// Writes a TGA 2.0 file: rows from the top, run-length packets (TGA_COMPRESSED) never cross a
// row, an extension area and the "TRUEVISION-XFILE." footer. The depth is BITSPERSAMPLE x
// SAMPLESPERPIXEL rounded up to 1 (8-bit grey holding only black and white), 4 or 8
// (colour-mapped, 16 or 256 entries), 24 or 32 (true colour; 32 stores the alpha plane).
// TGA_IMAGENAME is the image ID field, cut to 255 bytes; TGA_DESCRIPTOR the extension area's
// comment lines, 4 x 80 characters at most; TGA_BACKGROUND its key colour. Images over 65535
// pixels a side are refused.
Bytes WriteTga(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
