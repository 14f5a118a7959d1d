#include "imageops/resample_rgb_rows.h"

#include <tmmintrin.h>

#include <algorithm>
#include <limits>

namespace imageops {
namespace {

// A 16-byte load at a run's last step of four pixels reaches this many bytes past them.
constexpr int kLoadOverrun = 4;

bool FitsInt16(int v) {
    return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

std::int32_t Pair(int w0, int w1) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(w0)) |
                                     (static_cast<std::uint32_t>(static_cast<std::uint16_t>(w1)) << 16));
}

[[gnu::target("ssse3")]] void ResamplePacked(const std::uint8_t* in, std::uint8_t* out, const ResamplePlan& plan,
                                             const int* start, const int* first, const std::int32_t* pairs) {
    // Pixels 0, 1 (and 2, 3) of a 12-byte group as 16-bit (b0, b1, g0, g1, r0, r1, 0, 0).
    const __m128i low = _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    const __m128i high = _mm_setr_epi8(6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1);
    const ResamplePlan::Tap* taps = plan.taps.data();
    const int n = plan.Size();
    for (int i = 0; i < n; ++i) {
        int sum[3] = {0, 0, 0};
        if (start[i] >= 0) {
            const std::uint8_t* p = in + static_cast<std::ptrdiff_t>(start[i]) * 3;
            __m128i acc = _mm_setzero_si128();
            for (int k = first[i]; k < first[i + 1]; k += 2, p += 12) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_shuffle_epi8(v, low), _mm_set1_epi32(pairs[k])));
                acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_shuffle_epi8(v, high), _mm_set1_epi32(pairs[k + 1])));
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
        for (int c = 0; c < 3; ++c) out[i * 3 + c] = WeightedByte(sum[c], plan.weightSum[k], plan.dividers[k]);
    }
}

}  // namespace

PackedRgbRows::PackedRgbRows(const ResamplePlan& plan, int sourceWidth) : m_plan(plan) {
    if (plan.interpolates || plan.wideSums || !__builtin_cpu_supports("ssse3")) return;
    const int n = plan.Size();
    m_start.assign(static_cast<std::size_t>(n), -1);
    m_first.assign(static_cast<std::size_t>(n) + 1, 0);
    std::vector<int> dense;
    for (int i = 0; i < n; ++i) {
        m_first[static_cast<std::size_t>(i)] = static_cast<int>(m_pairs.size());
        const int begin = plan.first[static_cast<std::size_t>(i)], end = plan.first[static_cast<std::size_t>(i) + 1];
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
            m_pairs.push_back(Pair(dense[static_cast<std::size_t>(j)], dense[static_cast<std::size_t>(j) + 1]));
        m_start[static_cast<std::size_t>(i)] = start;
    }
    m_first[static_cast<std::size_t>(n)] = static_cast<int>(m_pairs.size());
    m_usable = true;
}

void PackedRgbRows::Resample(const std::uint8_t* in, std::uint8_t* out) const {
    ResamplePacked(in, out, m_plan, m_start.data(), m_first.data(), m_pairs.data());
}

}  // namespace imageops
