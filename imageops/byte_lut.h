#pragma once

#include <array>
#include <cstdint>

#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace imageops {

// One output value per input channel value 0..255.
using ByteLut = std::array<std::uint8_t, 256>;

template <class Formula>
ByteLut MakeLut(Formula formula) {
    ByteLut lut{};
    for (int v = 0; v < 256; ++v) lut[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(formula(v));
    return lut;
}

// ClampByte(Round(x)) without converting an out-of-range double to int; NaN gives 0.
int RoundToByte(double x);

// Replaces each red, green and blue value of a pf24RGB buffer through its channel's table.
void ApplyLuts(TImageBuffer& image, const ByteLut& red, const ByteLut& green, const ByteLut& blue,
               const ProgressFn& progress);

}  // namespace imageops
