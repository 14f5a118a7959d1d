#pragma once

#include "imageops/image_buffer.h"
#include "imageops/row_bands.h"

namespace imageops {

// Resamples the image (and its alpha plane) to w × h; -1 follows the aspect ratio of the
// other side, 0 keeps that side.
void Resample(TImageBuffer& image, int width, int height, TResampleFilter filter, const ProgressFn& progress = {});

}  // namespace imageops
