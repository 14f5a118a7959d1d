/*
 * Applies a 3 × 3 convolution kernel to three-byte pixels, each channel byte against the same
 * channel of its eight neighbours. ApplyFilter picks 32- or 64-bit sums from the kernel's total
 * weight. Convolve builds nine product tables and a ClampedQuotient, and copies the pixels so that
 * reads see the unchanged image. Row bands then write their results in place. Edge rows and
 * columns repeat.
 */
#include "imageops/convolution.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "imageops/operation_support.h"

namespace imageops {
namespace {

// ClampByte(abs(sum) div divisor), truncating. Divisors up to kTableLimit look the quotient
// up so that the pixel loop does not divide.
class ClampedQuotient {
public:
    // A zero divisor counts as 1. Saturation is 256 × divisor, the smallest magnitude whose
    // quotient exceeds 255: divisor 9 gives 2304, and a sum of -100 gives 100 / 9 = 11.
    explicit ClampedQuotient(std::int32_t divisor) : m_divisor(divisor == 0 ? 1 : divisor) {
        if (m_divisor > 0) m_saturation = 256 * m_divisor;
        if (m_divisor > 0 && m_divisor <= kTableLimit) {
            // The largest tabled divisor needs 1024 × 256 bytes.
            m_table.resize(static_cast<std::size_t>(m_saturation));
            for (std::size_t i = 0; i < m_table.size(); ++i)
                m_table[i] = static_cast<std::uint8_t>(static_cast<std::int64_t>(i) / m_divisor);
        }
    }

    std::uint8_t operator()(std::int64_t sum) const {
        const std::int64_t magnitude = sum < 0 ? -sum : sum;
        // This must come before the saturation test: a negative divisor leaves m_saturation at 0,
        // which would turn every sum into 255.
        if (m_divisor < 0) return 0;  // a non-negative sum over a negative divisor
        if (magnitude >= m_saturation) return 255;
        if (!m_table.empty()) return m_table[static_cast<std::size_t>(magnitude)];
        return static_cast<std::uint8_t>(magnitude / m_divisor);
    }

private:
    static constexpr std::int64_t kTableLimit = 1024;
    std::int64_t m_divisor;
    std::int64_t m_saturation = 0;
    std::vector<std::uint8_t> m_table;
};

// The nine product tables t_k[v] = value_k × v. Sum is 32-bit when no sum of nine products
// can overflow it (every kernel the dialogs can make), else 64-bit.
template <typename Sum>
using ProductTables = std::array<std::array<Sum, 256>, 9>;

template <typename Sum>
ProductTables<Sum> MakeTables(const TConvKernel& kernel) {
    ProductTables<Sum> tables{};
    // Table k holds row k / 3, column k % 3 of the kernel, so tables 0..2 weigh the row above,
    // matching the order of the sum in ConvolveRows.
    for (int k = 0; k < 9; ++k)
        for (int v = 0; v < 256; ++v)
            tables[static_cast<std::size_t>(k)][static_cast<std::size_t>(v)] =
                static_cast<Sum>(kernel.values[static_cast<std::size_t>(k / 3)][static_cast<std::size_t>(k % 3)]) * v;
    return tables;
}

template <typename Sum>
void ConvolveRows(const TImageBuffer& source, TImageBuffer& result, const ProductTables<Sum>& t,
                  const ClampedQuotient& quotient, int begin, int end) {
    const int width = source.Width();
    const int height = source.Height();
    const int bytes = width * 3;
    for (int y = begin; y < end; ++y) {
        const std::uint8_t* above = source.ScanLine(std::max(y - 1, 0));
        const std::uint8_t* here = source.ScanLine(y);
        const std::uint8_t* below = source.ScanLine(std::min(y + 1, height - 1));
        std::uint8_t* out = result.ScanLine(y);
        // Byte i of the row, its left neighbour at i - left and right one at i + right.
        const auto pixel = [&](int i, int left, int right) {
            const Sum sum = t[0][above[i - left]] + t[1][above[i]] + t[2][above[i + right]] + t[3][here[i - left]] +
                            t[4][here[i]] + t[5][here[i + right]] + t[6][below[i - left]] + t[7][below[i]] +
                            t[8][below[i + right]];
            out[i] = quotient(sum);
        };
        // A one-pixel row has no neighbours on either side, so both offsets are 0 and the pixel
        // stands in for them.
        if (width == 1) {
            for (int i = 0; i < 3; ++i) pixel(i, 0, 0);
            continue;
        }
        // A byte's neighbours are 3 bytes away, the same channel of the next pixel; the first and
        // last pixels repeat themselves as their missing neighbour.
        for (int i = 0; i < 3; ++i) pixel(i, 0, 3);
        for (int i = 3; i < bytes - 3; ++i) pixel(i, 3, 3);
        for (int i = bytes - 3; i < bytes; ++i) pixel(i, 3, 0);
    }
}

template <typename Sum>
void Convolve(TImageBuffer& image, const TConvKernel& kernel, const ProgressFn& progress) {
    const ProductTables<Sum> tables = MakeTables<Sum>(kernel);
    const ClampedQuotient quotient(kernel.divisor);
    const TImageBuffer source = CopyPixels(image);
    ForEachRowBand(
        image.Height(), [&](int begin, int end) { ConvolveRows(source, image, tables, quotient, begin, end); },
        progress);
}

}  // namespace

void ApplyFilter(TImageBuffer& image, const TConvKernel& kernel, const ProgressFn& progress) {
    if (image.Empty()) return;
    RequireFormat(image, kApplyFilterFormats, "ApplyFilter");
    std::int64_t weight = 0;
    for (const auto& row : kernel.values)
        for (std::int32_t v : row) weight += std::llabs(v);
    // Each product is at most |value| × 255, so this bound covers every sum of nine; a kernel of
    // nine 1s needs at most 2295.
    if (weight * 255 <= std::numeric_limits<std::int32_t>::max())
        Convolve<std::int32_t>(image, kernel, progress);
    else
        Convolve<std::int64_t>(image, kernel, progress);
}

void ApplyFilterPreset(TImageBuffer& image, int index, const ProgressFn& progress) {
    // An index outside the preset list leaves the image unchanged.
    if (index < 0 || index >= static_cast<int>(kPresetKernels.size())) return;
    ApplyFilter(image, kPresetKernels[static_cast<std::size_t>(index)].kernel, progress);
}

}  // namespace imageops
