/*
 * Reduces red eye over a whole pf24RGB image in row bands. Each pixel's new value depends only on
 * its own colour, so each row reads and writes only itself.
 */
#include "imageops/red_eye.h"

#include <algorithm>
#include <cmath>

#include "imageops/colour_math.h"
#include "imageops/operation_support.h"

namespace imageops {
namespace {

void RemoveRedEye(TRGB& p) {
    const double r = p.r, g = p.g, b = p.b;
    const double q = g <= 1 ? b : b / g;
    const double w = std::clamp(std::sqrt(q), 0.5, 1.5);
    const double rr = r / std::max(g + b, 1.0) * w;
    if (!(rr > 0.7)) return;
    // Example r 200, g 50, b 50: q = 1, w = 1, rr = 2, l = 0.025, m ≈ 0.0006, giving red 0, blue
    // 25 and green 38. rr > 0.7 makes l < 1, so m < 1 and every channel only shrinks, keeping each
    // cast within a byte.
    const double l = std::max(1.775 - (0.75 * rr + 0.25), 0.0);
    const double m = l * l;
    p.r = static_cast<std::uint8_t>(Round(r * m));
    p.b = static_cast<std::uint8_t>(Round(b * (1 - (1 - m) / 2)));
    p.g = static_cast<std::uint8_t>(Round(g * (1 - (1 - m) / 4)));
}

}  // namespace

void RemoveRedEyes(TImageBuffer& image, const ProgressFn& progress) {
    if (image.Empty()) return;
    RequireFormat(image, kRemoveRedEyesFormats, "RemoveRedEyes");
    ForEachRowBand(
        image.Height(),
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                TRGB* row = image.RgbLine(y);
                for (int x = 0; x < image.Width(); ++x) RemoveRedEye(row[x]);
            }
        },
        progress);
}

}  // namespace imageops
