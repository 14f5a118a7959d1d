#pragma once

#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace imageops {

// An exact quarter turn of a pf8g or pf24RGB plane (no alpha). Counter-clockwise, source
// column x becomes row width - 1 - x and source row y becomes column y; clockwise the other
// way round. Width and height swap.
TImageBuffer QuarterTurn(const TImageBuffer& source, bool counterClockwise, const ProgressFn& progress = {});

}  // namespace imageops
