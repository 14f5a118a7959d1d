#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace output::codecs {

// A file that opened but does not decode (or an image a writer cannot encode); the message is
// the reason shown to the user. Never used for files that cannot be opened or created.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A reader's reasons for a file that does not decode, in the user's words: the format as the
// user knows it ("JPEG", "TIFF"), what is wrong, and a library's own message, if any, in
// brackets once cleaned of what means nothing to a user (surrounding blanks and line ends, a
// full stop, the capital of an ordinary first word).
std::string CutShortText(std::string_view format);                                   // The GIF file is cut short
std::string DamagedText(std::string_view format, std::string_view detail = {});      // The GIF file is damaged
std::string UnsupportedText(std::string_view format, std::string_view detail = {});  // … uses a feature …

// What a reader learned from the file besides the pixels.
struct ImageInfo {
    int bitsPerSample = 8;    // per channel as stored in the file
    int samplesPerPixel = 3;  // 1 grey/bilevel/palette, 3 colour, 4 colour with alpha
    double dpiX = 0;          // 0 when the file does not say
    double dpiY = 0;
    // How the stored raster is meant to be shown, as EXIF and TIFF number it: 1 as stored
    // (also when the file does not say), 2..8 mirrored and/or turned (imageops/upright.h).
    int orientation = 1;
    // The embedded ICC colour profile, as stored; empty when the file has none. Readers that
    // convert through the profile themselves (CMYK JPEG) leave it empty.
    std::vector<std::uint8_t> iccProfile = {};
    // The EXIF (TIFF structure, from its byte order mark on) and XMP blocks, from readers that
    // find them where Exiv2, which reads the metadata of the other files, does not look (HEIF
    // items after a grid's data); empty otherwise.
    std::vector<std::uint8_t> exif = {};
    std::vector<std::uint8_t> xmp = {};
};

// A decoded image: pf24RGB, or pf1g when the file is bilevel; an alpha channel of the file is
// the buffer's alpha plane.
struct DecodedImage {
    imageops::TImageBuffer image;
    ImageInfo info;
};

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using imageops::ProgressFn;

}  // namespace output::codecs
