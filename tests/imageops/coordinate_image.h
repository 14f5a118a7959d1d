#pragma once

#include <cstdint>

#include "imageops/image_buffer.h"

// Geometry fixtures: red = x and green = y (both below 256 here), blue 77, so every output
// pixel names the source pixel it came from. The alpha plane holds 1 + (x + 2y) mod 255, never transparent.
inline imageops::TImageBuffer Coordinates(int width, int height, bool withAlpha = false) {
    imageops::TImageBuffer image(width, height, imageops::TPixelFormat::pf24RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.RgbLine(y)[x] = {77, static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x)};
    if (withAlpha) {
        imageops::TImageBuffer& alpha = image.GetAlphaChannel();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) alpha.ScanLine(y)[x] = static_cast<std::uint8_t>(1 + (x + 2 * y) % 255);
    }
    return image;
}

inline imageops::TRGB CoordinatePixel(int x, int y) {
    return {77, static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x)};
}
inline std::uint8_t CoordinateAlpha(int x, int y) { return static_cast<std::uint8_t>(1 + (x + 2 * y) % 255); }
