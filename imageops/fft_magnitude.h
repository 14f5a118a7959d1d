#pragma once

#include "imageops/image_buffer.h"

namespace imageops {

// The centred log magnitudes of a picture's Fourier transform: the picture sampled onto a side × side grid
// (nearest pixel; side a power of two), the two-dimensional discrete Fourier transform of each
// channel, log(1 + |F|) scaled so the largest becomes 255 (truncating), and the zero frequency
// moved to the centre. Grey takes the picture's grey values and gives the same values in all
// three channels; otherwise each colour channel has its own. A pf24RGB side × side picture,
// black for an empty picture or one of another pixel format.
TImageBuffer FftMagnitudes(const TImageBuffer& image, bool grayScale, int side);

}  // namespace imageops
