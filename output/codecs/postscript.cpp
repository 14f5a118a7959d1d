/*
 * Writes an image as a one-page PostScript or EPS file. Write builds a text header holding the
 * bounding boxes, a placement transform and an `image` or `colorimage` call that reads hex rows
 * straight from the file. It then appends every row's samples as lowercase hex and closes with
 * grestore, showpage and the trailer. The two public functions share Write and differ only in the
 * `encapsulated` flag, which chooses between the FitOnPage placement on paper and the image at the
 * origin at one point per pixel.
 */
#include "output/codecs/postscript.h"

#include <cmath>
#include <string>
#include <vector>

#include "output/codecs/byte_io.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/page_layout.h"

namespace output::codecs {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

namespace {

Bytes Write(const TImageBuffer& source, const TIOParams& params, bool encapsulated, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const int width = image.Width(), height = image.Height();
    const bool bilevel = image.PixelFormat() == TPixelFormat::pf1g;
    const PagePlacement place = encapsulated ? PagePlacement{0, 0, double(width), double(height)}
                                             : FitOnPage(width, height, params.PDF_PAPERWIDTH, params.PDF_PAPERHEIGHT);
    // pf1g packs eight pixels per byte, rounded up (width 10 gives 2 bytes); any other format
    // takes 3 bytes per RGB pixel. This must equal the `line` string's length, because each
    // readhexstring call fills exactly that many bytes.
    const std::size_t rowBytes = bilevel ? (width + 7) / 8 : static_cast<std::size_t>(width) * 3;
    const std::string w = std::to_string(width), h = std::to_string(height);

    std::string header = encapsulated ? "%!PS-Adobe-3.0 EPSF-3.0\n" : "%!PS-Adobe-3.0\n";
    header += "%%Creator: Kelvane Photerra\n";
    // The integer box rounds outward so it covers the HiRes box: x 36.4 with width 500 gives 36
    // and 537.
    header += "%%BoundingBox: " + std::to_string(static_cast<long>(std::floor(place.x))) + " " +
              std::to_string(static_cast<long>(std::floor(place.y))) + " " +
              std::to_string(static_cast<long>(std::ceil(place.x + place.width))) + " " +
              std::to_string(static_cast<long>(std::ceil(place.y + place.height))) + "\n";
    header += "%%HiResBoundingBox: " + PageNumber(place.x) + " " + PageNumber(place.y) + " " +
              PageNumber(place.x + place.width) + " " + PageNumber(place.y + place.height) + "\n";
    header += "%%LanguageLevel: 1\n%%Pages: 1\n%%EndComments\n";
    if (!encapsulated) header += "%%Page: 1 1\n";
    header += "gsave\n" + PageNumber(place.x) + " " + PageNumber(place.y) + " translate\n" + PageNumber(place.width) +
              " " + PageNumber(place.height) + " scale\n";
    header += "/line " + std::to_string(rowBytes) + " string def\n";
    // The matrix maps the unit square to the samples with the first row at the top.
    const std::string matrix = " [" + w + " 0 0 -" + h + " 0 " + h + "] {currentfile line readhexstring pop}";
    header +=
        bilevel ? w + " " + h + " 1" + matrix + " image\n" : w + " " + h + " 8" + matrix + " false 3 colorimage\n";

    Bytes file;
    // The reservation counts two hex characters per byte, one newline per 39 bytes and some slack.
    file.reserve(header.size() + rowBytes * height * 2 + rowBytes * height / 39 + 64);
    PutText(file, header);
    static constexpr char kHex[] = "0123456789abcdef";
    std::vector<std::uint8_t> row(rowBytes);
    std::vector<TRGB> rgb(width);
    RowProgress report(progress, height);
    // The column count runs across rows, so lines wrap mid-row; readhexstring skips the newlines.
    int column = 0;
    for (int y = 0; y < height; ++y) {
        PageSampleRow(image, y, rgb.data(), row.data());  // `image` or `colorimage` samples
        for (std::uint8_t b : row) {
            file.push_back(static_cast<std::uint8_t>(kHex[b >> 4]));
            file.push_back(static_cast<std::uint8_t>(kHex[b & 15]));
            if (++column == 39) {  // lines of 78 characters, well under the 255 that DSC allows
                file.push_back('\n');
                column = 0;
            }
        }
        report(y + 1);
    }
    // A newline is written only if the last line is partial, so no empty line appears when the
    // byte total is a multiple of 39.
    PutText(file, std::string(column ? "\n" : "") + "grestore\nshowpage\n%%Trailer\n%%EOF\n");
    return file;
}

}  // namespace

Bytes WritePostScript(const TImageBuffer& image, const TIOParams& params, const ProgressFn& progress) {
    return Write(image, params, false, progress);
}

// The encapsulated form drops the %%Page comment and boxes the image at the origin.
Bytes WriteEncapsulatedPostScript(const TImageBuffer& image, const TIOParams& params, const ProgressFn& progress) {
    return Write(image, params, true, progress);
}

}  // namespace output::codecs
