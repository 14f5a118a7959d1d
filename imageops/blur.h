#pragma once

#include <array>

#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace imageops {

// Gaussian weights in 16.16 fixed point for the offsets -100..100, and the half-width n
// (1..100) beyond which every weight is 0.
struct TGaussianKernel {
    std::array<int, 201> weights{};
    int halfWidth = 1;
    int operator[](int offset) const { return weights[static_cast<std::size_t>(offset + 100)]; }
};
// Weight of offset d: Round(exp(-(d / radius)² / 2) × 65536 / sum of all 201 exponentials).
// radius must be > 0.
TGaussianKernel GaussianKernel(double radius);

inline constexpr FormatSet kBlurFormats{TPixelFormat::pf8g, TPixelFormat::pf24RGB};
// Gaussian blur; radius is the standard deviation in pixels. Every row is filtered first,
// then every column of the result, each pass rounding to bytes; edge pixels repeat.
// radius <= 0 leaves the image unchanged.
void Blur(TImageBuffer& image, double radius, const ProgressFn& progress = {});

}  // namespace imageops
