/*
 * Counts per-channel value frequencies of an RGB picture and scales histogram bars to a drawing
 * height.
 */
#include "imageops/histogram.h"

#include <algorithm>

#include "imageops/colour_math.h"

namespace imageops {

std::array<ValueCounts, 4> ChannelHistograms(const TImageBuffer& image) {
    std::array<ValueCounts, 4> counts{};
    if (image.PixelFormat() != TPixelFormat::pf24RGB) return counts;
    for (int y = 0; y < image.Height(); ++y) {
        const TRGB* row = image.RgbLine(y);
        for (int x = 0; x < image.Width(); ++x) {
            ++counts[0][row[x].r];
            ++counts[1][row[x].g];
            ++counts[2][row[x].b];
            ++counts[3][static_cast<std::size_t>(RGBToGray(row[x]))];
        }
    }
    return counts;
}

int BarHeight(std::int64_t count, std::int64_t largest, int height) {
    // Scales with integer truncation, e.g. count 50, largest 200, height 100 gives 50 × 100 / 200
    // = 25; a largest of 0 divides by 1.
    return static_cast<int>(count * height / std::max<std::int64_t>(1, largest));
}

}  // namespace imageops
