#include "imageops/quarter_turn.h"

#include <algorithm>

namespace imageops {
namespace {

// Source rows read per tile: their cache lines are reused by the neighbouring destination rows.
constexpr int kTile = 64;

template <int C>
TImageBuffer Turn(const TImageBuffer& source, bool counterClockwise, const ProgressFn& progress) {
    const int width = source.Width();
    const int height = source.Height();
    TImageBuffer result(height, width, source.PixelFormat());
    ForEachRowBand(
        width,
        [&](int begin, int end) {
            for (int c0 = 0; c0 < height; c0 += kTile) {
                const int c1 = std::min(c0 + kTile, height);
                for (int r = begin; r < end; ++r) {
                    std::uint8_t* out = result.ScanLine(r);
                    const int x = counterClockwise ? width - 1 - r : r;
                    for (int c = c0; c < c1; ++c) {
                        const std::uint8_t* in = source.ScanLine(counterClockwise ? c : height - 1 - c) + x * C;
                        for (int k = 0; k < C; ++k) out[c * C + k] = in[k];
                    }
                }
            }
        },
        progress);
    return result;
}

}  // namespace

TImageBuffer QuarterTurn(const TImageBuffer& source, bool counterClockwise, const ProgressFn& progress) {
    return source.PixelFormat() == TPixelFormat::pf8g ? Turn<1>(source, counterClockwise, progress)
                                                      : Turn<3>(source, counterClockwise, progress);
}

}  // namespace imageops
