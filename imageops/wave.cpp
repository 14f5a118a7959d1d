/*
 * Applies a ripple centred on the image to 24-bit rows, sampling a copy of the pixels. Each output
 * pixel's offset from the centre is scaled so that both axes are measured on the longer side's
 * scale. The sine of that distance sets how far the source point moves, either along the line
 * through the centre or diagonally. The colour is then blended bilinearly from the four nearest
 * source pixels. Output rows and source rows are both counted from the bottom of the image.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imageops/effects_distort.h"
#include "imageops/operation_support.h"

namespace imageops {

void Wave(TImageBuffer& image, int amplitude, int wavelength, int phase, bool reflective, const ProgressFn& progress) {
    if (image.Empty() || amplitude == 0 || wavelength == 0) return;
    RequireFormat(image, kWaveFormats, "Wave");
    constexpr double kPi = 3.14159265358979323846;
    const int w = image.Width();
    const int h = image.Height();
    const double cx = (w - 1) / 2.0;
    const double cy = (h - 1) / 2.0;
    const double halfW = w / 2.0, halfH = h / 2.0;
    // With w = 200 and h = 100, ys is 2: a pixel 50 rows above the centre gets the same dy as one
    // 100 columns to its right.
    const double xs = w >= h ? 1.0 : halfH / halfW;
    const double ys = w >= h ? halfW / halfH : 1.0;
    // The sine completes one period for every 2 × wavelength units of d; the phase is given in
    // degrees.
    const double lambda = 2.0 * wavelength;
    const double p = phase * kPi / 180;
    const double amp = amplitude;
    // Images one pixel wide or high have no second column or row to blend with: the edge
    // pixel stands in for it.
    const int lastX = std::max(w - 2, 0), lastY = std::max(h - 2, 0);
    const TImageBuffer source = CopyPixels(image);
    // Rows are counted from the bottom of the image here, for the output and the source.
    const auto sourceRow = [&](int fromBottom) { return source.ScanLine(h - 1 - fromBottom); };
    ForEachRowBand(
        h,
        [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                // The centre is symmetric, so flipping y only changes the sign of dy. sourceRow
                // flips back the same way, so sy uses the same count.
                const int y = h - 1 - row;
                const double dy = (y - cy) * ys;
                std::uint8_t* out = image.ScanLine(row);
                for (int x = 0; x < w; ++x) {
                    const double dx = (x - cx) * xs;
                    const double d = std::sqrt(dx * dx + dy * dy);
                    const double s = std::sin(d / lambda * (2 * kPi) + p);
                    double sx, sy;
                    if (reflective) {
                        const double a = std::fabs(s) * amp;
                        // In reflective mode the scaled offset is multiplied by |s| × amp and then
                        // unscaled: at s = 0.5 and amplitude 2 the factor is 1, so the pixel
                        // samples itself.
                        sx = cx + dx * a / xs;
                        sy = cy + dy * a / ys;
                    } else {
                        const double a = s * amp;
                        // In the other mode the same displacement s × amp is added to both scaled
                        // offsets, so the shift is diagonal.
                        sx = (a + dx) / xs + cx;
                        sy = (a + dy) / ys + cy;
                    }
                    // Clamping to one column and one row short of the edge leaves room for ix + 1
                    // and iy + 1; the min calls cover images only one pixel wide or high.
                    const int ix = ClampTrunc(sx, 0, lastX), iy = ClampTrunc(sy, 0, lastY);
                    const int ix1 = std::min(ix + 1, w - 1), iy1 = std::min(iy + 1, h - 1);
                    // trunc rounds toward zero, so a negative coordinate gives a negative
                    // fraction; adding 1 brings it into 0..1.
                    double fx = sx - std::trunc(sx), fy = sy - std::trunc(sy);
                    if (fx < 0) fx += 1;
                    if (fy < 0) fy += 1;
                    const std::uint8_t* r0 = sourceRow(iy);
                    const std::uint8_t* r1 = sourceRow(iy1);
                    for (int c = 0; c < 3; ++c) {
                        const double p00 = r0[3 * ix + c], p10 = r0[3 * ix1 + c];
                        const double p01 = r1[3 * ix + c], p11 = r1[3 * ix1 + c];
                        out[3 * x + c] =
                            ClampTruncByte((1 - fy) * ((1 - fx) * p00 + fx * p10) + fy * ((1 - fx) * p01 + fx * p11));
                    }
                }
            }
        },
        progress);
}

}  // namespace imageops
