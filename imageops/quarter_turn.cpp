#include "imageops/quarter_turn.h"

#include <algorithm>
#include <cstring>

namespace imageops {
namespace {

// Square tiles keep the source rows a tile reads, and the destination rows it writes, in cache.
constexpr int kTile = 32;

// Destination (column c, row r) comes from source row c (or height - 1 - c when rows are
// reversed), column r (or width - 1 - r when columns are reversed).
template <int C>
TImageBuffer Swapped(const TImageBuffer& source, bool reverseRows, bool reverseColumns, const ProgressFn& progress) {
    const int width = source.Width();
    const int height = source.Height();
    TImageBuffer result;
    result.AllocateForOverwrite(height, width, source.PixelFormat());  // every pixel is written below
    const std::ptrdiff_t step = reverseRows ? -static_cast<std::ptrdiff_t>(source.RowLength()) : source.RowLength();
    const std::uint8_t* const firstRow = source.ScanLine(reverseRows ? height - 1 : 0);
    ForEachRowBand(
        width,
        [&](int begin, int end) {
            for (int r0 = begin; r0 < end; r0 += kTile)
                for (int c0 = 0; c0 < height; c0 += kTile) {
                    const int r1 = std::min(r0 + kTile, end);
                    const int c1 = std::min(c0 + kTile, height);
                    for (int r = r0; r < r1; ++r) {
                        const int x = reverseColumns ? width - 1 - r : r;
                        const std::uint8_t* in = firstRow + c0 * step + static_cast<std::ptrdiff_t>(x) * C;
                        std::uint8_t* out = result.ScanLine(r) + static_cast<std::ptrdiff_t>(c0) * C;
                        // Colour pixels move as four bytes, the spare one landing on the next
                        // pixel, which a later step writes; not for the last pixel of a row,
                        // where it would read past the source or write past the destination.
                        const int wideEnd = C == 3 && x + 1 < width ? std::min(c1, height - 1) : c0;
                        int c = c0;
                        for (; c < wideEnd; ++c, in += step, out += C) std::memcpy(out, in, 4);
                        for (; c < c1; ++c, in += step, out += C)
                            for (int k = 0; k < C; ++k) out[k] = in[k];
                    }
                }
        },
        progress, kTile);
    return result;
}

TImageBuffer Swapped(const TImageBuffer& source, bool reverseRows, bool reverseColumns, const ProgressFn& progress) {
    return source.PixelFormat() == TPixelFormat::pf8g ? Swapped<1>(source, reverseRows, reverseColumns, progress)
                                                      : Swapped<3>(source, reverseRows, reverseColumns, progress);
}

}  // namespace

TImageBuffer QuarterTurn(const TImageBuffer& source, bool counterClockwise, const ProgressFn& progress) {
    return Swapped(source, !counterClockwise, counterClockwise, progress);
}

TImageBuffer Transpose(const TImageBuffer& source, const ProgressFn& progress) {
    return Swapped(source, false, false, progress);
}

}  // namespace imageops
