#pragma once

#include <cstdint>

namespace imageops {

// For 64-byte vector loops over rows of blue, green, red bytes: bit j of
// kBgrBlockMasks[phase][c] is set when byte j of a block whose first byte is channel `phase`
// of its pixel holds channel c (0 blue, 1 green, 2 red). 64 = 1 mod 3, so each block's phase
// is one more than the last one's.
constexpr std::uint64_t BgrBlockMask(int phase, int c) {
    std::uint64_t bits = 0;
    for (int j = 0; j < 64; ++j)
        if ((phase + j) % 3 == c) bits |= std::uint64_t{1} << j;
    return bits;
}

inline constexpr std::uint64_t kBgrBlockMasks[3][3] = {{BgrBlockMask(0, 0), BgrBlockMask(0, 1), BgrBlockMask(0, 2)},
                                                       {BgrBlockMask(1, 0), BgrBlockMask(1, 1), BgrBlockMask(1, 2)},
                                                       {BgrBlockMask(2, 0), BgrBlockMask(2, 1), BgrBlockMask(2, 2)}};

}  // namespace imageops
