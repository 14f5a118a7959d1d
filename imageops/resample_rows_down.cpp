#include "imageops/resample_rows_down.h"

#include <immintrin.h>

#include <cstring>

#include "imageops/cpu_paths.h"

namespace imageops {
namespace {

// Two 16-bit weights in every 32-bit lane, as vpmaddwd pairs them with interleaved bytes of
// two rows. Broadcast as a float: one load, no shuffle.
[[gnu::target("avx2")]] __m256i WeightPair(int first, int second) {
    const std::int32_t pair = WeightPair16(first, second);
    float bits;
    std::memcpy(&bits, &pair, sizeof bits);
    return _mm256_castps_si256(_mm256_set1_ps(bits));
}

// Eight sums divided by a positive divisor, truncating toward zero: each magnitude times the
// multiplier, shifted, in 64 bits, even and odd lanes apart, then the sums' signs.
[[gnu::target("avx2")]] __m256i Divide(__m256i sums, __m256i multiplier, __m128i shift) {
    const __m256i magnitude = _mm256_abs_epi32(sums);
    const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(magnitude, multiplier), shift);
    const __m256i odd = _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(magnitude, 32), multiplier), shift);
    return _mm256_sign_epi32(_mm256_or_si256(even, _mm256_slli_epi64(odd, 32)), sums);
}

[[gnu::target("avx2")]] void ResampleRowsDownAvx2(const std::uint8_t* const* rows, const int* weights, int count,
                                                  int weightSum, const TruncatingDivider& divider, std::uint8_t* out,
                                                  int bytes) {
    const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(divider.Multiplier()));
    const __m128i shift = _mm_cvtsi32_si128(divider.Shift());
    const int pairs = count / 2;
    int x = 0;
    for (; x + 16 <= bytes; x += 16) {
        __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
        for (int p = 0; p < pairs; ++p) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p] + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p + 1] + x));
            const __m256i w = WeightPair(weights[2 * p], weights[2 * p + 1]);
            low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(a, b)), w));
            high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(a, b)), w));
        }
        if (count % 2 != 0) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[count - 1] + x));
            const __m256i w = WeightPair(weights[count - 1], 0);
            const __m128i zero = _mm_setzero_si128();
            low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(a, zero)), w));
            high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(a, zero)), w));
        }
        // Saturating packs clamp to 0..255; the lane order of the 256-bit packs is undone by
        // packing the two 128-bit halves.
        const __m256i words = _mm256_permute4x64_epi64(
            _mm256_packs_epi32(Divide(low, multiplier, shift), Divide(high, multiplier, shift)), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
    }
    for (; x < bytes; ++x) {
        int sum = 0;
        for (int t = 0; t < count; ++t) sum += weights[t] * rows[t][x];
        out[x] = WeightedByte(sum, weightSum, divider);
    }
}

}  // namespace

bool ResampleRowsDown(const std::uint8_t* const* rows, const int* weights, int count, int weightSum,
                      const TruncatingDivider& divider, std::uint8_t* out, int bytes) {
    if (weightSum <= 0 || !UseVectorIsa(VectorIsa::Avx2)) return false;
    for (int t = 0; t < count; ++t)
        if (!FitsInt16(weights[t])) return false;
    ResampleRowsDownAvx2(rows, weights, count, weightSum, divider, out, bytes);
    return true;
}

}  // namespace imageops
