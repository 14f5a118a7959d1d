#pragma once

#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace imageops {

// Exact quarter turns and transposes of pf8g or pf24RGB planes (the alpha plane is not
// carried over). Width and height swap.

// Counter-clockwise, source column x becomes row width - 1 - x and source row y becomes
// column y; clockwise the other way round.
TImageBuffer QuarterTurn(const TImageBuffer& source, bool counterClockwise, const ProgressFn& progress = {});

// Source column x becomes row x.
TImageBuffer Transpose(const TImageBuffer& source, const ProgressFn& progress = {});

}  // namespace imageops
