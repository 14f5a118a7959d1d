#pragma once

#include "output/codecs/codec_types.h"

namespace output::codecs {

// How a bilevel image is coded inside the PDF; the value is the stored PDF_COMPRESSION number.
enum class PdfBilevelCompression : int {
    None = 0,
    RunLength = 1,
    FaxG4 = 2,  // CCITT Group 4
    Flate = 3,
};

struct PdfWriteOptions {
    double pageWidth = 595;  // points
    double pageHeight = 842;
    PdfBilevelCompression bilevelCompression = PdfBilevelCompression::FaxG4;
};

// A one-page PDF 1.4: the image scaled to the largest size that fits the page with its aspect
// ratio kept, centred, no margin (FitOnPage). A pf1g image is a 1-bit DeviceGray image coded by
// bilevelCompression; any other image is an 8-bit DeviceRGB image, Flate coded (lossless), with
// its alpha plane as a Flate-coded soft mask when it is not entirely opaque. The document
// information texts are empty.
Bytes WritePdf(const imageops::TImageBuffer& image, const PdfWriteOptions& options, const ProgressFn& progress = {});

}  // namespace output::codecs
