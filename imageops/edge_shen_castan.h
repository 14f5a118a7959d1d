#pragma once

#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace imageops {

inline constexpr FormatSet kEdgeDetectShenCastanFormats{TPixelFormat::pf24RGB};
// The Shen–Castan edge detector (infinite symmetric exponential filter, binary Laplacian,
// adaptive gradient, hysteresis). Leaves a pf1g image of the same size with black edges on
// white; its first column and last row are always white. The alpha plane is kept.
//   ratio: share of the embedded image counted below the high threshold (0.99 in the chain)
//   smooth: the filter's b, 0 < b < 1 (0.9)
//   windowSize: side of the adaptive-gradient window (7); beyond 51 the window stays 51 wide,
//     because a wider one would reach past the 27-pixel wrapped border
//   thinFactor: along a traced edge only every thinFactor-th pixel stays strong; 0 = all
//   hysteresis: low threshold = high / 2; off: both equal
void EdgeDetectShenCastan(TImageBuffer& image, double ratio, double smooth, int windowSize, int thinFactor,
                          bool hysteresis, const ProgressFn& progress = {});

}  // namespace imageops
