#pragma once

#include <array>
#include <cstdint>

#include "imageops/image_buffer.h"

namespace imageops {

// How many pixels take each value 0..255.
using ValueCounts = std::array<std::int64_t, 256>;

// The counts of red, green, blue and grey (RGBToGray), in that order, of a pf24RGB picture;
// all zero for any other pixel format.
std::array<ValueCounts, 4> ChannelHistograms(const TImageBuffer& image);

// The height of a histogram bar drawn height pixels tall for the largest count: count × height
// / largest, truncating; a largest count of 0 counts as 1.
int BarHeight(std::int64_t count, std::int64_t largest, int height);

}  // namespace imageops
