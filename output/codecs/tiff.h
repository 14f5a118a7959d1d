#pragma once

#include <string>

#include "output/codecs/codec_types.h"
#include "output/io_params.h"

namespace output::codecs {

struct TiffWriteOptions {
    // 1 x 1 bilevel; 2..8 x 1 a palette of up to 2^bits colours, or 8-bit grey when the image
    // is grey or the photometric interpretation asks for grey; 16 x 1 16-bit grey; 8 or
    // 16 x 3 colour. Fax compressions always write bilevel, JPEG always 8-bit.
    int bitsPerSample = 8;
    int samplesPerPixel = 3;
    TTiffCompression compression = TTiffCompression::Uncompressed;
    // WHITEISZERO and BLACKISZERO choose the grey/bilevel sense, RGBPALETTE a palette, CMYK
    // separated inks, CIELAB 8-bit CIE L*a*b*, YCBCR and RGB colour (JPEG compression always
    // stores colour as YCbCr). TRANSPMASK has no meaning for a whole picture: it writes the
    // depth's ordinary interpretation.
    TTiffPhotometric photometric = TTiffPhotometric::RGB;
    double xPosition = 0;  // inches
    double yPosition = 0;
    std::string documentName;
    std::string imageDescription;
    std::string pageName;
    int pageNumber = -1;  // -1: no PageNumber tag
    int pageCount = -1;
    int dpiX = 0;  // 0: no resolution
    int dpiY = 0;
};

// The first page in any layout libtiff can read: bilevel pages give pf1g, everything else
// pf24RGB with an alpha plane when the page has an alpha sample.
DecodedImage ReadTiff(ByteView file, const ProgressFn& progress = {});
// One page. Colour images with transparency keep it as an unassociated alpha sample.
Bytes WriteTiff(const imageops::TImageBuffer& image, const TiffWriteOptions& options, const ProgressFn& progress = {});

}  // namespace output::codecs
