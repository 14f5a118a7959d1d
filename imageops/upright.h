#pragma once

#include "imageops/image_buffer.h"

namespace imageops {

// Turns and flips a raster stored in an EXIF orientation (1..8: 1 as shown, 2 mirrored, 3 upside
// down, 4 upside down mirrored, 5 transposed, 6 needs a clockwise quarter turn, 7 transversed,
// 8 needs a counter-clockwise quarter turn) into the picture as it is meant to be shown. Any
// pixel format; the alpha plane moves with the colour. Other values change nothing.
void TurnUpright(TImageBuffer& image, int orientation);

}  // namespace imageops
