/*
 * Sharpens 24-bit rows with a precomputed table of results indexed by channel value and box mean.
 * The image is copied once, so every band reads unchanged pixels while it writes in place. Each
 * band keeps running column sums over its vertical window and builds per-row prefix sums. From
 * these it takes each box sum in constant time, less the pixel's own row and column. The table is
 * read-only and is shared by all threads.
 */
#include "imageops/sharpen.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imageops/operation_support.h"

namespace imageops {
namespace {

// result[v][mean] = ClampByte(Trunc((v - mean) × factor + v)).
std::vector<std::uint8_t> MakeTable(double factor) {
    // The index is v × 256 + mean; mean is an average of bytes, so it stays within 0..255.
    std::vector<std::uint8_t> table(256 * 256);
    for (int v = 0; v < 256; ++v)
        for (int mean = 0; mean < 256; ++mean)
            table[static_cast<std::size_t>(v * 256 + mean)] = ClampTruncByte((v - mean) * factor + v);
    return table;
}

// Rows [begin, end) of the result. columnSums holds, per row byte, the sum of that column over
// the box rows of the current row, and slides down one row per output row.
void SharpenRows(const TImageBuffer& source, TImageBuffer& result, int h, const std::uint8_t* table, int begin,
                 int end) {
    const int width = source.Width();
    const int height = source.Height();
    const int bytes = width * 3;
    std::vector<std::int64_t> columnSums(static_cast<std::size_t>(bytes));
    // Indices 0..2 stay zero and stand for the empty prefix before column 0; a stride of 3 keeps
    // the channels apart.
    std::vector<std::int64_t> columnPrefix(static_cast<std::size_t>(bytes + 3));
    std::vector<std::int64_t> rowPrefix(static_cast<std::size_t>(bytes + 3));
    // The window is rebuilt from the source for the band's first row, so a band needs no state
    // left by an earlier band.
    for (int r = std::max(0, begin - h); r <= std::min(height - 1, begin + h); ++r) {
        const std::uint8_t* row = source.ScanLine(r);
        for (int i = 0; i < bytes; ++i) columnSums[static_cast<std::size_t>(i)] += row[i];
    }
    for (int y = begin; y < end; ++y) {
        const std::uint8_t* row = source.ScanLine(y);
        std::uint8_t* out = result.ScanLine(y);
        // Prefix sums per channel: prefix[3 × x + c] = Σ of channel c over columns < x.
        for (int i = 0; i < bytes; ++i) {
            const auto k = static_cast<std::size_t>(i);
            columnPrefix[k + 3] = columnPrefix[k] + columnSums[k];
            rowPrefix[k + 3] = rowPrefix[k] + row[i];
        }
        // This counts the window's rows less the pixel's own row: y = 0, h = 2 and height 10 give
        // rows 0..2, so boxRows is 2.
        const std::int64_t boxRows = std::min(height - 1, y + h) - std::max(0, y - h);
        for (int x = 0; x < width; ++x) {
            const int x0 = std::max(0, x - h);
            const int x1 = std::min(width - 1, x + h);
            const std::int64_t count = static_cast<std::int64_t>(x1 - x0) * boxRows;
            for (int c = 0; c < 3; ++c) {
                const auto i = static_cast<std::size_t>(3 * x + c);
                const auto lo = static_cast<std::size_t>(3 * x0 + c);
                const auto hi = static_cast<std::size_t>(3 * (x1 + 1) + c);
                const std::uint8_t v = row[i];
                int mean = 0;
                if (count != 0) {
                    const std::int64_t box = columnPrefix[hi] - columnPrefix[lo];
                    const std::int64_t ownRow = rowPrefix[hi] - rowPrefix[lo];
                    // Taking away both the own row and the own column removes the pixel twice, so
                    // v is added back once. For h = 1, a 3×3 box of 10s with 40 at its centre: 120
                    // − 60 − 60 + 40 = 40, over a count of 4, gives a mean of 10. The numerator is
                    // never negative, so the division rounds down.
                    mean = static_cast<int>((box - ownRow - columnSums[i] + v) / count);
                }
                out[i] = table[static_cast<std::size_t>(v * 256 + mean)];
            }
        }
        // The window for row y + 1 is y + 1 − h .. y + 1 + h: row y + h + 1 enters and row y − h
        // leaves, each only where it lies inside the image. After the band's last row nothing is
        // updated.
        if (y + 1 < end) {
            if (y + h + 1 < height) {
                const std::uint8_t* entering = source.ScanLine(y + h + 1);
                for (int i = 0; i < bytes; ++i) columnSums[static_cast<std::size_t>(i)] += entering[i];
            }
            if (y - h >= 0) {
                const std::uint8_t* leaving = source.ScanLine(y - h);
                for (int i = 0; i < bytes; ++i) columnSums[static_cast<std::size_t>(i)] -= leaving[i];
            }
        }
    }
}

}  // namespace

void Sharpen(TImageBuffer& image, int intensity, int neighbourhood, const ProgressFn& progress) {
    if (image.Empty()) return;
    RequireFormat(image, kSharpenFormats, "Sharpen");
    // A half-size beyond the image covers the same clipped box.
    const int h = std::clamp(neighbourhood / 2, 0, std::max(image.Width(), image.Height()));
    const std::vector<std::uint8_t> table = MakeTable(intensity / 10.0);
    // Writing in place without this copy would feed already sharpened pixels into other rows'
    // means.
    const TImageBuffer source = CopyPixels(image);
    ForEachRowBand(
        image.Height(), [&](int begin, int end) { SharpenRows(source, image, h, table.data(), begin, end); }, progress);
}

}  // namespace imageops
