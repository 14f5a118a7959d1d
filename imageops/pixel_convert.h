#pragma once

#include "imageops/image_buffer.h"

namespace imageops {

// Converts the buffer in place, keeping its alpha plane. Returns false (buffer unchanged)
// when no conversion to that format exists.
bool ConvertPixelFormat(TImageBuffer& image, TPixelFormat target);

// A pf24RGB copy of any convertible buffer (alpha plane included).
TImageBuffer ToRgb24(const TImageBuffer& image);

}  // namespace imageops
