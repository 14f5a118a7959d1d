#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imageops/image_buffer.h"

namespace output::codecs {

// An image as palette indices, one byte per pixel, rows top to bottom without padding.
struct PalettedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<imageops::TRGB> palette;  // at most the requested number of colours

    const std::uint8_t* Row(int y) const { return indices.data() + static_cast<std::size_t>(y) * width; }
};

// Reduces a pf1g or pf24RGB image to at most `colours` colours (2..256).
// - 2 colours: a threshold at grey 128, palette {black, white} (index 1 = white), so a bilevel
//   image keeps its exact pixels;
// - an image with at most `colours` distinct colours keeps them exactly, palette in order of
//   first appearance;
// - otherwise libimagequant chooses the palette, and each pixel takes its nearest entry with
//   Floyd-Steinberg dithering at half strength.
// Throws DecodeError when the quantiser fails.
PalettedImage ReducePalette(const imageops::TImageBuffer& image, int colours);

// The index of the palette entry nearest to colour (least squared RGB distance, the first of
// equals); 0 for an empty palette.
int NearestPaletteIndex(std::span<const imageops::TRGB> palette, imageops::TRGB colour);

}  // namespace output::codecs
