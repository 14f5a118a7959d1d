#pragma once

#include <cstdint>
#include <vector>

#include "imageops/image_buffer.h"

namespace output::codecs {

// An image as palette indices, one byte per pixel, rows top to bottom without padding.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<imageops::TRGB> palette;

    const std::uint8_t* Row(int y) const { return indices.data() + static_cast<std::size_t>(y) * width; }
};

// Reduces a pf1g or pf24RGB image to at most `colours` colours (2..256): 2 colours threshold
// at grey 128 to {black, white}; an image with few enough colours keeps them exactly;
// otherwise libimagequant picks the palette and remaps with dithering.
IndexedImage ReduceColours(const imageops::TImageBuffer& image, int colours);

}  // namespace output::codecs
