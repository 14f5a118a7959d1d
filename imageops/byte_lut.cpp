#include "imageops/byte_lut.h"

#include "imageops/colour_math.h"

namespace imageops {

int RoundToByte(double x) {
    if (!(x > 0)) return 0;
    if (x >= 255) return 255;
    return Round(x);
}

namespace {

void ApplyToRow(std::uint8_t* p, int width, const ByteLut& red, const ByteLut& green, const ByteLut& blue) {
    for (std::uint8_t* const stop = p + 3 * static_cast<std::ptrdiff_t>(width); p != stop; p += 3) {
        p[0] = blue[p[0]];
        p[1] = green[p[1]];
        p[2] = red[p[2]];
    }
}

}  // namespace

void ApplyLuts(TImageBuffer& image, const ByteLut& red, const ByteLut& green, const ByteLut& blue,
               const ProgressFn& progress) {
    ForEachRowBand(
        image.Height(),
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) ApplyToRow(image.ScanLine(y), image.Width(), red, green, blue);
        },
        progress);
}

}  // namespace imageops
