#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "output/codecs/codec_image.h"

namespace output::codecs {

// Where an image lands on a page, in points from the bottom-left corner.
struct PagePlacement {
    double x = 0, y = 0, width = 0, height = 0;
};

// The image scaled up or down to the largest size that fits the page, keeping its aspect
// ratio, and centred; no margin.
inline PagePlacement FitOnPage(int imageWidth, int imageHeight, double pageWidth, double pageHeight) {
    const double scale = std::min(pageWidth / imageWidth, pageHeight / imageHeight);
    PagePlacement p;
    p.width = imageWidth * scale;
    p.height = imageHeight * scale;
    p.x = (pageWidth - p.width) / 2;
    p.y = (pageHeight - p.height) / 2;
    return p;
}

// A number for PDF and PostScript: at most 4 decimals, no trailing zeros, always a '.' whatever
// the process locale.
inline std::string PageNumber(double value) {
    value = std::round(value * 10000) / 10000;
    if (value == 0) value = 0;  // no "-0"
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4).ptr;
    std::string s(text, end);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

// Row y as the samples of a PDF or PostScript image: packed bits, 1 = white as in the buffer,
// for a pf1g image; red, green and blue bytes otherwise. scratch holds a row of colours.
inline void PageSampleRow(const imageops::TImageBuffer& image, int y, imageops::TRGB* scratch, std::uint8_t* out) {
    if (image.PixelFormat() == imageops::TPixelFormat::pf1g) {
        BilevelRow(image, y, out);
        return;
    }
    RgbRow(image, y, scratch);
    for (int x = 0; x < image.Width(); ++x, out += 3)
        out[0] = scratch[x].r, out[1] = scratch[x].g, out[2] = scratch[x].b;
}

}  // namespace output::codecs
