#include "imageops/resample_rgb_rows.h"

#include <tmmintrin.h>

#include <algorithm>
#include <cstring>

#include "imageops/cpu_paths.h"

namespace imageops {
namespace {

// A 16-byte load at a run's last step of four pixels reaches this many bytes past them.
constexpr int kLoadOverrun = 4;

// The three sums of (b, g, r, 0) divided by a positive weight sum, truncating toward zero,
// and clamped to bytes: the low three bytes of the result. The quotient of each magnitude is
// (magnitude × multiplier) >> shift in 64 bits, even and odd lanes apart; saturating packs clamp.
[[gnu::target("ssse3"), gnu::always_inline]] inline std::uint32_t DividedBytes(__m128i sums, __m128i multiplier,
                                                                               __m128i shift) {
    const __m128i magnitude = _mm_abs_epi32(sums);
    const __m128i even = _mm_srl_epi64(_mm_mul_epu32(magnitude, multiplier), shift);
    const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(magnitude, 32), multiplier), shift);
    const __m128i quotient = _mm_sign_epi32(_mm_or_si128(even, _mm_slli_epi64(odd, 32)), sums);
    const __m128i words = _mm_packs_epi32(quotient, quotient);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

// A weight pair in all four lanes. Broadcast as a float: built for AVX that is a single load
// (vbroadcastss), where the compiler makes an integer broadcast a load and a shuffle, and the
// shuffles' port is the one the byte shuffles of the pixels already keep busy.
[[gnu::target("ssse3"), gnu::always_inline]] inline __m128i BroadcastPair(const std::int32_t* pair) {
    float bits;
    std::memcpy(&bits, pair, sizeof bits);
    return _mm_castps_si128(_mm_set1_ps(bits));
}

// One body for both instruction sets the constructor picks from.
[[gnu::target("ssse3"), gnu::always_inline]] inline void ResamplePackedRow(const std::uint8_t* in, std::uint8_t* out,
                                                                           const ResamplePlan& plan,
                                                                           const PackedRgbRows::Layout& layout) {
    // Pixels 0, 1 (and 2, 3) of a 12-byte group as 16-bit (b0, b1, g0, g1, r0, r1, 0, 0).
    const __m128i low = _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    const __m128i high = _mm_setr_epi8(6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1);
    const ResamplePlan::Tap* taps = plan.taps.data();
    const int* const start = layout.start.data();
    const int* const first = layout.first.data();
    const std::int32_t* const pairs = layout.pairs.data();
    const PackedRgbRows::Divider* const dividers = layout.dividers.data();
    const int n = plan.Size();
    for (int i = 0; i < n; ++i) {
        int sum[3] = {0, 0, 0};
        std::uint8_t* const target = out + static_cast<std::ptrdiff_t>(i) * 3;
        if (start[i] >= 0) {
            const std::uint8_t* p = in + static_cast<std::ptrdiff_t>(start[i]) * 3;
            __m128i acc = _mm_setzero_si128();
            for (int k = first[i]; k < first[i + 1]; k += 2, p += 12) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_shuffle_epi8(v, low), BroadcastPair(pairs + k)));
                acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_shuffle_epi8(v, high), BroadcastPair(pairs + k + 1)));
            }
            const PackedRgbRows::Divider divider = dividers[i];
            if (divider.multiplier != 0) {
                const std::uint32_t bytes = DividedBytes(acc, _mm_set1_epi32(static_cast<int>(divider.multiplier)),
                                                         _mm_cvtsi32_si128(divider.shift));
                // The fourth byte lands on the next pixel, which is written after this one.
                std::memcpy(target, &bytes, i + 1 < n ? 4 : 3);
                continue;
            }
            alignas(16) int lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
            sum[0] = lanes[0], sum[1] = lanes[1], sum[2] = lanes[2];
        } else {
            for (int t = plan.first[static_cast<std::size_t>(i)]; t < plan.first[static_cast<std::size_t>(i) + 1];
                 ++t) {
                const std::uint8_t* q = in + static_cast<std::ptrdiff_t>(taps[t].index) * 3;
                for (int c = 0; c < 3; ++c) sum[c] += taps[t].weight * q[c];
            }
        }
        const auto k = static_cast<std::size_t>(i);
        for (int c = 0; c < 3; ++c) target[c] = WeightedByte(sum[c], plan.weightSum[k], plan.dividers[k]);
    }
}

[[gnu::target("avx2")]] void ResamplePackedAvx2(const std::uint8_t* in, std::uint8_t* out, const ResamplePlan& plan,
                                                const PackedRgbRows::Layout& layout) {
    ResamplePackedRow(in, out, plan, layout);
}

[[gnu::target("ssse3")]] void ResamplePackedSsse3(const std::uint8_t* in, std::uint8_t* out, const ResamplePlan& plan,
                                                  const PackedRgbRows::Layout& layout) {
    ResamplePackedRow(in, out, plan, layout);
}

}  // namespace

PackedRgbRows::PackedRgbRows(const ResamplePlan& plan, int sourceWidth) : m_plan(plan) {
    if (plan.interpolates || plan.wideSums || !UseVectorIsa(VectorIsa::Ssse3)) return;
    m_resample = UseVectorIsa(VectorIsa::Avx2) ? ResamplePackedAvx2 : ResamplePackedSsse3;
    const int n = plan.Size();
    m_layout.start.assign(static_cast<std::size_t>(n), -1);
    m_layout.first.assign(static_cast<std::size_t>(n) + 1, 0);
    m_layout.dividers.assign(static_cast<std::size_t>(n), Divider{});
    std::vector<int> dense;
    for (int i = 0; i < n; ++i) {
        const auto d = static_cast<std::size_t>(i);
        m_layout.first[d] = static_cast<int>(m_layout.pairs.size());
        if (plan.weightSum[d] > 0) m_layout.dividers[d] = {plan.dividers[d].Multiplier(), plan.dividers[d].Shift()};
        const int begin = plan.first[d], end = plan.first[d + 1];
        bool packable = begin < end;
        for (int t = begin; t < end && packable; ++t) {
            const ResamplePlan::Tap& tap = plan.taps[static_cast<std::size_t>(t)];
            packable =
                FitsInt16(tap.weight) && (t == begin || tap.index > plan.taps[static_cast<std::size_t>(t) - 1].index);
        }
        if (!packable) continue;
        const int start = plan.taps[static_cast<std::size_t>(begin)].index;
        const int run = (plan.taps[static_cast<std::size_t>(end) - 1].index - start + 4) / 4 * 4;
        if ((static_cast<long long>(start) + run) * 3 + kLoadOverrun > static_cast<long long>(sourceWidth) * 3)
            continue;
        dense.assign(static_cast<std::size_t>(run), 0);
        for (int t = begin; t < end; ++t)
            dense[static_cast<std::size_t>(plan.taps[static_cast<std::size_t>(t)].index - start)] =
                plan.taps[static_cast<std::size_t>(t)].weight;
        for (int j = 0; j < run; j += 2)
            m_layout.pairs.push_back(
                WeightPair16(dense[static_cast<std::size_t>(j)], dense[static_cast<std::size_t>(j) + 1]));
        m_layout.start[d] = start;
    }
    m_layout.first[static_cast<std::size_t>(n)] = static_cast<int>(m_layout.pairs.size());
}

void PackedRgbRows::Resample(const std::uint8_t* in, std::uint8_t* out) const { m_resample(in, out, m_plan, m_layout); }

}  // namespace imageops
