/*
 * Shifts the hue, saturation and lightness of each three-byte pixel in parallel row bands. Each
 * pixel is converted to HSL, the offsets are added, and it is converted back, with results rounded
 * and clamped to bytes.
 */
#include <algorithm>
#include <cstdint>

#include "imageops/byte_lut.h"
#include "imageops/colour.h"

namespace imageops {
namespace {

// Hue as a fraction of a full turn, saturation and lightness, all 0..1.
struct Hsl {
    double h, s, l;
};

Hsl RgbToHsl(int red, int green, int blue) {
    const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    Hsl out{0, 0, (max + min) / 2};
    // Grey pixels have no hue or saturation, so both stay 0.
    if (max == min) return out;
    const double d = max - min;
    out.s = out.l >= 0.5 ? d / (2 - max - min) : d / (max + min);
    // Equal maxima resolve red first, then green.
    if (max == r)
        out.h = (g - b) / d;
    else if (max == g)
        out.h = (b - r) / d + 2;
    else
        out.h = (r - g) / d + 4;
    out.h /= 6;
    if (out.h < 0) out.h += 1;
    return out;
}

// x is wrapped only once, so hue changes beyond a full turn do not come back round.
double HueToChannel(double t1, double t2, double x) {
    if (x < 0)
        x += 1;
    else if (x > 1)
        x -= 1;
    if (6 * x < 1) return t1 + (t2 - t1) * 6 * x;
    if (2 * x < 1) return t2;
    if (3 * x < 2) return t1 + (t2 - t1) * (2.0 / 3 - x) * 6;
    return t1;
}

TRGB HslToRgb(Hsl c) {
    if (c.h < 0)
        c.h += 1;
    else if (c.h > 1)
        c.h -= 1;
    // Offsets can push saturation and lightness outside 0..1; clamping here keeps t1 and t2 within
    // 0..1.
    c.s = std::clamp(c.s, 0.0, 1.0);
    c.l = std::clamp(c.l, 0.0, 1.0);
    if (c.s == 0) {
        const auto v = static_cast<std::uint8_t>(RoundToByte(c.l * 255));
        return {v, v, v};
    }
    const double t2 = c.l <= 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const double t1 = 2 * c.l - t2;
    return {static_cast<std::uint8_t>(RoundToByte(HueToChannel(t1, t2, c.h - 1.0 / 3) * 255)),
            static_cast<std::uint8_t>(RoundToByte(HueToChannel(t1, t2, c.h) * 255)),
            static_cast<std::uint8_t>(RoundToByte(HueToChannel(t1, t2, c.h + 1.0 / 3) * 255))};
}

}  // namespace

void AdjustHSL(TImageBuffer& image, int hue, int saturation, int lightness, const ProgressFn& progress) {
    if (image.Empty()) return;
    // Example: hue 90 gives dh 0.25. Pure red (0, 1, 0.5) becomes hue 0.25 with t1 0 and t2 1, and
    // converts to red 0, green 255 and blue 0.5 × 255 = 127.5, which rounds to 128.
    const double dh = hue / 360.0, ds = saturation / 100.0, dl = lightness / 100.0;
    const int width = image.Width();
    ForEachRowBand(
        image.Height(),
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                TRGB* row = image.RgbLine(y);
                for (int x = 0; x < width; ++x) {
                    Hsl c = RgbToHsl(row[x].r, row[x].g, row[x].b);
                    row[x] = HslToRgb({c.h + dh, c.s + ds, c.l + dl});
                }
            }
        },
        progress);
}

}  // namespace imageops
