/*
 * Builds, for one axis of a resize, the source samples and integer weights behind each destination
 * sample. KernelPlan samples a filter kernel around each destination's centre, scales weights by
 * 256 and mirrors edges through Reflect. FastLinearPlan interpolates between two neighbours when
 * enlarging, or else averages runs of samples. Finish gives each weight sum a TruncatingDivider
 * and decides whether sums need 64 bits.
 */
#include "imageops/resample_plan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imageops/colour_math.h"

namespace imageops {
namespace {

double Sinc(double x) {
    if (x == 0) return 1;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

double Triangle(double x) {
    const double a = std::abs(x);
    return a < 1 ? 1 - a : 0;
}
double Hermite(double x) {
    const double a = std::abs(x);
    return a < 1 ? (2 * a - 3) * a * a + 1 : 0;
}
double Bell(double x) {
    const double a = std::abs(x);
    if (a < 0.5) return 0.75 - a * a;
    if (a < 1.5) return 0.5 * (a - 1.5) * (a - 1.5);
    return 0;
}
double BSpline(double x) {
    const double a = std::abs(x);
    if (a < 1) return a * a * a / 2 - a * a + 2.0 / 3;
    if (a < 2) return (2 - a) * (2 - a) * (2 - a) / 6;
    return 0;
}
double Lanczos3(double x) { return std::abs(x) < 3 ? Sinc(x) * Sinc(x / 3) : 0; }
double Mitchell(double x) {
    const double a = std::abs(x);
    if (a < 1) return (7 * a * a * a - 12 * a * a + 16.0 / 3) / 6;
    if (a < 2) return (-7.0 / 3 * a * a * a + 12 * a * a - 20 * a + 32.0 / 3) / 6;
    return 0;
}
// The interval is open on the left: when enlarging, one j of the window has center - j in (-0.5,
// 0.5], so a centre of 0.5 takes j = 0, not 1.
double Nearest(double x) { return x > -0.5 && x <= 0.5 ? 1 : 0; }

struct Kernel {
    double (*function)(double);
    double support;  // the kernel is 0 at and beyond it
};

Kernel KernelOf(TResampleFilter filter) {
    switch (filter) {
        case TResampleFilter::rfTriangle:
        case TResampleFilter::rfLinear:
            return {Triangle, 1.0};
        case TResampleFilter::rfHermite:
            return {Hermite, 1.0};
        case TResampleFilter::rfBell:
            return {Bell, 1.5};
        case TResampleFilter::rfBSpline:
            return {BSpline, 2.0};
        case TResampleFilter::rfLanczos3:
            return {Lanczos3, 3.0};
        case TResampleFilter::rfMitchell:
            return {Mitchell, 2.0};
        case TResampleFilter::rfNearest:
            return {Nearest, 1.0};
        case TResampleFilter::rfNone:
        case TResampleFilter::rfBilinear:
        case TResampleFilter::rfBicubic:
        case TResampleFilter::rfFastLinear:
        case TResampleFilter::rfProjectBW:
        case TResampleFilter::rfProjectWB:
            break;
    }
    return {nullptr, 0};
}

// Mirrors an index that falls off either end (the edge sample itself included), then clamps
// what is still outside.
int Reflect(long long j, int n) {
    // With n = 5: -2 → 2, 5 → 4 and 7 → 2. A reach longer than the image, as 12 → -3 or -7 → 7, is
    // clamped to 0 or 4.
    if (j < 0)
        j = -j;
    else if (j >= n)
        j = 2LL * n - 1 - j;
    return static_cast<int>(std::clamp<long long>(j, 0, n - 1));
}

// Divider setup and the 32-bit bound of the sums, once the taps are known.
void Finish(ResamplePlan& plan) {
    plan.dividers.reserve(plan.weightSum.size());
    std::int64_t largest = 0;
    for (std::size_t i = 0; i < plan.weightSum.size(); ++i) {
        plan.dividers.emplace_back(plan.weightSum[i] != 0 ? plan.weightSum[i] : 1);
        std::int64_t magnitude = 0;
        for (int t = plan.first[i]; t < plan.first[i + 1]; ++t)
            magnitude += std::abs(plan.taps[static_cast<std::size_t>(t)].weight);
        largest = std::max(largest, magnitude);
    }
    // Σ|weight| × 255 bounds any weighted sum of bytes: 8,421,505 averaged taps of weight 1
    // already reach 2^31 and switch to 64-bit sums.
    plan.wideSums = largest * 255 >= (std::int64_t{1} << 31);
}

}  // namespace

// Example d = 3: log = 2, shift = 33, multiplier = ceil(2^33 / 3) = 2863311531, and 7 × 2863311531
// >> 33 = 2. d = 1 gives shift 31 and multiplier 2^31, the identity; a negative divisor only sets
// m_negative.
TruncatingDivider::TruncatingDivider(int divisor) : m_negative(divisor < 0) {
    // With k = 31 + ceil(log2 d) and m = ceil(2^k / d), n × m / 2^k truncates to n div d for
    // every 0 <= n < 2^31, and n × m stays below 2^64.
    const std::uint64_t d = divisor < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(divisor))
                                        : static_cast<std::uint64_t>(divisor);
    int log = 0;
    while ((std::uint64_t{1} << log) < d) ++log;
    m_shift = 31 + log;
    m_multiplier = ((std::uint64_t{1} << m_shift) + d - 1) / d;
}

void ResamplePlan::SourceRange(int begin, int end, int& low, int& high) const {
    low = 0x7FFFFFFF;
    high = -1;
    for (int i = begin; i < end; ++i) {
        if (interpolates) {
            low = std::min(low, steps[static_cast<std::size_t>(i)].i0);
            high = std::max(high, steps[static_cast<std::size_t>(i)].i1);
            continue;
        }
        for (int t = first[static_cast<std::size_t>(i)]; t < first[static_cast<std::size_t>(i) + 1]; ++t) {
            low = std::min(low, taps[static_cast<std::size_t>(t)].index);
            high = std::max(high, taps[static_cast<std::size_t>(t)].index);
        }
    }
}

bool IsKernelFilter(TResampleFilter filter) { return KernelOf(filter).function != nullptr; }

ResamplePlan KernelPlan(TResampleFilter filter, int source, int destination) {
    const Kernel kernel = KernelOf(filter);
    // With both sizes above 1, the first and last samples line up: 5 → 9 gives scale 2, so
    // destination 8 centres on source 4.
    const double scale = destination == 1 || source == 1 ? static_cast<double>(destination) / source
                                                         : static_cast<double>(destination - 1) / (source - 1);
    // Every |k| is at most 1, so below this scale every shrinking weight rounds to 0.
    const bool allWeightsVanish = scale * 256 <= 0.5;
    // Reach is in source samples: shrinking stretches the kernel by 1 / scale, so Lanczos3 at
    // scale 0.5 reads 6 samples to either side.
    const double reach = scale >= 1 ? kernel.support : kernel.support / scale;

    ResamplePlan plan;
    plan.first.reserve(static_cast<std::size_t>(destination) + 1);
    plan.weightSum.reserve(static_cast<std::size_t>(destination));
    for (int i = 0; i < destination; ++i) {
        const double center = i / scale;
        plan.first.push_back(static_cast<int>(plan.taps.size()));
        int sum = 0;
        if (!allWeightsVanish) {
            const auto from = static_cast<long long>(std::floor(center - reach));
            const auto to = static_cast<long long>(std::ceil(center + reach));
            for (long long j = from; j <= to; ++j) {
                const double x = center - static_cast<double>(j);
                const int weight =
                    scale >= 1 ? Round(kernel.function(x) * 256) : Round(kernel.function(x * scale) * scale * 256);
                if (weight == 0) continue;
                // Mirroring can map two j to one index (centre 0: j = -1 and j = 1 both give 1),
                // so a tap list may repeat an index.
                plan.taps.push_back({Reflect(j, source), weight});
                sum += weight;
            }
        }
        // A shrink so strong that every weight rounded to 0 would give black: take the
        // nearest source sample instead.
        if (static_cast<int>(plan.taps.size()) == plan.first.back()) {
            plan.taps.push_back({Reflect(Round64(center), source), 1});
            sum = 1;
        }
        // Rounded weights need not total 256, and kernels with negative lobes, such as Mitchell,
        // add negative ones.
        plan.weightSum.push_back(sum);
    }
    plan.first.push_back(static_cast<int>(plan.taps.size()));
    Finish(plan);
    return plan;
}

ResamplePlan FastLinearPlan(int source, int destination, bool horizontal) {
    const double scale = static_cast<double>(destination) / source;
    ResamplePlan plan;
    const auto clampIndex = [source](double v) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(source - 1)));
    };
    if (scale > 1) {
        plan.interpolates = true;
        plan.steps.reserve(static_cast<std::size_t>(destination));
        for (int i = 0; i < destination; ++i) {
            const double p = i / scale;
            const int i0 = clampIndex(p);
            // f is the fraction past i0 in units of 1/131072. For 2 → 4, i = 1 has p = 0.5, i0 = 0
            // and f = 65536, while i = 3 has p = 1.5 and i1 clamped to 1, repeating the edge.
            const int f = static_cast<int>((p - i0) * 131072);
            plan.steps.push_back({i0, std::min(i0 + 1, source - 1), f});
        }
        return plan;
    }
    // Each destination sample averages from its own first source sample through the first
    // one of the next, both included.
    const double nudge = horizontal ? 1e-10 : 0;
    for (int i = 0; i < destination; ++i) {
        const int i0 = clampIndex(i / scale);
        // For 10 → 4 (scale 0.4), destination 0 averages sources 0..2 and destination 1 averages
        // 2..5, so neighbouring runs share their boundary sample. The horizontal 1e-10 moves an
        // end up by one where (i + 1) / scale lands just below a whole number.
        const int i1 = std::max(i0, clampIndex(std::min(i + 1, destination - 1) / scale + nudge));
        plan.first.push_back(static_cast<int>(plan.taps.size()));
        for (int j = i0; j <= i1; ++j) plan.taps.push_back({j, 1});
        plan.weightSum.push_back(i1 - i0 + 1);
    }
    plan.first.push_back(static_cast<int>(plan.taps.size()));
    Finish(plan);
    return plan;
}

}  // namespace imageops
