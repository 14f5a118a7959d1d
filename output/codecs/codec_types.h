#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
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

// What a reader learned from the file besides the pixels.
struct ImageInfo {
    int bitsPerSample = 8;    // per channel as stored in the file
    int samplesPerPixel = 3;  // 1 grey/bilevel/palette, 3 colour, 4 colour with alpha
    double dpiX = 0;          // 0 when the file does not say
    double dpiY = 0;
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
