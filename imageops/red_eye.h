#pragma once

#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace imageops {

inline constexpr FormatSet kRemoveRedEyesFormats{TPixelFormat::pf24RGB};
// Darkens and desaturates every strongly red pixel of the whole image (red over green + blue,
// weighted by √(blue / green), above 0.7); other pixels stay as they are.
void RemoveRedEyes(TImageBuffer& image, const ProgressFn& progress = {});

}  // namespace imageops
