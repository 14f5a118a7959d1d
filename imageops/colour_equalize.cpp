/*
 * Equalizes an image of three-byte pixels from its grey histogram. The histogram is counted in
 * parallel bands and merged under a lock, then turned into a first and last output level for each
 * grey value. A pixel is mapped through one of those two tables, indexed by its own channel
 * values, when its range is a single level or its 3 × 3 mean grey lies outside the range.
 * Otherwise it takes the mean colour. Results go to a separate buffer that is copied back
 * afterwards, with progress split 90 to 10.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "imageops/colour.h"
#include "imageops/colour_math.h"
#include "imageops/progress_span.h"

namespace imageops {
namespace {

using Histogram = std::array<std::int64_t, 256>;

Histogram GreyHistogram(const TImageBuffer& image) {
    Histogram total{};
    std::mutex lock;
    const int width = image.Width();
    ForEachRowBand(image.Height(), [&](int begin, int end) {
        Histogram local{};
        for (int y = begin; y < end; ++y) {
            const TRGB* row = image.RgbLine(y);
            for (int x = 0; x < width; ++x) ++local[static_cast<std::size_t>(RGBToGray(row[x]))];
        }
        // Each band counts into its own histogram and takes the lock only once, to merge it.
        std::lock_guard guard(lock);
        for (std::size_t v = 0; v < 256; ++v) total[v] += local[v];
    });
    return total;
}

// For every grey value, the first and the last output level its pixels would take if the
// histogram were spread evenly over 256 levels.
struct LevelRange {
    std::array<std::uint8_t, 256> left, right;
};

LevelRange SpreadLevels(const Histogram& histogram, std::int64_t pixels) {
    const double perLevel = static_cast<double>(pixels) / 256;
    LevelRange range{};
    int level = 0;
    double filled = 0;
    for (std::size_t v = 0; v < 256; ++v) {
        // Capped at 255 because leftover rounding in filled can carry level to 256.
        range.left[v] = static_cast<std::uint8_t>(std::min(level, 255));
        filled += static_cast<double>(histogram[v]);
        // The test is strict, so a level that is exactly full advances only with the next pixel.
        // Example: 512 pixels give 2 per level; 5 pixels of grey 0 give left 0 and right 2,
        // leaving 1 in level 2 for grey 1.
        while (filled > perLevel) {
            filled -= perLevel;
            ++level;
        }
        range.right[v] = static_cast<std::uint8_t>(std::min(level, 255));
    }
    return range;
}

// Rows begin..end of the result, read from the unchanged image. The 3 × 3 mean repeats the
// edge rows and columns; each channel's sum of nine is divided by 9, truncating.
void EqualizeRows(const TImageBuffer& image, const LevelRange& range, TImageBuffer& result, int begin, int end) {
    const int width = image.Width();
    const int height = image.Height();
    // Three-row sums per byte, at most 765, reused for each row of this band.
    std::vector<int> columnSums(3 * static_cast<std::size_t>(width));
    for (int y = begin; y < end; ++y) {
        const std::uint8_t* above = image.ScanLine(std::max(y - 1, 0));
        const std::uint8_t* here = image.ScanLine(y);
        const std::uint8_t* below = image.ScanLine(std::min(y + 1, height - 1));
        for (int i = 0; i < 3 * width; ++i) columnSums[static_cast<std::size_t>(i)] = above[i] + here[i] + below[i];

        std::uint8_t* out = result.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int* left = &columnSums[3 * static_cast<std::size_t>(std::max(x - 1, 0))];
            const int* mid = &columnSums[3 * static_cast<std::size_t>(x)];
            const int* right = &columnSums[3 * static_cast<std::size_t>(std::min(x + 1, width - 1))];
            const std::uint8_t* p = here + 3 * x;
            std::uint8_t mean[3];
            for (int c = 0; c < 3; ++c) mean[c] = static_cast<std::uint8_t>((left[c] + mid[c] + right[c]) / 9);
            const int grey = RGBToGray(p[2], p[1], p[0]);
            const int meanGrey = RGBToGray(mean[2], mean[1], mean[0]);
            const std::uint8_t lo = range.left[static_cast<std::size_t>(grey)];
            const std::uint8_t hi = range.right[static_cast<std::size_t>(grey)];
            // The tables come from grey values but index each channel's own value.
            const std::uint8_t* table = nullptr;
            // A one-level range maps through left. Otherwise a table is chosen only when the 3 × 3
            // mean grey falls outside lo..hi; a mean inside the range leaves table null, so the
            // pixel takes the mean colour.
            if (lo == hi)
                table = range.left.data();
            else if (meanGrey > hi)
                table = range.right.data();
            else if (meanGrey < lo)
                table = range.left.data();
            for (int c = 0; c < 3; ++c) out[3 * x + c] = table ? table[p[c]] : mean[c];
        }
    }
}

}  // namespace

void AutoEqualize(TImageBuffer& image, const ProgressFn& progress) {
    if (image.Empty()) return;
    const std::int64_t pixels = static_cast<std::int64_t>(image.Width()) * image.Height();
    const LevelRange range = SpreadLevels(GreyHistogram(image), pixels);

    // Written separately because EqualizeRows reads the rows above and below, which another band
    // could already have overwritten if the work were done in place.
    TImageBuffer result(image.Width(), image.Height(), TPixelFormat::pf24RGB);
    ForEachRowBand(
        image.Height(), [&](int begin, int end) { EqualizeRows(image, range, result, begin, end); },
        ProgressSpan(progress, 0, 90));
    const auto rowBytes = static_cast<std::size_t>(image.Width()) * 3;
    ForEachRowBand(
        image.Height(),
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) std::memcpy(image.ScanLine(y), result.ScanLine(y), rowBytes);
        },
        ProgressSpan(progress, 90, 100));
}

}  // namespace imageops
