#pragma once

#include <cstdint>

#include "imageops/resample_plan.h"

namespace imageops {

// One destination row of a vertical kernel pass: out[x] = Σ weights[t] × rows[t][x] divided
// by weightSum, truncating toward zero, clamped to a byte, for every x < bytes. With AVX2 it
// takes sixteen bytes at a time through all the rows, summing in registers, and divides them
// together; integer sums that cannot overflow do not depend on their order, so the bytes are
// those of the plain loop. Returns false, having written nothing, where it cannot: no AVX2, a
// weight sum of 0 or below, or a weight beyond 16 bits. Sums must fit in 32 bits.
bool ResampleRowsDown(const std::uint8_t* const* rows, const int* weights, int count, int weightSum,
                      const TruncatingDivider& divider, std::uint8_t* out, int bytes);

}  // namespace imageops
