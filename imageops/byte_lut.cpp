#include "imageops/byte_lut.h"

#include "imageops/colour_math.h"

namespace imageops {

int RoundToByte(double x) {
    if (!(x > 0)) return 0;
    if (x >= 255) return 255;
    return Round(x);
}

void ApplyLuts(TImageBuffer& image, const ByteLut& red, const ByteLut& green, const ByteLut& blue,
               const ProgressFn& progress) {
    const int width = image.Width();
    ForEachRowBand(
        image.Height(),
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                std::uint8_t* p = image.ScanLine(y);
                std::uint8_t* const stop = p + 3 * static_cast<std::ptrdiff_t>(width);
                for (; p != stop; p += 3) {
                    p[0] = blue[p[0]];
                    p[1] = green[p[1]];
                    p[2] = red[p[2]];
                }
            }
        },
        progress);
}

}  // namespace imageops
