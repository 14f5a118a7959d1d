#pragma once

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

// The first page in any layout libtiff can read: bilevel pages give pf1g, everything else
// pf24RGB with an alpha plane when the page has an alpha sample.
DecodedImage ReadTiff(ByteView file, const ProgressFn& progress = {});
// One page, compressed by TIFF_COMPRESSION, in the layout BITSPERSAMPLE x SAMPLESPERPIXEL asks
// for: 1 x 1 bilevel; 2..8 x 1 a palette of up to 2^bits colours, or 8-bit grey when the image is
// grey or TIFF_PHOTOMETINTEPRET asks for grey; 16 x 1 16-bit grey; 8 or 16 x 3 colour. Fax
// compressions always write bilevel, JPEG always 8-bit. TIFF_PHOTOMETINTEPRET: WHITEISZERO and
// BLACKISZERO choose the grey/bilevel sense, RGBPALETTE a palette, CMYK separated inks, CIELAB
// 8-bit CIE L*a*b*, YCBCR and RGB colour (JPEG compression always stores colour as YCbCr);
// TRANSPMASK has no meaning for a whole picture and writes the depth's ordinary
// interpretation. Colour images with transparency keep it as an unassociated alpha sample.
// Also records TIFF_XPOS and TIFF_YPOS (inches) unless both are 0, the texts TIFF_DOCUMENTNAME,
// TIFF_IMAGEDESCRIPTION and TIFF_PAGENAME unless empty, TIFF_PAGENUMBER with TIFF_PAGECOUNT
// unless the number is below 0, and DPIX and DPIY when both are above 0.
Bytes WriteTiff(const imageops::TImageBuffer& image, const TIOParams& params, const ProgressFn& progress = {});

}  // namespace output::codecs
