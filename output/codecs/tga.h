#pragma once

#include <string>

#include "imageops/colour_math.h"
#include "output/codecs/codec_types.h"

namespace output::codecs {

// Truevision TGA image types 1, 2, 3 and their run-length forms 9, 10, 11: colour-mapped (8- or
// 16-bit indices into 15/16/24/32-bit entries), true colour of 15, 16, 24 or 32 bits, grey of
// 8 bits (16 bits: grey and alpha); any origin corner. Alpha of the file becomes the alpha plane.
DecodedImage ReadTga(ByteView bytes, const ProgressFn& progress = {});

struct TgaWriteOptions {
    // bitsPerSample × samplesPerPixel rounded up to 1 (8-bit grey holding only black and white),
    // 4 or 8 (colour-mapped, 16 or 256 entries), 24 or 32 (true colour; 32 stores the alpha plane).
    int bitsPerSample = 8;
    int samplesPerPixel = 3;
    bool rle = true;
    std::string imageName;                            // the image ID field, cut to 255 bytes
    std::string descriptor;                           // the extension area's comment lines, 4 × 80 characters at most
    imageops::TColor background = imageops::clBlack;  // the extension area's key colour
};

// Writes a TGA 2.0 file: rows from the top, run-length packets never cross a row, an extension
// area and the "TRUEVISION-XFILE." footer. Images over 65535 pixels a side are refused.
Bytes WriteTga(const imageops::TImageBuffer& image, const TgaWriteOptions& options, const ProgressFn& progress = {});

}  // namespace output::codecs
