#pragma once

#include <cstdint>
#include <vector>

#include "imageops/colour_math.h"
#include "imageops/pixel_types.h"

namespace imageops {

// n div d truncating toward zero, as a multiply and a shift: exact for every |n| < 2^31 and
// every d != 0.
class TruncatingDivider {
public:
    explicit TruncatingDivider(int divisor);
    int Divide(int n) const {
        const std::uint64_t magnitude =
            n < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(n)) : static_cast<std::uint64_t>(n);
        const auto quotient = static_cast<int>((magnitude * m_multiplier) >> m_shift);
        return (n < 0) != m_negative ? -quotient : quotient;
    }
    // For vector code, with a positive divisor: the multiplier (below 2^32) and the shift.
    std::uint32_t Multiplier() const { return static_cast<std::uint32_t>(m_multiplier); }
    int Shift() const { return m_shift; }

private:
    std::uint64_t m_multiplier;
    int m_shift;
    bool m_negative;
};

// For the vector passes: whether a weight fits their 16-bit multiplies, and two weights as
// the int32 that a 16-bit multiply-add pairs with two neighbouring values (first in the low half).
inline bool FitsInt16(int v) { return v >= -32768 && v <= 32767; }
inline std::int32_t WeightPair16(int first, int second) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(first)) |
                                     (static_cast<std::uint32_t>(static_cast<std::uint16_t>(second)) << 16));
}

// Σ weight × value div Σ weight, truncating toward zero, clamped. A zero weight sum (only
// possible when negative lobes cancel the positive ones) takes the sum shifted right
// logically by 8.
inline std::uint8_t WeightedByte(int sum, int weightSum, TruncatingDivider divider) {
    if (weightSum != 0) return static_cast<std::uint8_t>(ClampByte(divider.Divide(sum)));
    return static_cast<std::uint8_t>(ClampByte(static_cast<int>(static_cast<std::uint32_t>(sum) >> 8)));
}

// Which source samples make up each destination sample along one axis, and how.
struct ResamplePlan {
    struct Tap {
        int index;   // source sample, already reflected and clamped into range
        int weight;  // kernel value × 256, rounded
    };
    // Kernel filters and averaging: value = ClampByte(Σ weight × v div Σ weight), truncating.
    // Taps of destination i are taps[first[i]] .. taps[first[i + 1] - 1].
    std::vector<int> first;
    std::vector<Tap> taps;
    std::vector<int> weightSum;
    std::vector<TruncatingDivider> dividers;  // by weightSum; unused where it is 0
    // Sums can exceed 32 bits (averaging millions of samples): accumulate in 64 bits.
    bool wideSums = false;

    // rfFastLinear enlarging: value = v(i0) + (v(i1) - v(i0)) × f div 131072.
    bool interpolates = false;
    struct Step {
        int i0, i1, f;
    };
    std::vector<Step> steps;

    int Size() const { return interpolates ? static_cast<int>(steps.size()) : static_cast<int>(weightSum.size()); }
    // The smallest and largest source index destinations begin..end-1 read.
    void SourceRange(int begin, int end, int& low, int& high) const;
};

// Whether the filter is one of the kernel filters (rfTriangle..rfMitchell, rfNearest, rfLinear).
bool IsKernelFilter(TResampleFilter filter);

// Plan for a kernel filter from source size to destination size (both >= 1).
ResamplePlan KernelPlan(TResampleFilter filter, int source, int destination);

// Plan for rfFastLinear; horizontal plans nudge the end of an averaged run by 1e-10.
ResamplePlan FastLinearPlan(int source, int destination, bool horizontal);

}  // namespace imageops
