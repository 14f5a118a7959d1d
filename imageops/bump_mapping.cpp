/*
 * Relights an image of three-byte pixels as if its grey values were a height field. A grey copy is
 * made first. Then each row band, in parallel, takes the grey slopes around each pixel and bends
 * them by the pixel's offset from the light point over the reach (width or height). It looks the
 * pair up in a cone-shaped light table whose brightness falls off from its centre, and mixes that
 * tinted light with the original byte by intensity percent.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "imageops/colour_math.h"
#include "imageops/effects_distort.h"
#include "imageops/operation_support.h"

namespace imageops {
namespace {

using LightTable = std::array<std::array<std::uint8_t, 256>, 256>;

// table[i][j] = Trunc((1 - √(u² + v²)) × 256), at least 0, with u = (i - 128) / 128 and
// v = (j - 128) / 128. The centre would be 256, which a byte cannot hold: it takes the mean of
// its two diagonal neighbours instead.
const LightTable& Light() {
    static const LightTable table = [] {
        LightTable t{};
        for (int i = 0; i < 256; ++i)
            for (int j = 0; j < 256; ++j) {
                const double u = (i - 128) / 128.0;
                const double v = (j - 128) / 128.0;
                const double level = std::max(1 - std::sqrt(u * u + v * v), 0.0);
                t[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                    static_cast<std::uint8_t>(static_cast<int>(level * 256));
            }
        t[128][128] = static_cast<std::uint8_t>((t[129][129] + t[127][127]) >> 1);
        return t;
    }();
    return table;
}

// ClampByte(slope - Trunc(offset / reach × 128) + 128) for a light offset of any size.
int Normal(int slope, double offset, double reach) {
    // Example: offset -50 with reach 100 gives tilt -64, so slope 10 becomes 10 + 64 + 128 = 202;
    // a flat pixel on the light point lands on 128, the table's brightest centre.
    const double tilt = std::trunc(offset / reach * 128);
    return ClampTruncByte(slope - tilt + 128);
}

}  // namespace

void BumpMapping(TImageBuffer& image, int lightX, int lightY, int width, int height, int intensity, TRGB colour,
                 const ProgressFn& progress) {
    // width and height divide the light offsets in Normal, so a zero reach returns before any
    // pixel changes.
    if (image.Empty() || width == 0 || height == 0) return;
    RequireFormat(image, kBumpMappingFormats, "BumpMapping");
    const int w = image.Width();
    const int h = image.Height();
    // Slopes read neighbours from this copy because the bands rewrite image rows in place,
    // including rows that another band reads.
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const auto g = [&](int x, int y) { return static_cast<int>(grey[static_cast<std::size_t>(y) * w + x]); };
    for (int y = 0; y < h; ++y) {
        const TRGB* row = image.RgbLine(y);
        for (int x = 0; x < w; ++x)
            grey[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(RGBToGray(row[x]));
    }
    const LightTable& light = Light();
    // intensity is the percent of the original value kept and the rest is the light's share; for
    // example, 30 keeps 0.3 of v and adds 0.7 of the tinted light.
    const double mix = intensity;
    const double lightShare = 100.0 - intensity;
    // Ordered blue, green, red, the byte order within a pixel, so tint[c] matches row[3 * x + c].
    const std::array<double, 3> tint{static_cast<double>(colour.b), static_cast<double>(colour.g),
                                     static_cast<double>(colour.r)};
    ForEachRowBand(
        h,
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                std::uint8_t* row = image.ScanLine(y);
                for (int x = 0; x < w; ++x) {
                    // Central differences with the edge column or row repeated: at x = 0 the slope
                    // is g(1, y) - g(0, y).
                    const int sx = g(std::min(x + 1, w - 1), y) - g(std::max(x - 1, 0), y);
                    const int sy = g(x, std::min(y + 1, h - 1)) - g(x, std::max(y - 1, 0));
                    const int nx = Normal(sx, static_cast<double>(x) - lightX, width);
                    const int ny = Normal(sy, static_cast<double>(y) - lightY, height);
                    const double lit =
                        light[static_cast<std::size_t>(nx)][static_cast<std::size_t>(ny)] * lightShare / 100;
                    for (int c = 0; c < 3; ++c) {
                        std::uint8_t& v = row[3 * x + c];
                        v = ClampRoundByte(v * mix / 100 + lit * tint[static_cast<std::size_t>(c)] / 255);
                    }
                }
            }
        },
        progress);
}

}  // namespace imageops
