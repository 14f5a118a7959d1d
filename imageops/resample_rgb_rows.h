#pragma once

#include <cstdint>
#include <vector>

#include "imageops/resample_plan.h"

namespace imageops {

// The horizontal pass of a kernel resample of 24-bit rows with SSSE3 byte shuffles and
// 16-bit multiply-adds, four taps a step. It gives the same bytes as the plain loop over the
// plan's taps: each destination pixel's taps are laid out densely over the run of source
// pixels they cover, the gaps (taps that rounded to 0) as zero weights, and integer sums that
// cannot overflow do not depend on their order. Destinations whose taps repeat or go
// backwards (mirrored at an edge), and those whose run ends too near the row's end for a
// 16-byte load, take the plain loop.
class PackedRgbRows {
public:
    PackedRgbRows(const ResamplePlan& plan, int sourceWidth);
    // False when the processor lacks SSSE3, the sums need 64 bits or a weight does not fit
    // in 16 bits: the caller then resamples the plain way.
    bool Usable() const { return m_resample != nullptr; }
    // Resamples one row of sourceWidth pixels into plan.Size() pixels.
    void Resample(const std::uint8_t* in, std::uint8_t* out) const;

    // Destination i's divider for the vector division; multiplier 0: divide the plain way
    // (a weight sum of 0 or below).
    struct Divider {
        std::uint32_t multiplier = 0;
        int shift = 0;
    };
    struct Layout {
        std::vector<int> start;  // first source pixel of destination i's run; -1: plain loop
        // Destination i's weights are pairs[first[i] .. first[i + 1]): two 16-bit weights,
        // of neighbouring source pixels, in one int32; an even count of pairs.
        std::vector<int> first;
        std::vector<std::int32_t> pairs;
        std::vector<Divider> dividers;
    };

private:
    const ResamplePlan& m_plan;
    Layout m_layout;
    void (*m_resample)(const std::uint8_t*, std::uint8_t*, const ResamplePlan&, const Layout&) = nullptr;
};

}  // namespace imageops
